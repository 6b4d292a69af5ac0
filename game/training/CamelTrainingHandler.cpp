/*
 * Moves the training camel forward in the physics step and decides when its run ends. FixedUpdate
 * applies the pace that the canvas writes through Pace(), then compares the shared counters with
 * their goals, while the finish trigger ends a run that is still open. A completed or skipped run
 * goes through strenghtComplete, which sends the report and leaves the loading screen up until
 * ApiResponse or TrainingFailed arrives. A run that fails at the finish is shown at once, without
 * a report. The reported_ flag keeps these endings from overlapping, and their dialogs lead to
 * OkButtonClicked.
 */
#include "game/training/CamelTrainingHandler.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "engine/world/Animator.h"
#include "engine/world/WorldSystems.h"
#include "game/race/RaceGates.h"
#include "game/race/RaceHooks.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/training/TrainingInputManager.h"
#include "game/training/TrainingManager.h"
#include "game/training/TrainingRules.h"

namespace {

// Null when there is no manager, no spawned canvas or no input component on it, so callers test
// the result and can still end the run without controls.
TrainingInputManager* InputOf(TrainingManager* manager) {
    GameObject* canvas = manager ? manager->SpawnedCanvas.Get() : nullptr;
    return canvas ? canvas->GetComponentInChildren<TrainingInputManager>() : nullptr;
}

}  // namespace

// trainingManager, MenuPanel and LoadingScreen are not listed, so they have to be set from code;
// Awake looks up only the first.
void CamelTrainingHandler::Reflect(TypeBuilder<CamelTrainingHandler>& t) {
    t.Field("SwimingPoolMovmentSpeed", &CamelTrainingHandler::SwimingPoolMovmentSpeed)
        .Field("MaxSwimingPoolMovmentSpeed", &CamelTrainingHandler::MaxSwimingPoolMovmentSpeed)
        .Field("MovmentSpeed", &CamelTrainingHandler::MovmentSpeed)
        .Field("InitMovmentSpeed", &CamelTrainingHandler::InitMovmentSpeed)
        .Field("MaxMovmentSpeed", &CamelTrainingHandler::MaxMovmentSpeed)
        .Field("NumberOfWhips", &CamelTrainingHandler::NumberOfWhips)
        .Field("animator", &CamelTrainingHandler::animator)
        .Field("WhipAnimator", &CamelTrainingHandler::WhipAnimator, Required)
        .Field("SpeedText", &CamelTrainingHandler::SpeedText)
        .Field("RhythmText", &CamelTrainingHandler::RhythmText)
        .Field("RhythmText_Success", &CamelTrainingHandler::RhythmText_Success)
        .Field("StrengthText", &CamelTrainingHandler::StrengthText);
}

void CamelTrainingHandler::Awake() {
    if (!trainingManager)
        if (auto found = FindObjectsOfType<TrainingManager>(); !found.empty())
            trainingManager = Ref<TrainingManager>(found.front());
    if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
    // Known before the first physics step, which may come before Start.
    Start();
    // The finish line is a trigger: the physics step must run in the menu scene too.
    WorldSystems::Ensure();
}

// Runs twice, from Awake and again as the normal start, so it must stay harmless to repeat. With
// no current camel NumberOfWhips keeps its old value.
void CamelTrainingHandler::Start() {
    if (const AttributesBO* camel = RaceGates::CurrentCamel(false))
        NumberOfWhips = TrainingRules::WhipsNeeded(camel->Age);
}

// Returns a reference because the canvas slows the camel by writing through it. Strength training
// has its own pace field; the other kinds share MovmentSpeed.
float& CamelTrainingHandler::Pace() {
    const TrainingManager* m = trainingManager.Get();
    return m && m->isStrengthTraining ? SwimingPoolMovmentSpeed : MovmentSpeed;
}

float CamelTrainingHandler::PaceCeiling() const {
    const TrainingManager* m = trainingManager.Get();
    return m && m->isStrengthTraining ? MaxSwimingPoolMovmentSpeed : MaxMovmentSpeed;
}

void CamelTrainingHandler::SetAnimation(float pace) {
    Animator* a = animator.Get();
    if (!a) return;
    a->SetBool("Run", pace >= 0.1f);
    // Playback speed follows the pace only while it is below 1: a pace of 0.75 sets 0.75, a later
    // 1.5 sets 1.5, and from then on this line leaves it alone.
    if (a->speed < 1) a->speed = pace;
    // The legs' gait follows the pace the camel walks at, as a racing camel's follows its speed.
    a->SetFloat("Speed", pace);
}

