/*
 * Drives the care screen: a button's name picks a sub-panel or a cleaning tool, and a running
 * cleaning is a small state machine held in tool_ and elapsed_. A tool tap first asks for consent
 * in a dialog; its OK calls PlayCleanliness, Update advances the fill frame by frame, and
 * EndCleaning sends the request and returns the screen to idle. The server's answer arrives later
 * in CleanResponse, which redraws the bars. The farm's back buttons are locked and freed through
 * the MyFarmMenu on the parent object.
 */
#include "game/farm/FeedNCleanMenu.h"

#include "engine/core/Core.h"
#include "engine/core/Time.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "engine/world/Animator.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/farm/CareItemsMenu.h"
#include "game/farm/CareRules.h"
#include "game/farm/MyFarmMenu.h"
#include "game/race/RaceGates.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"

namespace {

// These names are matched against button object names and again in ToolOf, so a new tool needs an
// entry in both places.
constexpr const char* kTools[] = {"HandBtn", "BrushBtn", "BucketBtn"};

void SetBar(Image* bar, Text* label, float value) {
    // Stats run from 0 to 100 while the fill takes a fraction: a value of 72 fills 0.72 of the
    // bar.
    if (bar) bar->SetFillAmount(value / 100.0f);
    if (label) Localize::SetDataText(label, std::to_string(static_cast<int>(value + 0.5f)) + "%");
}

}  // namespace

void FeedNCleanMenu::Reflect(TypeBuilder<FeedNCleanMenu>& t) {
    t.Field("FeedingNCleaningObject", &FeedNCleanMenu::FeedingNCleaningObject, Required)
        .Field("MainButtonsObject", &FeedNCleanMenu::MainButtonsObject, Required)
        .Field("FoodNDrinkObject", &FeedNCleanMenu::FoodNDrinkObject, Required)
        .Field("MedicineObject", &FeedNCleanMenu::MedicineObject, Required)
        .Field("HandAnim", &FeedNCleanMenu::HandAnim, Required)
        .Field("BrushAnim", &FeedNCleanMenu::BrushAnim, Required)
        .Field("BucketAnim", &FeedNCleanMenu::BucketAnim, Required)
        .Field("anim", &FeedNCleanMenu::anim)
        .Field("handImage", &FeedNCleanMenu::handImage, Required)
        .Field("BrushImage", &FeedNCleanMenu::BrushImage, Required)
        .Field("BucketImage", &FeedNCleanMenu::BucketImage, Required)
        .Field("BucketWater", &FeedNCleanMenu::BucketWater, Required)
        .Field("buttons", &FeedNCleanMenu::buttons)
        .Field("camel2", &FeedNCleanMenu::camel2)
        .Field("farmCamera", &FeedNCleanMenu::farmCamera)
        .Field("CamelHealth", &FeedNCleanMenu::CamelHealth, Required)
        .Field("CamelEnergy", &FeedNCleanMenu::CamelEnergy, Required)
        .Field("CamelCleanliness", &FeedNCleanMenu::CamelCleanliness, Required)
        .Field("CamelHealthLbl", &FeedNCleanMenu::CamelHealthLbl)
        .Field("CamelEnergyLbl", &FeedNCleanMenu::CamelEnergyLbl)
        .Field("CamelCleanlinessLbl", &FeedNCleanMenu::CamelCleanlinessLbl)
        .Field("foodBtn", &FeedNCleanMenu::foodBtn)
        .Field("MedBtn", &FeedNCleanMenu::MedBtn)
        .Field("loadingScreen", &FeedNCleanMenu::loadingScreen);
}

void FeedNCleanMenu::Awake() {
    if (!loadingScreen) loadingScreen = MyFarmMenu::FindOverlay(transform());
    // The click sound is ButtonClicked's own first step.
    for (const Ref<Button>& b : buttons) {
        if (!b) continue;
        // The name is copied into the handler once, here; renaming a button's object later does
        // not change what it does.
        const std::string name = b->gameObject().name;
        Bind(
            b, [this, name] { ButtonClicked(name); }, Click::Silent);
    }
}

