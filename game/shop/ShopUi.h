#pragma once
// Small helpers the shop and training screens share: children by path, labels that show
// data, sprite pairs, and the player's balances. Internal to those screens.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ChildLookup.h"
#include "engine/core/Object.h"

class Button;
class GameObject;
class Image;
class RawImage;
class Text;
struct Sprite;
struct AttributesBO;
struct StoreBO;

namespace ShopUi {

using lookup::Child;
using lookup::SetActive;
// A label that shows data (a price, a name, a figure): its direction follows its letters.
void SetLabel(GameObject* go, std::string_view path, const std::string& text);
void SetLabel(Text* label, const std::string& text);
// A message label in the player's language.
void SetMessage(Text* label, const std::string& text);
std::string LabelText(const Text* label);
// Sprite `i` of a pair when the layout has one, and the matching colour so that the two
// states differ even where both sprites are the same picture.
void Paint(Image* img, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i);
void Paint(GameObject* go, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i);
void ShowButton(const Ref<Button>& b, bool on);
RawImage* RawAt(GameObject* go, std::string_view path);
Text* TextOf(GameObject* go);
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The picture of an item into the raw image `go`; false when it has not arrived yet.
bool ShowPicture(GameObject* go, const AttributesBO& item);
// Asks for an item's picture; it lands in the catalogue (and nowhere else).
void RequestPicture(std::string_view category, const AttributesBO& item);
// Pictures arrive after a list is drawn: the entries under `content`, built in catalogue
// order, take theirs (at `imagePath` below each) from `store` once downloaded. True while
// some are still missing.
bool FillMissingPictures(GameObject* content, const StoreBO& store, std::string_view imagePath);

// A float in its shortest decimal form ("1.8", "420", "16.45").
std::string Shortest(float value);

// The item of `category` with `id`, or nullptr.
AttributesBO* FindItem(StoreBO* category, std::int64_t id);
AttributesBO* FindItem(std::string_view category, std::int64_t id);
// How many units of `id` the profile's inventory category `category` holds (0 without one).
std::int32_t OwnedQuantity(std::string_view category, std::int64_t id);
// Whether the profile has an inventory category of that name.
bool HasInventory(std::string_view category);
// Adds one owned unit of `id` to the inventory category (made when missing), kept sorted.
void AddOwned(std::string_view category, std::int64_t id);

std::int64_t Coins();
std::int64_t Gems();

}  // namespace ShopUi
