/*
 * Turns taps into pace and progress for one training run. Awake clears the counters and wires the
 * buttons; once SetCamelTrainingHandler has supplied the camel, Update follows the running
 * exercise and writes the camel's pace. Presses start coroutines that flip flags, wait and flip
 * them back, and Update reads the flags in between, so a flip must keep its partner. Progress goes
 * into static counters that the camel checks in its physics step; when the run ends the camel sets
 * isComplete, and Update then only slows it down. Pausing hides the controls and leaves the choice
 * to a dialog.
 */
#include "game/training/TrainingInputManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "engine/world/Animation.h"
#include "engine/world/Animator.h"
#include "engine/world/MeshRenderer.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/race/GameplayScript.h"
#include "game/race/RaceGates.h"
#include "game/records/UserPrefs.h"
#include "game/shell/GameManager.h"
#include "game/training/CamelTrainingHandler.h"
#include "game/training/TrainingManager.h"
#include "game/training/TrainingRules.h"

namespace {

using lookup::Child;
using lookup::SetActive;

}  // namespace

// CamelTrainingHandler_ is not listed: it comes through SetCamelTrainingHandler, and until then
// Update does nothing.
void TrainingInputManager::Reflect(TypeBuilder<TrainingInputManager>& t) {
    t.Field("StrengthInput", &TrainingInputManager::StrengthInput, Required)
        .Field("RhythmRoot", &TrainingInputManager::RhythmRoot, Required)
        .Field("SpeedRoot", &TrainingInputManager::SpeedRoot, Required)
        .Field("whipBar", &TrainingInputManager::whipBar, Required)
        .Field("WhipStatus", &TrainingInputManager::WhipStatus, Required)
        .Field("whipBtn", &TrainingInputManager::whipBtn, Required)
        .Field("whipOnBtn", &TrainingInputManager::whipOnBtn, Required)
        .Field("pauseBtn", &TrainingInputManager::pauseBtn, Required)
        .Field("StrengthBtn", &TrainingInputManager::StrengthBtn, Required)
        .Field("strenght_slider", &TrainingInputManager::strenght_slider, Required)
        .Field("loadingScreen", &TrainingInputManager::loadingScreen);
}

void TrainingInputManager::ResetCounters() {
    WhipNumber = 0;
    strenghtTrainingComplete = false;
    rhythmCounter = 0;
}

void TrainingInputManager::Awake() {
    // The canvas is made for one run, which starts now. Every run counts from nothing: one
    // left half done would otherwise carry its good whips or presses into the next.
    ResetCounters();
    isWhipped = true;
    // Both whip buttons start the same coroutine, which tells a start from a stop by whether the
    // bar is showing. It plays the click itself, so the binding is silent.
    Bind(
        whipBtn, [this] { StartCoroutine(WhipToggle()); }, Click::Silent);
    Bind(
        whipOnBtn, [this] { StartCoroutine(WhipToggle()); }, Click::Silent);
    Bind(pauseBtn, [this] { OnPause(); });
    Bind(
        StrengthBtn, [this] { StrengthOnClick(); }, Click::Silent);
    for (Button* b : RhythmButtons()) {
        // Rhythm buttons start disabled; RandomButtonEnabler enables one at a time, so a press on
        // an unlit button cannot count.
        b->interactable = false;
        Bind(
            Ref<Button>(b), [this] { RhythmOnClick(); }, Click::Silent);
    }
}

void TrainingInputManager::OnEnable() {
    // The age of the camel in use, from the own camels.
    if (const AttributesBO* camel = RaceGates::CurrentCamel(false)) camelAge = camel->Age;
}

// Looks at direct children only and skips those without a Button, so a position in this list can
// differ from the child index kept in RandomButton.
std::vector<Button*> TrainingInputManager::RhythmButtons() {
    std::vector<Button*> out;
    if (GameObject* root = RhythmRoot.Get()) {
        Transform& t = root->transform();
        for (int i = 0; i < t.childCount(); ++i)
            if (auto* b = t.GetChild(i)->gameObject().GetComponent<Button>()) out.push_back(b);
    }
    return out;
}

void TrainingInputManager::SetCamelTrainingHandler(CamelTrainingHandler* temp) {
    CamelTrainingHandler_ = Ref<CamelTrainingHandler>(temp);
}

// ---- pace ---------------------------------------------------------------------------------------