void FeedNCleanMenu::OnEnable() {
    // Opened on its own panel, never on a sub-screen left open by an earlier visit.
    Show(FeedingNCleaningObject);
    Hide(FoodNDrinkObject);
    Hide(MedicineObject);
    UpdateCamelStats();
    if (GameObject* camel = camel2.Get())
        if (auto* skins = camel->GetComponentInChildren<AssignUserCamelSkins>(true)) skins->UserTexture();
    // Paired with OnDisable, which switches the farm's camera on again however this screen gets
    // closed.
    if (GameObject* camera = farmCamera.Get()) camera->SetActive(false);
}

void FeedNCleanMenu::OnDisable() {
    if (GameObject* camera = farmCamera.Get()) camera->SetActive(true);
}

// Looked up on each call and null when the parent carries no MyFarmMenu, so callers have to check
// it.
MyFarmMenu* FeedNCleanMenu::Farm() {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject().GetComponent<MyFarmMenu>() : nullptr;
}

// With no camel in use the bars keep what they last showed. FarmCamelsPanel calls this too, after
// another camel is chosen.
void FeedNCleanMenu::UpdateCamelStats() {
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    if (!camel) return;
    SetBar(CamelHealth.Get(), CamelHealthLbl.Get(), camel->Health);
    SetBar(CamelEnergy.Get(), CamelEnergyLbl.Get(), camel->Energy);
    SetBar(CamelCleanliness.Get(), CamelCleanlinessLbl.Get(), static_cast<float>(camel->CamelCleanliness));
}

// Tool names are handled first and return; the remaining names only switch panels, and an unknown
// name does nothing beyond the click sound.
void FeedNCleanMenu::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    const bool tutorial = CareRules::TutorialRunning();
    for (const char* tool : kTools) {
        if (name != tool) continue;
        const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
        // A missing profile is treated like too little money, so no cleaning starts without known
        // funds.
        if (!p || !CareRules::CanPayCleaning(p->Coins(), p->Gems())) {
            ShowDialog({"", ""}, {"You need 50 Coins and 10 Gems to Clean the Camel", "Need_Cleanliness"},
                       {Note::ButtonType::Ok, Note::ButtonType::Cancel});
            return;
        }
        Note* note = ShowDialog(
            {"", ""}, {"Do you want to spend 50 Coins and 10 Gems to Clean the Camel?", "Required_Cleanliness"},
            {Note::ButtonType::Ok, Note::ButtonType::Cancel});
        if (!note) return;
        // The dialog can outlast this screen, so its handler holds a Ref and checks it instead of
        // keeping a bare `this`.
        Ref<FeedNCleanMenu> self(this);
        // `name` is only a view and may be gone by the time OK is pressed, hence the owned copy.
        const std::string btn(name);
        note->Keep(note->OKClickEvent.Subscribe([self, btn](GameObject&) {
            if (FeedNCleanMenu* s = self.Get()) s->PlayCleanliness(btn);
        }));
        return;
    }
    if (name == "FoodNDrinkBtns") {
        Hide(FeedingNCleaningObject);
        Show(FoodNDrinkObject);
        if (tutorial) Show(foodBtn);
    } else if (name == "medicineBtn") {
        Hide(FeedingNCleaningObject);
        Show(MedicineObject);
        if (tutorial) Show(MedBtn);
    } else if (name == "BackBtnNew") {
        // Leads back from inside the food panel: the panel stays and its list is rebuilt.
        if (GameObject* food = FoodNDrinkObject.Get())
            if (auto* menu = food->GetComponent<CareItemsMenu>()) menu->RebuildList();
    } else if (name == "BackBtn") {
        // The farm is fetched twice because it is optional; the main bar object is shown directly
        // as well, so the way back works without a MyFarmMenu.
        if (MyFarmMenu* farm = Farm()) farm->isMainScreen = true;
        Hide(camel2);
        Hide(Ref<GameObject>(&gameObject()));
        Show(MainButtonsObject);
        if (MyFarmMenu* farm = Farm()) farm->ShowMainBar();
    }
}

