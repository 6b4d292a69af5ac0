/*
 * Gives the shop screens null-tolerant access to widgets, item pictures and the player's
 * inventory. Lookups start from the profile or the store lists and return pointers into their
 * vectors, so a result holds only until that vector is changed. Inventory categories keep one
 * entry per owned unit, sorted by id, which the counting and adding functions rely on.
 */
#include "game/shop/ShopUi.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

namespace ShopUi {
namespace {
// The two states of an entry or a button, normal then chosen: the widgets' own orange and
// the gold of a chosen level.
const Color kStateColors[] = {Color(0.8f, 0.45f, 0.15f, 1), Color(0.99f, 0.73f, 0.05f, 1)};
}  // namespace

void SetLabel(GameObject* go, std::string_view path, const std::string& text) {
    if (GameObject* c = Child(go, path)) SetLabel(c->GetComponent<Text>(), text);
}

void SetLabel(Text* label, const std::string& text) { Localize::SetDataText(label, text); }

void SetMessage(Text* label, const std::string& text) { Localize::SetText(label, text); }

std::string LabelText(const Text* label) { return label ? label->text : std::string(); }

void Paint(Image* img, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i) {
    if (!img) return;
    // A short list or an empty slot leaves the present sprite in place. The colour is still set,
    // and an index above 1 takes the chosen colour.
    if (i < sprites.size() && sprites[i]) img->sprite = sprites[i];
    img->color = kStateColors[std::min<std::size_t>(i, 1)];
}

void Paint(GameObject* go, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i) {
    if (go) Paint(go->GetComponent<Image>(), sprites, i);
}

void ShowButton(const Ref<Button>& b, bool on) {
    if (Button* x = b.Get()) x->gameObject().SetActive(on);
}

Text* TextOf(GameObject* go) { return go ? go->GetComponent<Text>() : nullptr; }

RawImage* RawAt(GameObject* go, std::string_view path) {
    GameObject* c = Child(go, path);
    return c ? c->GetComponent<RawImage>() : nullptr;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The comparison goes byte by byte. The casts are needed because std::tolower is undefined for
    // negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ShowPicture(GameObject* go, const AttributesBO& item) {
    auto* raw = go ? go->GetComponent<RawImage>() : nullptr;
    // Without a raw image there is nothing to wait for, so the answer is true and the caller need
    // not try again.
    if (!raw) return true;
    // Assigned even when null, so a reused widget does not keep the picture of another item.
    raw->texture = item.Img;
    return item.Img != nullptr;
}

void RequestPicture(std::string_view category, const AttributesBO& item) {
    ParseManager::StartPictureDownload(item.ImgLink, PictureOwner{.Name = std::string(category), .Id = item.Id},
                                       nullptr, false);
}

// Pairs child i with catalogue entry i, so both must be in the same order. Surplus children or
// entries are passed over, and images that already have a texture are left alone, so it can be
// called repeatedly until it returns false.
bool FillMissingPictures(GameObject* content, const StoreBO& store, std::string_view imagePath) {
    if (!content) return false;
    bool missing = false;
    Transform& t = content->transform();
    for (int i = 0; i < t.childCount() && i < static_cast<int>(store.Attributes.size()); ++i) {
        RawImage* img = RawAt(&t.GetChild(i)->gameObject(), imagePath);
        if (!img || img->texture) continue;
        img->texture = store.Attributes[static_cast<std::size_t>(i)].Img;
        missing = missing || !img->texture;
    }
    return missing;
}

std::string Shortest(float value) {
    char buf[32];
    // Without a precision, std::to_chars writes the fewest digits that read back as the same float
    // and ignores the locale, so 420.0f gives "420".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

AttributesBO* FindItem(StoreBO* category, std::int64_t id) {
    if (!category) return nullptr;
    for (AttributesBO& a : category->Attributes)
        if (a.Id == id) return &a;
    return nullptr;
}

AttributesBO* FindItem(std::string_view category, std::int64_t id) {
    return FindItem(UserPrefs::FindStore(category), id);
}

namespace {
// The pointer leads into the profile's inventory vector, so adding a category may invalidate it.
InventoryBO* Inventory(std::string_view category) {
    if (!UserPrefs::PlayerProfile) return nullptr;
    for (InventoryBO& inv : UserPrefs::PlayerProfile->Inventory)
        if (inv.ItemName == category) return &inv;
    return nullptr;
}
}  // namespace

std::int32_t OwnedQuantity(std::string_view category, std::int64_t id) {
    const InventoryBO* inv = Inventory(category);
    if (!inv) return 0;
    // Quantity is the number of entries with the id: for ids 4, 7, 7 the quantity of 7 is 2.
    return static_cast<std::int32_t>(std::count_if(inv->InventoryAttributes.begin(), inv->InventoryAttributes.end(),
                                                   [id](const InventoryAttributesBO& e) { return e.Id == id; }));
}

bool HasInventory(std::string_view category) { return Inventory(category) != nullptr; }

void AddOwned(std::string_view category, std::int64_t id) {
    if (!UserPrefs::PlayerProfile) return;
    InventoryBO* inv = Inventory(category);
    if (!inv) {
        UserPrefs::PlayerProfile->Inventory.push_back(InventoryBO{std::string(category), {}});
        // Taken after the push, since growing the vector may move its elements.
        inv = &UserPrefs::PlayerProfile->Inventory.back();
    }
    auto& list = inv->InventoryAttributes;
    // Finds the place behind equal ids: adding 5 to 3, 5, 5, 9 inserts before the 9. The search
    // needs the list to be sorted already.
    auto at = std::upper_bound(list.begin(), list.end(), id,
                               [](std::int64_t v, const InventoryAttributesBO& e) { return v < e.Id; });
    list.insert(at, InventoryAttributesBO{id});
}

// Both balances read as 0 while no profile is loaded.
std::int64_t Coins() { return UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0; }
std::int64_t Gems() { return UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Gems() : 0; }

}  // namespace ShopUi
