/*
 * Checks whether a camel may train, builds the practice scene for the chosen exercise and takes it
 * down again. A button press goes to the StartTraining that takes a name: it runs the age and coin
 * gates, sets one of the three kind flags and calls the StartTraining without arguments, which
 * spawns canvas, arena and camel and connects them. The flags must be set before that call, as
 * they choose the arena, the controls and the gear. SpawnedCanvas doubles as the sign that a run
 * is on, until TrainingDone destroys the scene, clears the flags and brings the menu buttons back.
 */
#include "game/training/TrainingManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "engine/world/Animator.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/race/RaceGates.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/training/CamelTrainingHandler.h"
#include "game/training/TrainingInputManager.h"
#include "game/training/TrainingPlayerSpawnPointHandler.h"
#include "game/training/TrainingRules.h"

namespace {

constexpr const char* kCanvas = "Training Prefabs/Training Canvas";
constexpr const char* kCamel = "Training Prefabs/Training Camel";
constexpr const char* kPool = "Training Prefabs/Training_Pool";
constexpr const char* kTrack = "Training Prefabs/Speed - Rhythm Training";
// The rider's gear on the training camel, shown in speed training only.
constexpr const char* kRiderGear[] = {"Reins", "Saddle"};

// A missing asset is logged and gives null, so the caller has to test the result before using it.
GameObject* Spawn(const char* path, Transform* parent = nullptr) {
    auto prefab = Resources::Load<GameObject>(path);
    if (!prefab) {
        spdlog::error("Training: the asset \"{}\" is missing; no training can be built", path);
        return nullptr;
    }
    return Object::Instantiate(prefab, parent);
}

using lookup::Child;

}  // namespace

void TrainingManager::Reflect(TypeBuilder<TrainingManager>& t) {
    // CamelLbl is the one field here not marked Required, which is why LookUpCamel tests it before
    // use.
    t.Field("SpeedTrainingBtn", &TrainingManager::SpeedTrainingBtn, Required)
        .Field("RythmTrainingBtn", &TrainingManager::RythmTrainingBtn, Required)
        .Field("StrengthTrainingBtn", &TrainingManager::StrengthTrainingBtn, Required)
        .Field("BackBtn", &TrainingManager::BackBtn, Required)
        .Field("CamelLbl", &TrainingManager::CamelLbl);
}

void TrainingManager::Awake() {
    genericButtons_ = FindSibling("GenericButtons");
    mainMenu_ = FindSibling("MainMenu");
    // These names are compared letter by letter in StartTraining, "Rythem" included, so a spelling
    // must change in both places or the button starts nothing.
    Bind(SpeedTrainingBtn, [this] { StartTraining("Speed"); });
    Bind(StrengthTrainingBtn, [this] { StartTraining("Strength"); });
    Bind(RythmTrainingBtn, [this] { StartTraining("Rythem"); });
    Bind(BackBtn, [this] {
        Show(genericButtons_);
        SwitchTo(mainMenu_);
    });
}

// Looked up on every enable, not once in Awake, so the age and the label follow a change of camel
// made on another screen.
void TrainingManager::OnEnable() { LookUpCamel(); }

void TrainingManager::LookUpCamel() {
    // The camel in use, or the first own camel, which then becomes the one in use.
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    // Age 0 stands for "no camel"; StartTraining looks again when it finds it.
    CamelAge = camel ? camel->Age : 0;
    if (Text* label = CamelLbl.Get()) {
        label->gameObject().SetActive(camel != nullptr);
        if (camel) {
            // The Arabic name is optional: an empty one falls back to Name. A camel aged 9 is
            // shown with a price of 900 coins.
            const std::string& name = Localization::IsArabic() && !camel->NameAr.empty() ? camel->NameAr : camel->Name;
            Localize::SetText(label,
                              Localization::Format(
                                  Localized("{0}, age {1}: {2} coins a run", "Training_Cost_Camel"),
                                  {name, std::to_string(camel->Age), std::to_string(TrainingRules::Cost(camel->Age))}));
        }
    }
}

std::string TrainingManager::KindName() const {
    if (isSpeedTraining) return "speed";
    if (isRhythmTraining) return "rhythm";
    if (isStrengthTraining) return "strength";
    return "";
}