// Gathers what one tool needs: its object, the animator, the bool parameter that starts its motion
// and its fill image. The hand plays on the camel's animator `anim`, the other two on their own.
// An unknown name gives a null parameter, which PlayCleanliness takes as a refusal.
FeedNCleanMenu::Tool FeedNCleanMenu::ToolOf(std::string_view btn) {
    auto animatorOf = [](const Ref<GameObject>& go) { return go ? go->GetComponent<Animator>() : nullptr; };
    if (btn == "HandBtn") return {HandAnim.Get(), anim.Get(), "hand_anim", handImage.Get()};
    if (btn == "BrushBtn") return {BrushAnim.Get(), animatorOf(BrushAnim), "hand_brush", BrushImage.Get()};
    if (btn == "BucketBtn") return {BucketAnim.Get(), animatorOf(BucketAnim), "hand_bucket", BucketImage.Get()};
    return {nullptr, nullptr, nullptr, nullptr};
}

void FeedNCleanMenu::PlayCleanliness(std::string_view btn) {
    // A second consent dialog could be confirmed while a tool is still playing; tool_ is non-empty
    // for exactly that span.
    if (!tool_.empty()) return;  // one tool at a time
    const Tool tool = ToolOf(btn);
    if (!tool.parameter) return;
    deactivateBtn();
    Show(HandAnim, btn == "HandBtn");
    Show(BrushAnim, btn == "BrushBtn");
    Show(BucketAnim, btn == "BucketBtn");
    if (tool.animator) tool.animator->SetBool(tool.parameter, true);
    if (tool.fill) tool.fill->SetFillAmount(0);
    // Setting tool_ is what makes Update start counting, so it comes after the tool's animation
    // and fill have been prepared.
    tool_ = std::string(btn);
    elapsed_ = 0;
}

void FeedNCleanMenu::Update() {
    if (tool_.empty()) return;
    const Tool tool = ToolOf(tool_);
    // The fill follows elapsed time and not frames: if kCleaningSeconds is 5, then 2.5 seconds
    // give an amount of 0.5 at any frame rate.
    elapsed_ += Time::deltaTime;
    const float amount = elapsed_ / CareRules::kCleaningSeconds;
    if (tool.fill) tool.fill->SetFillAmount(amount);
    // The water appears only for the bucket, after its delay, and not in the closing frame, where
    // EndCleaning hides it.
    if (tool_ == "BucketBtn" && elapsed_ >= CareRules::kBucketWaterDelay && amount < 1) Show(BucketWater);
    if (amount >= 1) EndCleaning();
}

// tool_ is read several times here and must be cleared last; emptied earlier, the water would stay
// visible.
void FeedNCleanMenu::EndCleaning() {
    const Tool tool = ToolOf(tool_);
    IncreaseMedical();
    if (tool.animator) tool.animator->SetBool(tool.parameter, false);
    activateBtn();
    if (tool.fill) tool.fill->SetFillAmount(0);
    if (tool_ == "BucketBtn") Hide(BucketWater);
    Hide(tool.object ? Ref<GameObject>(tool.object) : Ref<GameObject>());
    tool_.clear();
    elapsed_ = 0;
}

// Starts the request and covers the screen; CleanResponse takes the cover off.
void FeedNCleanMenu::IncreaseMedical() {
    ShowLoading(loadingScreen, Constants::UpgradeData);
    Send(ServerRequests::Clean());
}

void FeedNCleanMenu::CleanResponse(const std::string& response) {
    HideLoading(loadingScreen);
    // Only the exact text "false" counts as failure; any other answer is reported as success.
    if (response == "false") {
        ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
        return;
    }
    UpdateCamelStats();
    ShowDialog(Words::InfoTitle, {Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"});
}

// Locks this screen's buttons and the farm's back buttons together. Each call needs a matching
// activateBtn, which EndCleaning makes.
void FeedNCleanMenu::deactivateBtn() {
    for (const Ref<Button>& b : buttons)
        if (Button* button = b.Get()) button->interactable = false;
    if (MyFarmMenu* farm = Farm()) farm->SetBackButtonsInteractable(false);
}

void FeedNCleanMenu::activateBtn() {
    for (const Ref<Button>& b : buttons)
        if (Button* button = b.Get()) button->interactable = true;
    if (MyFarmMenu* farm = Farm()) farm->SetBackButtonsInteractable(true);
}