void CamelTrainingHandler::FixedUpdate() {
    const float pace = Pace();
    SetAnimation(pace);
    // The pace is distance per second: at pace 4, a step of 0.02 seconds moves the camel 0.08.
    transform().Translate(Vector3(0, 0, Time::fixedDeltaTime * pace));
    using Counters = TrainingInputManager;
    // The canvas raises this flag when the gauge is full. It is lowered before the run is ended,
    // so one full gauge is handled once.
    if (Counters::strenghtTrainingComplete) {
        Counters::strenghtTrainingComplete = false;
        if (GameObject* pool = GameObject::Find("Strength Training"); pool && pool->activeSelf())
            pool->SetActive(false);
        strenghtComplete(false);
    }
    const TrainingManager* m = trainingManager.Get();
    // Only speed training counts whips; a camel too young to need any never completes by them.
    if (m && m->isSpeedTraining && NumberOfWhips > 0 && NumberOfWhips == Counters::WhipNumber) {
        // Cleared so that the next physics step does not find the goal reached again.
        Counters::WhipNumber = 0;
        strenghtComplete(false);
        Counters::strenghtTrainingComplete = false;
    } else if (Counters::rhythmCounter == TrainingRules::RhythmPresses) {
        if (TrainingInputManager* input = InputOf(trainingManager.Get())) Hide(input->RhythmRoot);
        strenghtComplete(false);
        Counters::rhythmCounter = 0;
    }
}

void CamelTrainingHandler::OnTriggerEnter(Collider& other) {
    // A run already reported passes the finish silently.
    if (!other.gameObject().CompareTag("RaceEndTrigger") || reported_) return;
    // Catches a last press made after the latest physics step, before FixedUpdate could see it.
    // With a goal of 10, a count of 10 completes the run and 9 fails it.
    if (TrainingInputManager::rhythmCounter > TrainingRules::RhythmPresses - 1)
        strenghtComplete(false);
    else
        rhythmFailed();
}

void CamelTrainingHandler::strenghtComplete(bool skip) {
    // A run ends once: a counter that triggers again, or the finish reached after the
    // end, reports nothing more.
    if (reported_) return;
    TrainingManager* manager = trainingManager.Get();
    const std::string kind = manager ? manager->KindName() : std::string();
    // Without a chosen exercise there is nothing to report. Leaving before reported_ is set keeps
    // the run open.
    if (kind.empty()) return;
    reported_ = true;
    TrainingInputManager* input = InputOf(manager);
    if (input) {
        if (Button* pause = input->pauseBtn.Get()) pause->gameObject().SetActive(false);
        // From here the canvas only slows the camel, and later taps or whips no longer count.
        input->isComplete = true;
    }
    Send(ServerRequests::Training(skip, kind));
    // Stays up until one of the two replies hides it, so both ApiResponse and TrainingFailed must
    // do so.
    ShowLoading(LoadingScreen, "Upgrading Data...\nPlease Wait");
    if (input) {
        Hide(input->StrengthInput);
        Hide(input->RhythmRoot);
        Hide(input->SpeedRoot);
    }
}

void CamelTrainingHandler::ApiResponse(const std::string& Response) {
    HideLoading(LoadingScreen);
    TrainingManager* manager = trainingManager.Get();
    Note* note = ShowDialog({"Training Completed", "Training Completed"}, Words::SameKey(Response),
                            {Note::ButtonType::Ok}, manager ? &manager->DialogRoot() : nullptr);
    // The note may be missing, and the subscription is handed to it to hold. OK is what leads back
    // to the training screen.
    if (note) note->Keep(note->OKClickEvent.Subscribe([this](GameObject&) { OkButtonClicked(); }));
    // The hook is optional, hence the test. It runs only after a completed training, not after a
    // failed one.
    if (RaceHooks::advertBreak) RaceHooks::advertBreak("Training");
}

// reported_ stays set, so a refused run cannot be sent again; the player has to start a new one.
void CamelTrainingHandler::TrainingFailed(const std::string& Response) {
    HideLoading(LoadingScreen);
    TrainingManager* manager = trainingManager.Get();
    Note* note = ShowDialog({"Training Failed", "Training Failed"}, Words::SameKey(Response), {Note::ButtonType::Ok},
                            manager ? &manager->DialogRoot() : nullptr);
    if (note) note->Keep(note->OKClickEvent.Subscribe([this](GameObject&) { OkButtonClicked(); }));
}

// Decided on the device: nothing is sent, so no loading screen is shown and no reply is awaited.
void CamelTrainingHandler::rhythmFailed() {
    // The run is over: presses after the finish must not complete it any more.
    reported_ = true;
    TrainingManager* manager = trainingManager.Get();
    if (TrainingInputManager* input = InputOf(manager)) {
        input->isComplete = true;
        if (Button* pause = input->pauseBtn.Get()) pause->gameObject().SetActive(false);
        Hide(input->RhythmRoot);
    }
    Note* note = ShowDialog({"Training Failed", "Training Failed"}, Words::SameKey(RhythmText), {Note::ButtonType::Ok},
                            manager ? &manager->DialogRoot() : nullptr);
    if (note) note->Keep(note->OKClickEvent.Subscribe([this](GameObject&) { OkButtonClicked(); }));
}

// Also called by the canvas when the player leaves from the pause dialog. MenuPanel is read after
// TrainingDone, so this object must still exist when that call returns.
void CamelTrainingHandler::OkButtonClicked() {
    if (TrainingManager* manager = trainingManager.Get()) manager->TrainingDone();
    Show(MenuPanel);
}