void TrainingManager::StartTraining(std::string_view training) {
    if (SpawnedCanvas) return;  // one run at a time
    if (CamelAge == 0) LookUpCamel();
    // Without a profile the purse counts as empty, and the coin gate then stops the run, since the
    // lowest price is 700 (age 7).
    const std::int64_t coins = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0;
    // Age 9 with 850 coins ends in Gate::Coins, because the run costs 900. Age 0 lies below
    // MinAge, so having no camel also stops here.
    switch (TrainingRules::Check(CamelAge, coins)) {
        case TrainingRules::Gate::TooOld:
            ShowDialog(Words::InfoTitle,
                       {"Camel is too Old for training.\nMaximum age for Training is 15 Years",
                        "Camels is too old for training. Maximum age for training is 15 years"},
                       {Note::ButtonType::Ok}, &transform());
            return;
        case TrainingRules::Gate::TooYoung: {
            const std::string text =
                Localization::IsArabic()
                    ? Localization::GetTranslation("Camel is too young for Racing.Minimum age to Race is 7 Years") +
                          Localization::GetTranslation("Age_boost_Avail")
                    : std::string(
                          "Camel is too young for training.\nMinimum age for Training is 7 Years. You can "
                          "boost camel age with Age Booster from My Farm");
            ShowDialog(Words::InfoTitle, {text, ""}, {Note::ButtonType::Ok}, &transform());
            return;
        }
        case TrainingRules::Gate::Coins: {
            const std::string cost = std::to_string(TrainingRules::Cost(CamelAge));
            const std::string text = Localization::Format(
                Localized("You need {0} Coins for Training", "You need {0} Coins for Training"), {cost});
            ShowDialog(Words::InfoTitle, {text, ""}, {Note::ButtonType::Ok}, &transform());
            return;
        }
        case TrainingRules::Gate::Passed:
            break;
    }
    // At most one flag comes out true, and flags left by an earlier choice are overwritten.
    isSpeedTraining = training == "Speed";
    isStrengthTraining = training == "Strength";
    isRhythmTraining = training == "Rythem";
    // An empty name means that no flag matched; returning here keeps an unknown kind from spawning
    // anything.
    if (KindName().empty()) {
        spdlog::warn("Training: no training named \"{}\"", training);
        return;
    }
    StartTraining();
    if (isSpeedTraining) Hide(Ref<GameObject>(Child(SpawnedEnviorment.Get(), "End Point")));  // no finish line
    Hide(genericButtons_);
    // The speed button's parent is hidden as a whole, and TrainingDone shows it again by the same
    // route.
    if (Button* b = SpeedTrainingBtn.Get())
        if (Transform* kinds = b->transform().parent()) kinds->gameObject().SetActive(false);
}

void TrainingManager::SpawnEnviornment() {
    // Speed and rhythm share the track; strength gets the pool.
    SpawnedEnviorment = Ref<GameObject>(Spawn(isStrengthTraining ? kPool : kTrack));
}

void TrainingManager::StartTraining() {
    GameObject* canvas = Spawn(kCanvas, &transform());
    // Each reference is stored before the check below, so that TrainingDone can destroy whatever
    // was built when another piece is missing.
    SpawnedCanvas = Ref<GameObject>(canvas);
    SpawnEnviornment();
    GameObject* camel = Spawn(kCamel);
    SpawnedCamel = Ref<GameObject>(camel);
    if (!canvas || !camel || !SpawnedEnviorment) {
        TrainingDone();
        return;
    }
    auto* handler = camel->GetComponent<CamelTrainingHandler>();
    // On the track the camel is set to full size; in strength training it keeps the scale of its
    // prefab.
    if (isRhythmTraining || isSpeedTraining) camel->transform().SetLocalScale(Vector3(1, 1, 1));
    if (handler && isSpeedTraining) {
        if (Animator* whip = handler->WhipAnimator.Get()) whip->gameObject().SetActive(true);
        for (const char* gear : kRiderGear)
            if (GameObject* g = Child(camel, gear)) g->SetActive(true);
    }
    // The arena decides where the camel stands. Without a handler or a point in it, the camel
    // stays where it was spawned.
    if (auto* spawn = SpawnedEnviorment->GetComponentInChildren<TrainingPlayerSpawnPointHandler>())
        if (Transform* at = spawn->PlayerSpawnPoint.Get()) {
            camel->transform().SetPosition(at->position());
            camel->transform().SetRotation(at->rotation());
        }
    auto* input = canvas->GetComponent<TrainingInputManager>();
    if (input) {
        input->SetCamelTrainingHandler(handler);
        // All three controls are set from their flags, so the canvas shows the chosen exercise
        // whatever the prefab had switched on.
        Show(input->StrengthInput, isStrengthTraining);
        Show(input->RhythmRoot, isRhythmTraining);
        Show(input->SpeedRoot, isSpeedTraining);
    }
    if (handler) {
        // The camel's handler gets its links to this screen here, because the prefab is loaded
        // apart from the screen and cannot hold them.
        handler->trainingManager = Ref<TrainingManager>(this);
        handler->MenuPanel = Ref<GameObject>(&gameObject());
        handler->LoadingScreen = FindSibling("LoadingScene_2");
    }
    // The canvas shows the arena through the camera that follows the camel.
    if (GameObject* view = Child(canvas, "View"))
        if (auto* wv = view->GetComponent<WorldView>()) wv->camera = Ref<GameObject>(Child(camel, "Camera"));
    if (auto* skins = camel->GetComponent<AssignUserCamelSkins>()) skins->UserTexture();
}

// Also serves a half-built scene: references that are empty are skipped.
void TrainingManager::TrainingDone() {
    // The list holds pointers to the members so that the members themselves are emptied. Destroy
    // takes effect at the end of the frame, so emptying SpawnedCanvas here is what lets a new run
    // start at once.
    for (Ref<GameObject>* spawned : {&SpawnedCanvas, &SpawnedEnviorment, &SpawnedCamel}) {
        if (GameObject* go = spawned->Get()) Object::Destroy(go);
        *spawned = {};
    }
    // From here on KindName returns "", so code that needs the name of the run must read it
    // earlier.
    isSpeedTraining = isStrengthTraining = isRhythmTraining = false;
    Show(genericButtons_);
    if (Button* b = SpeedTrainingBtn.Get())
        if (Transform* kinds = b->transform().parent()) kinds->gameObject().SetActive(true);
}
