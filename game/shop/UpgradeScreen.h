#pragma once
// UpgradeScreen: the upgrades screen (object "Upgrades"), opened from the main menu. Three
// gear tabs (saddles, reins, jockeys), each a list of catalogue items bought once for coins
// and then selected, and the jockey's speed upgrade, bought level by level for coins and
// gems. A preview camel wears the gear in use; tapping an item dresses it in that item, and
// Back undoes what was only previewed. Buying makes an item owned, not used: only Select
// puts it to use, on the device (the stored camel preference), never on the server.
//
// Layout the screen reads: the list `content` and its `entryTemplate` (inactive; a clone is
// named after the item's Id, with the picture "Image" and the price tag "Img" whose
// "Img/Lbl" shows the price), `SelectBtn` (with "Lbl"), `BuyBtn`, `BackBtn`, the three tab
// images (on the tab buttons, whose "Selected" child marks the chosen tab), and the jockey
// upgrade panel `JockeyUpgradesObject` with "Base/CurrentLevel", "Base/NextLevel",
// "Base/ChangeInSpeed", "Gems/lbl", "Coins/lbl" and its buy button `JockeyUpgradeBtn`. The
// preview camel is the model `preview` dresses, by the look tables of its skin applier.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/records/Categories.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class AssignUserCamelSkins;
class Image;
struct Sprite;

class UpgradeScreen : public MenuScreen, public ProfileReply, public PurchaseReply {
public:
    using Category = UpgradeScreenCategory;
    // The jockey the player rides until another is chosen.
    static constexpr std::int64_t DefaultJockeyId = AssignUserCamelSkins::DefaultJockeyId;

    Ref<GameObject> entryTemplate, content, JockeyUpgradesObject, loadingScreen;
    Ref<Button> SelectBtn, BuyBtn, BackBtn, JockeyUpgradeBtn;
    Ref<Image> saddleImg, reinsImg, jockeyImg;
    std::vector<std::shared_ptr<Sprite>> spritesBtn;  // tabs: [0] normal, [1] chosen
    std::vector<std::shared_ptr<Sprite>> btnStates;   // entries and Select: [0] normal, [1] highlighted
    Ref<AssignUserCamelSkins> preview;

    Category currentCategory = Category::None;
    std::int64_t currentID = 0;   // the item last tapped: what Buy and Select act on
    std::int64_t selectedID = 0;  // the item in use in the category shown

    // A Category value's name, ignoring letter case (the tabs pass theirs).
    void setCurrentCategory(std::string_view category);
    void setInitialData(std::string_view itemNameTemp);
    void ResetCategory();
    void SetJockeyUpgradeData();
    void LoadCurrentUserTextures();
    // Dresses the preview in item `ID` of `CG`; with `isSelected` the item becomes the gear
    // in use. An id of 0 stands for the category's default, which then becomes the gear in
    // use (the first reins and saddle of the catalogue, jockey 30011).
    void AssignTextures(Category CG, std::int64_t ID, bool isSelected);
    void EzbaUpgradeButtonClicked();
    void OnEntryTapped(std::string_view entryName);
    void OnSelect();
    void OnBuy();

    void isBuyDone(const AnswerMap& data) override;
    void UserProfileResponse(const std::string& response) override;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<UpgradeScreen>& t);

private:
    GameObject* Entry(std::int64_t id);
    void ShowOwnedState(GameObject* entry, bool owned, std::int64_t id);
    void SetSelectLabel(bool selected);
    Ref<GameObject> mainMenu_, highlighted_;
    bool waitingForPictures_ = false;
};
