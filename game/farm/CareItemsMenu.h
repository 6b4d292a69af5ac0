#pragma once
// The feeding screen FoodNDrinkMenu (object "Food & Drink": foods and drinks, catalogue
// "Foods") and the medicine screen MedicineMenu (object "Medicine": catalogue "Medicines",
// without the age booster) are one design, CareItemsMenu, told apart by a row of
// CareItemsKind. Each lists its category's items with the quantity owned; tapping an owned
// item asks for confirmation, plays the eating, drinking or injection animation while the
// entry's fill runs (the list and the farm's back buttons locked), then asks the server to
// give it to the camel in use; tapping an item held none of offers to buy one on the spot.
// The server computes every effect and refuses an over-feed or over-medication.
//
// An entry is named after its item's id and holds "Name", "Img" (picture), "x12/Lbl"
// (quantity owned) and "Filler" (progress, 0 to 1).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/server/ServerRequests.h"
#include "game/shell/MenuScreen.h"
#include "game/shell/Note.h"

class Animator;
class Image;
struct AttributesBO;
struct Sprite;

// Where the two sister screens differ.
struct CareItemsKind {
    const char* category;    // catalogue and inventory category
    const char* objectName;  // the screen's object, by which answers come back
    bool listsAgeBooster;
    bool usesProps;  // props and "drink"/"eat" by the food's name; else "injection" only
    // The busy text before the consume request, in Arabic (empty: the English text).
    const char* arabicWaitTerm;
    ServerRequests::Request (*consume)(std::int64_t itemId);
    std::array<Note::ButtonType, 2> offerButtons;  // left to right
    const char* refusalTerm;                       // a refused consume, in Arabic
};
extern const CareItemsKind kFeedingKind;
extern const CareItemsKind kMedicineKind;

class CareItemsMenu : public MenuScreen, public PurchaseReply, public ProfileReply {
public:
    Ref<GameObject> FeedingNCleaningObject;  // the care panel, shown again by Back
    Ref<GameObject> TutorialBackBtn;
    Ref<Animator> anim;  // the camel's
    float timeToComplete = 3.0f;
    std::shared_ptr<Sprite> MedicineColorSprite;
    Ref<GameObject> Content;
    Ref<GameObject> entryTemplate;
    Ref<GameObject> loadingScreen;
    Ref<Button> BackBtn;
    std::int32_t countTemp = 0;
    bool canPurchase = false;
    std::int64_t currentSelectedObjectName = 0;
    Ref<GameObject> entryOnOffer;

    virtual const CareItemsKind& kind() const = 0;

    void RebuildList();
    void itemsClicked(const std::string& nameTemp, GameObject& Obj);
    void DialogTemp_OKClickEvent();
    void isBuyDone(const AnswerMap& data) override;
    void UserProfileResponse(const std::string& response) override;
    void ButtonClicked(std::string_view name);

    // The entry being used (its fill running), or null.
    GameObject* entryInUse() const { return using_.Get(); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<CareItemsMenu>& t);

protected:
    virtual GameObject* OwnPanel() = 0;
    virtual GameObject* TutorialItemBtn() = 0;
    // The animation of a use starting (on) and ending (off).
    virtual void Animate(const AttributesBO& item, bool on);

private:
    void StartUse(std::int64_t id, std::int32_t lowered);
    void FinishUse();
    void SetEntriesInteractable(bool on);
    void RedrawCareBars();
    const AttributesBO* Item(std::int64_t id) const;

    std::vector<Subscription> entryBindings_;
    Ref<GameObject> using_;
    std::int64_t usingId_ = 0;
    std::int32_t usingCount_ = 0;
    bool pendingConsume_ = false;
    bool pendingBuy_ = false;
};

class FoodNDrinkMenu : public CareItemsMenu {
public:
    Ref<GameObject> FoodNDrinkObject;
    Ref<GameObject> TutorialWaterBtn;
    std::vector<Ref<GameObject>> prop_objects;  // 7, indexed as the food prop table
    std::int32_t object_no = 0;
    std::int32_t tempcount = 0;

    const CareItemsKind& kind() const override { return kFeedingKind; }
    void setAnimBool(const std::string& name, bool istrue);
    void active_props();
    static void Reflect(TypeBuilder<FoodNDrinkMenu>& t);

protected:
    GameObject* OwnPanel() override;
    GameObject* TutorialItemBtn() override { return TutorialWaterBtn.Get(); }
    void Animate(const AttributesBO& item, bool on) override;
};

class MedicineMenu : public CareItemsMenu {
public:
    Ref<GameObject> MedicineObject;
    Ref<GameObject> TutorialMedicineBtn;

    const CareItemsKind& kind() const override { return kMedicineKind; }
    static void Reflect(TypeBuilder<MedicineMenu>& t);

protected:
    GameObject* OwnPanel() override;
    GameObject* TutorialItemBtn() override { return TutorialMedicineBtn.Get(); }
};