void TrainingInputManager::Update() {
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    TrainingManager* manager = camel ? camel->trainingManager.Get() : nullptr;
    if (!camel || !manager) return;
    const float dt = Time::deltaTime;
    if (isComplete) {
        // The camel coasts to a stop while the report is sent.
        float& pace = camel->Pace();
        // Loses 2 units of pace per second, whatever the frame rate: from pace 4 the camel stands
        // still after two seconds.
        pace = std::clamp(pace - 2 * dt, 0.0f, camel->PaceCeiling());
        return;
    }
    if (manager->isStrengthTraining) {
        // A tap adds 0.75 per frame for as long as isClicking is set; otherwise the pace falls by
        // 1 per second. With a ceiling of 3, four such frames take the camel from rest to full
        // pace, and three seconds without taps stop it again.
        const float p = camel->SwimingPoolMovmentSpeed + (isClicking ? 0.75f : -dt);
        camel->SwimingPoolMovmentSpeed = std::clamp(p, 0.0f, camel->MaxSwimingPoolMovmentSpeed);
    } else if (manager->isRhythmTraining) {
        // Once a cycle, not every frame.
        if (!isInCourtine) {
            // Closes the gate for this cycle. RandomButtonEnabler or TrainingClick opens it again,
            // and until then neither the light nor the pace changes.
            isInCourtine = true;
            // StopIteration is set for the four seconds after a press, so no new button lights in
            // that time.
            if (!StopIteration) StartCoroutine(RandomButtonEnabler());
            if (isClicking)
                camel->MovmentSpeed = std::clamp(camel->MovmentSpeed + 0.75f, 0.0f, camel->MaxMovmentSpeed);
            else
                camel->MovmentSpeed =
                    std::clamp(camel->MovmentSpeed - dt, camel->InitMovmentSpeed, camel->MaxMovmentSpeed);
        }
    } else if (manager->isSpeedTraining) {
        ShowNeedle();
        // Speed training needs no taps to move: the pace climbs to half the ceiling and stays
        // there. With the default start of 1 and ceiling of 6 it goes 1.75, 2.5, then 3.
        camel->MovmentSpeed = std::max(0.0f, std::min(camel->MovmentSpeed + 0.75f, camel->MaxMovmentSpeed * 0.5f));
        if (Text* status = WhipStatus.Get())
            status->text = std::to_string(WhipNumber) + " / " + std::to_string(camel->NumberOfWhips);
    }
}

void TrainingInputManager::ShowNeedle() {
    // The needle turns under the canvas, where the arena's view would hide it: the bar's
    // marker shows where it points, from its left end (87.5 degrees) to its right end.
    GameObject* bar = whipBar.Get();
    if (!bar || !bar->activeSelf()) return;
    GameObject* needle = Child(bar, "bar");
    GameObject* marker = Child(bar, "Marker");
    auto* rt = marker ? dynamic_cast<RectTransform*>(&marker->transform()) : nullptr;
    auto* barRect = dynamic_cast<RectTransform*>(&bar->transform());
    if (!needle || !rt || !barRect) return;
    float a = needle->transform().localEulerAngles().z;
    // Angles past 180 are taken as negative: 272.5 becomes -87.5, the right end of the bar.
    if (a > 180) a -= 360;
    const float half = barRect->sizeDelta.x * 0.5f;
    // Maps the angle to a distance from the bar's middle, with the sign turned because positive
    // angles lie to the left. On a bar 200 wide, 87.5 gives -100, 43.75 gives -50 and 0 gives the
    // middle. The clamp keeps the marker on the bar.
    rt->anchoredPosition = Vector2(std::clamp(-a / 87.5f, -1.0f, 1.0f) * half, rt->anchoredPosition.y);
}

// ---- strength -----------------------------------------------------------------------------------

void TrainingInputManager::StrengthOnClick() { StartCoroutine(StrenghtTrainingClick(0.1f)); }

Routine TrainingInputManager::StrenghtTrainingClick(float temp) {
    // Flipped rather than set, and flipped back after the wait. A second tap within that time
    // turns the push off until the first one resumes, but once both have finished the flag is back
    // where it began.
    isClicking = !isClicking;
    co_await WaitForSeconds(temp);
    isClicking = !isClicking;
    StopIteration = !StopIteration;
    if (Slider* gauge = strenght_slider.Get()) {
        // Whole steps of a fortieth, so that forty taps fill it exactly.
        const float steps = std::round(gauge->value() / TrainingRules::StrengthStep) + 1;
        gauge->SetValue(std::min(1.0f, steps * TrainingRules::StrengthStep));
        // The camel picks this up in its next physics step. A tap still waiting when the run ends
        // must not raise the flag again.
        if (gauge->value() >= 1.0f && !isComplete) strenghtTrainingComplete = true;
    }
    isInCourtine = false;
}

// ---- rhythm -------------------------------------------------------------------------------------

