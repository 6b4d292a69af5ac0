#pragma once
// MyFarmMenu: the player's camel farm (object "MyFarm"). From its main bar the player
// reaches four views: the decoration and upgrade area (tabs wall textures, pots, wall
// hangings and the farm-grade upgrade), the care screen (FeedNCleanMenu, its child
// "Feeding & Cleaning"), the camels panel, and on the bar itself the age booster. Back
// from a view returns to the main bar and puts the applied decorations back on the farm
// (undoing a preview); Back from the main bar leaves to the main menu.
//
// Decorations are bought on the server and applied on the device only (the camel
// preference); a tapped decoration is previewed on the farm whether it is owned or not.
// Before a request the screen checks only that the coins (and for the booster the gems)
// cover the price; the server's refusals are shown as it words them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/records/Categories.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class AssignEzbaSkins;
class FarmGrade;
class Image;
struct AttributesBO;
struct Sprite;

class MyFarmMenu : public MenuScreen, public PurchaseReply, public ProfileReply, public ConsumeReply {
public:
    using Category = MyFarmMenuCategory;
    enum class View { MainBar, Decoration, Care, Camels };

    Ref<GameObject> MainButtonsObject, EzbaUpgradesObject, OtherPanel, EzbaObjectPanel, ContentObject, Item, itemsMain;
    Ref<Button> SelectBtn, BuyBtn;
    Ref<Image> WallsImg, PotsImg, DecorImg, UpgradesImg;
    std::vector<std::shared_ptr<Sprite>> spritesBtn;  // tabs: [0] normal, [1] chosen
    std::vector<std::shared_ptr<Sprite>> btnStates;   // buttons: [0] normal, [1] highlighted
    Ref<GameObject> FeedNCleanObject, CamelsObject, camel2, bgMain, feedingMain, hide_racks, AgeBoosterMain;
    Ref<Button> infoBtn;
    Ref<GameObject> FeedingTutorialBtn, FoodTutorialBtn;
    Ref<Button> BackBtn, FeedCleanBackBtn, MedicineBackBtn, FoodDrinkBackBtn;
    Ref<Button> EzbaUpgradeBtn, UpgradeBtn, UpgradeListBtn, CamelsBtn, FeedNCleanBtn, WallsBtn, DecorBtn, PotsBtn;
    Ref<AssignEzbaSkins> ezba;
    Ref<FarmGrade> farmGrade;  // the farm drawn for the grade
    Ref<GameObject> loadingScreen;

    Category currentCategory = Category::None;
    std::int64_t currentID = 0;
    bool isMainScreen = true;
    bool isBoostingAge = false;
    bool isBuyingBooster = false;

    // Acts on the pressed control's name.
    void ButtonClicked(std::string_view name);
    void LoadItems(std::string_view ItemName);
    void ItemClicked(GameObject& entry);
    void SelectClicked();
    void BuyButtonClicked();
    void SetEzbaUpgradeValues();
    void SetAgeBoosterValues();
    void UseAgeBooster();
    void BoostAge();
    void ResetScreen();
    // The main bar again, with the applied decorations back on the farm.
    void ShowMainBar();
    void SetBackButtonsInteractable(bool on);
    // Dresses the farm's camels (the farm's own and the care screen's) as the camel in use.
    void DressCamels();
    void isBuyDone(const AnswerMap& data) override;
    void UserProfileResponse(const std::string& response) override;
    void ConsumeResponse(const std::string& response) override;

    View view() const;

    // The menu scene's busy overlay, "LoadingScene_2", beside `from` or beside one of its
    // parents (the care screens sit below the farm).
    static Ref<GameObject> FindOverlay(Transform& from);

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<MyFarmMenu>& t);

private:
    void ShowTab(Image* chosen);
    void Highlight(GameObject* entry, bool on);
    void MarkOwned(GameObject* entry);
    void ApplyDecorations();
    void ShowSelect(bool applied);
    const AttributesBO* InHand() const;
    std::int64_t AppliedId(Category c) const;
    void Refuse(const char* english, const char* term);

    Ref<GameObject> mainMenu_;
    Ref<GameObject> highlighted_;
    std::vector<Subscription> entryBindings_;
};