Routine TrainingInputManager::RandomButtonEnabler() {
    std::vector<Button*> buttons = RhythmButtons();
    GameObject* root = RhythmRoot.Get();
    const int children = root ? root->transform().childCount() : 0;
    Button* lit = nullptr;
    if (children >= 2) {
        // The number is a child index: with five children it lies between 0 and 3. Fewer than two
        // children leave nothing to light.
        RandomButton = Random::Shared().RangeInclusive(0, children - 2);  // the last child is never lit
        if (auto* b = root->transform().GetChild(RandomButton)->gameObject().GetComponent<Button>()) {
            b->interactable = true;
            lit = b;
        }
    }
    // Held as a Ref and looked up again after the wait, since a plain pointer could outlive the
    // button during that second.
    Ref<Button> litRef(lit);
    co_await WaitForSeconds(1);
    if (Button* b = litRef.Get()) b->interactable = false;
    // Update set the flag before starting this coroutine, so the flip clears it and lets the next
    // cycle begin.
    isInCourtine = !isInCourtine;
}

void TrainingInputManager::RhythmOnClick() {
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    // The first press lifts a slow camel straight to 4. The floor rises with it, so a missed light
    // later cannot drop the pace below 4.
    if (camel && std::abs(camel->MovmentSpeed) < 4) {
        camel->MovmentSpeed = 4;
        camel->InitMovmentSpeed = 4;
    }
    ++rhythmCounter;
    // Switches the pressed button off at once, so one light gives one press. The index is checked
    // against the current children before it is used.
    if (GameObject* root = RhythmRoot.Get(); root && RandomButton < root->transform().childCount())
        if (auto* b = root->transform().GetChild(RandomButton)->gameObject().GetComponent<Button>())
            b->interactable = false;
    // Holds back new lights until TrainingClick flips this again four seconds later.
    StopIteration = !StopIteration;
    StartCoroutine(TrainingClick(4));
}

Routine TrainingInputManager::TrainingClick(float temp) {
    isClicking = !isClicking;
    co_await WaitForSeconds(temp);
    isClicking = !isClicking;
    StopIteration = !StopIteration;
    // Opens the gate again. While the press was in effect Update had closed it without starting a
    // light, so nothing else would have reopened it.
    isInCourtine = false;
}

// ---- speed --------------------------------------------------------------------------------------

Routine TrainingInputManager::WhipToggle() {
    GameManager::PlayClick();
    GameObject* bar = whipBar.Get();
    GameObject* needle = Child(bar, "bar");
    // A visible bar means the needle is swinging, so this press stops it; with the bar hidden, the
    // press starts a new swing.
    if (bar && bar->activeSelf()) {
        isWhipped = true;
        float z = 0;
        if (needle) {
            if (auto* anim = needle->GetComponent<Animation>()) anim->Stop();
            // Read after the clip has stopped, so the judged angle is the one the player sees. It
            // is rounded to a thousandth of a degree before the zone is looked up.
            z = std::round(needle->transform().localEulerAngles().z * 1000.0f) / 1000.0f;
        }
        co_await isWhippedStates(z);
        co_return;
    }
    // Each swing starts from the left end of the bar.
    if (needle) needle->transform().SetLocalEulerAngles({0, 0, 87.5f});
    if (Button* b = whipBtn.Get()) b->gameObject().SetActive(false);
    SetActive(bar, true);
    if (needle)
        if (auto* anim = needle->GetComponent<Animation>()) anim->Play("WhipBarAnim");
}

Routine TrainingInputManager::isWhippedStates(float yTemp) {
    // Disabled while the result is shown, so that a second press cannot judge the same stopped
    // needle again.
    if (Button* b = whipOnBtn.Get()) b->interactable = false;
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    const std::int32_t needed = camel ? camel->NumberOfWhips : 0;
    const auto zone = GameplayScript::WhipZoneOf(yTemp);
    const char* zoneName = "Yellow";
    // Once the run is complete the zone still lights up, but the count no longer moves.
    const bool counts = WhipNumber <= needed && !isComplete;
    if (zone == GameplayScript::WhipZone::Green) {
        zoneName = "Green";
        if (counts) {
            ++WhipNumber;
            if (firstGreen_ && camel) {
                // The jockey's whip changes for the one he strikes with.
                firstGreen_ = false;
                if (auto* skins = camel->GetComponent<AssignUserCamelSkins>())
                    if (GameObject* whip = skins->whipObj.Get()) {
                        // Only the renderer is switched off, not the object: the replacement whip
                        // is its first child and would be hidden with it.
                        if (auto* r = whip->GetComponent<MeshRenderer>()) r->enabled = false;
                        if (whip->transform().childCount() > 0)
                            whip->transform().GetChild(0)->gameObject().SetActive(true);
                    }
            }
        }
        // The strike plays for a green stop even when it no longer counts.
        if (camel)
            if (Animator* whip = camel->WhipAnimator.Get()) whip->Play("Whip");
    } else {
        if (zone == GameplayScript::WhipZone::Red) zoneName = "Red";
        // Red and yellow both break the streak: with three whips needed, green, green, yellow
        // leaves 0 and the player needs three more.
        if (counts) WhipNumber = 0;
    }
    GameObject* bar = whipBar.Get();
    GameObject* highlight = Child(bar, zoneName);
    SetActive(highlight, true);
    Ref<GameObject> barRef(bar);
    co_await WaitForSeconds(2);
    if (GameObject* b = barRef.Get()) {
        // Clears the three zone lights without relying on which one was lit, so the next swing
        // starts with none showing.
        for (const char* z : {"Red", "Yellow", "Green"}) SetActive(Child(b, z), false);
        // Hiding the bar is also what makes the next press start a swing instead of stopping one.
        b->SetActive(false);
    }
    if (Button* b = whipOnBtn.Get()) b->interactable = true;
    if (Button* b = whipBtn.Get()) {
        b->gameObject().SetActive(true);
        b->interactable = true;
    }
}

// ---- pause --------------------------------------------------------------------------------------

GameObject* TrainingInputManager::RunningInput() {
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    TrainingManager* manager = camel ? camel->trainingManager.Get() : nullptr;
    // Null as well until the camel and its manager are known; Temp_ResumeClickEvent then has no
    // group to show.
    if (!manager) return nullptr;
    if (manager->isStrengthTraining) return StrengthInput.Get();
    if (manager->isRhythmTraining) return RhythmRoot.Get();
    if (manager->isSpeedTraining) return SpeedRoot.Get();
    return nullptr;
}

void TrainingInputManager::OnPause() {
    // Hides all three groups without asking which is running; resuming brings back only the
    // running one, through RunningInput.
    SetActive(StrengthInput.Get(), false);
    SetActive(RhythmRoot.Get(), false);
    SetActive(SpeedRoot.Get(), false);
    if (Button* b = pauseBtn.Get()) b->gameObject().SetActive(false);
    // Priced from the age read in OnEnable, the same value SkipButtonClicked checks, so the price
    // shown and the price tested agree.
    const std::string gems = std::to_string(TrainingRules::SkipGems(camelAge)) + " Gems";
    const std::string message =
        Localization::IsArabic()
            ? Localization::Format(Localization::GetTranslation("Do You Want to Skip Training for"), {gems})
            : Localization::Format("Do You Want to Skip Training for\n {0}", {gems});
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    TrainingManager* manager = camel ? camel->trainingManager.Get() : nullptr;
    Transform* parent = manager ? &manager->DialogRoot() : nullptr;
    Note* note = ShowDialog({"", ""}, {message, ""},
                            {Note::ButtonType::Resume, Note::ButtonType::Exit, Note::ButtonType::Skip}, parent);
    if (!note) return;
    // The note holds the three subscriptions, one for each button offered.
    note->Keep(note->ResumeClickEvent.Subscribe([this](GameObject&) { Temp_ResumeClickEvent(); }));
    note->Keep(note->ExitClickEvent.Subscribe([this](GameObject&) { ExitButtonClicked(); }));
    note->Keep(note->SkipClickEvent.Subscribe([this](GameObject&) { SkipButtonClicked(); }));
}

void TrainingInputManager::Temp_ResumeClickEvent() {
    SetActive(RunningInput(), true);
    if (Button* b = pauseBtn.Get()) b->gameObject().SetActive(true);
}

void TrainingInputManager::ExitButtonClicked() {
    // No report and no charge: the practice scene goes and the training screen comes back.
    if (CamelTrainingHandler* camel = CamelTrainingHandler_.Get()) camel->OkButtonClicked();
}

void TrainingInputManager::SkipButtonClicked() {
    CamelTrainingHandler* camel = CamelTrainingHandler_.Get();
    // A missing profile counts as no gems.
    const std::int64_t gems = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Gems() : 0;
    if (camel && gems >= TrainingRules::SkipGems(camelAge)) {
        // Nothing is deducted here: the skip travels with the report as its flag, and the run then
        // ends like a completed one.
        camel->strenghtComplete(true);
        return;
    }
    // Too few gems: the skip is dropped and the exercise goes on as if Resume had been chosen.
    Temp_ResumeClickEvent();
}
