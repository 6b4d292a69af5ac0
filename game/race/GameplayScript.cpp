// Sections: the rules · set-up · speed and whips · start taps · race assembly · finish.

#include "game/race/GameplayScript.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Localization.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/CarAIController.h"
#include "game/race/EndGamePositioning.h"
#include "game/race/NetworkView.h"
#include "game/race/RaceAssets.h"
#include "game/race/RaceHooks.h"
#include "game/race/RaceResult.h"
#include "game/race/RaceRoom.h"
#include "game/race/TrackLayout.h"
#include "game/race/UserTimerScript.h"
#include "game/race/fake_count_down_from_server.h"
#include "game/records/UserPrefs.h"

namespace {
// The pointer is null when no race has been set up, so callers test it before use. They fetch it
// afresh on each call and keep no copy in the controller.
CurrentRaceBO* Race() { return UserPrefs::currentRaceInfo.get(); }

// A reference that was never wired, or whose object is gone, is passed over, so callers can switch
// optional scene pieces without testing them first.
void Show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get()) g->SetActive(on);
}
// Switches the parent of the component's object, so whatever else hangs under that parent appears
// and disappears with it. A component at the root of the scene has no parent and nothing changes.
void ShowParent(Component* c, bool on) {
    if (!c) return;
    if (Transform* p = c->transform().parent()) p->gameObject().SetActive(on);
}
// A needle's angle about z in degrees, to a thousandth: finer than any dial shows, and
// coarse enough that a needle set to a border reads as that border.
float NeedleAngle(float z) { return std::round(z * 1000.0f) / 1000.0f; }

// Yields null for a null parent as well as for a path that is not found, so a lookup can be
// chained on an unwired reference and tested once at the end.
GameObject* Child(GameObject* parent, std::string_view path) {
    if (!parent) return nullptr;
    Transform* t = parent->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}
}  // namespace

// ---- the rules ---------------------------------------------------------------------------

GameplayScript::ClickState GameplayScript::ScoreTap(float z) {
    // Angles run from 0 to 360 with upright at both ends, so a band around upright needs two
    // ranges. For example 3 and 357 are Perfect, 20 and 340 are Good, 100 and 300 are Bad.
    if ((z >= 0 && z <= 5) || (z >= 355 && z <= 360)) return ClickState::Perfect;
    if ((z > 5 && z <= 30) || (z > 330 && z < 355)) return ClickState::Good;
    if ((z >= 290 && z < 330) || (z >= 80 && z <= 130)) return ClickState::Bad;
    // Ok is whatever the bands above leave over, such as 60 or 200. Changing a border of another
    // band therefore moves angles into or out of Ok as well.
    return ClickState::Ok;
}

// Sorts the angle at which the whip bar's needle stopped. The shared borders belong to one zone
// each: 20 is already Red and 330 is already Green. So 87.5 gives Red, 350 gives Green and 200
// gives Yellow.
GameplayScript::WhipZone GameplayScript::WhipZoneOf(float y) {
    if (y >= 20 && y <= 180) return WhipZone::Red;
    if ((y >= 0 && y < 20) || (y >= 330 && y <= 360)) return WhipZone::Green;
    // Above 180 and below 330, and anything that is no angle at all: nothing happens.
    return WhipZone::Yellow;
}

const char* GameplayScript::ToString(ClickState s) {
    switch (s) {
        case ClickState::Perfect:
            return "Perfect";
        case ClickState::Good:
            return "Good";
        case ClickState::Ok:
            return "Ok";
        case ClickState::Bad:
            return "Bad";
    }
    // Reached only by a value outside the enum, such as one cast from a bad integer. Having no
    // default case lets the compiler warn when a new state is added without a name.
    return "?";
}

// The base speed is a ceiling: with a base of 10, a current speed of 9 and a gain of 2, the result
// is 10 and not 11. Whipping can win back lost speed but cannot carry the camel past its base.
float GameplayScript::WhippedSpeed(float current, float base, float increasePercent) {
    return std::min(base, current + WhipGain(base, increasePercent));
}

// ---- set-up ------------------------------------------------------------------------------

namespace {
// The race controller of the scene in play (one a race scene).
Ref<GameplayScript>& CurrentRace() {
    // A function-local static is built on first use, so static callers can ask for it before any
    // race scene has existed and simply get an empty reference.
    static Ref<GameplayScript> current;
    return current;
}
}  // namespace

// While a controller exists its own answer counts, which was fixed in Awake. A race that began
// online thus stays online to its end, even if the hook's answer changes after the link is lost.
// Outside a race scene the hook is asked directly.
bool GameplayScript::IsOnlineRace() {
    if (const GameplayScript* g = CurrentRace().Get()) return g->online_;
    return !RaceHooks::IsOfflineMode();
}

void GameplayScript::Awake() {
    online_ = !RaceHooks::IsOfflineMode();
    CurrentRace() = this;
    if (!online_) {
        TotalCamelInGame = 6;
    } else {
        // A private room races its players alone; the others are topped up to six.
        const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
        // Taken once, when the scene wakes. If a player leaves a private room later, this number
        // stays as it was, and StartRelocatingPlayer stops waiting for the missing camel by its
        // time limit. Without room information the private mode also falls back to six.
        TotalCamelInGame = UserPrefs::modeSelected == UserPrefs::Mode::PRIVATE && room ? room->PlayerCount() : 6;
    }
    // Must come before Start, which loads the cars and camels through Resources::LoadPrefab.
    RaceAssets::RegisterPrefabs();
}

void GameplayScript::OnDestroy() {
    // Compared first because another controller may already have entered itself in its own Awake;
    // clearing without the test would wipe out that newer entry.
    if (CurrentRace().Get() == this) CurrentRace() = nullptr;
}

void GameplayScript::Start() {
    // Pieces that live outside the controller's own object are found by name when the
    // scene did not wire them.
    auto find = [](Ref<GameObject>& field, const char* name) {
        // Only an empty field is filled, so a reference wired in the scene wins over an object
        // that happens to have the same name.
        if (!field) field = GameObject::Find(name);
    };
    find(CamelsWaypointManager, "CamelsWaypointManager");
    find(CarsWaypointManager, "CarsWaypointManager");
    find(StartingRaceSpots, "StartingRaceSpots");
    find(StartingCarSpots, "StartingCarSpots");

    if (CommName) {
        // Comms is read by language: entry 0 is the sprite for every language but Arabic, entry 1
        // the Arabic one. If the list is too short the sprite already set stays.
        const std::size_t k = Localization::IsArabic() ? 1 : 0;
        if (k < Comms.size()) CommName->sprite = Comms[k];
    }
    DeductCurrency();
    UserPrefs::isStartedGame = true;

    // Cars come before camels because placing a camel in SelectUserTracks hands it to the car of
    // its lane as the one to follow, and the player's camel is likewise handed to the camera car.
    // In the other order those references would still be empty.
    LoadAICars();
    LoadCamels();

    currentStartState = 0;
    RaceEndRank.clear();
    isWhipped = true;
    StartingStates.clear();

    // The handlers capture this controller, and their subscriptions are kept in bindings_ so that
    // they belong to it. Each button is optional; a scene without one just lacks that control.
    bindings_.clear();
    if (tapToStartBtn) bindings_.push_back(tapToStartBtn->onClick.Subscribe([this] { OnTapToStart(); }));
    if (tapforStartingRaceBtn)
        bindings_.push_back(tapforStartingRaceBtn->onClick.Subscribe([this] { TurnNextTapOn(); }));
    if (whipBtn) bindings_.push_back(whipBtn->onClick.Subscribe([this] { OnWhipPressed(); }));
    if (whipOnBtn) bindings_.push_back(whipOnBtn->onClick.Subscribe([this] { StartCoroutine(WhipToggle()); }));
    if (CameraSwitch) bindings_.push_back(CameraSwitch->onClick.Subscribe([this] { OnCameraSwitch(); }));
    if (PauseBtn) bindings_.push_back(PauseBtn->onClick.Subscribe([this] { OnPause(); }));
    if (Counter && Race()) Counter->text = std::to_string(Race()->numberOfStaminaSteps);

    // Gates wired in the scene are used as they are; the search by tag is only for an empty list.
    // TapFinished later switches on the animators under each entry.
    if (mainGate.empty())
        for (GameObject* g : GameObject::FindGameObjectsWithTag("GateParent")) mainGate.emplace_back(g);

    // Only the finish line of this race's length counts; the others stay hidden.
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
    // Each finish line gets its link to this controller before it is shown or hidden. Children
    // without an EndGamePositioning are left as they are, so other objects under the same parent
    // keep their state.
    for (GameObject* end : GameObject::FindGameObjectsWithTag("RaceEndTrigger")) {
        Transform& t = end->transform();
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject& line = t.GetChild(i)->gameObject();
            auto* egp = line.GetComponent<EndGamePositioning>();
            if (!egp) continue;
            egp->GPS = this;
            line.SetActive(line.name == layout.finishLine);
        }
    }
}

// ---- speed and whips ---------------------------------------------------------------------

void GameplayScript::Update() {
    // Does two separate jobs: before an online race it decides when the loading screen goes, and
    // during a race it wears the player's speed down a little each frame.
    CurrentRaceBO* race = Race();
    if (online_ && !connectionLost_ && race && !race->isRaceStarted && loadingScreen && loadingScreen->activeSelf()) {
        // Everyone's camels stand in their lanes: the field is shown.
        const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
        // Compares the clients that reported ready with the players now in the room. With three
        // players and two reports the screen stays; it goes with the third report, or when the
        // room's count drops to two.
        if (room && room->PlayerCount() <= readyPlayerCount) Show(loadingScreen, false);
    }
    // The test for a base speed above zero guards the division below. Written as a negated
    // comparison it also turns away a value that is not a number.
    if (!race || !race->isRaceStarted || !(race->defaultCamelSpeed > 0.0f)) return;
    const float r = race->currentSpeed / race->defaultCamelSpeed;
    // Below a third of the base speed the camel no longer tires.
    if (r * 100.0f <= 33.3f) return;
    // Scaled by the frame time, so the loss per second is the same at any frame rate. The gauge
    // below uses the ratio worked out before this loss and so trails by one frame.
    race->currentSpeed -= Time::deltaTime * race->decreaseInSpeedRate;
    if (speed) speed->SetFillAmount(r);
    if (camel) camel->ChangeSpeed();
}

// Takes one step if there is one and redraws the gauge and the counter. With 4 of 10 steps left it
// goes to 3 and the gauge to 0.3. At zero nothing is taken, so the count cannot turn negative, but
// the counter text is still written.
void GameplayScript::DecreaseStamina() {
    CurrentRaceBO* race = Race();
    if (!race) return;
    if (race->numberOfStaminaStepsLeft > 0) {
        --race->numberOfStaminaStepsLeft;
        if (stamina && race->numberOfStaminaSteps > 0)
            stamina->SetFillAmount(static_cast<float>(race->numberOfStaminaStepsLeft) /
                                   static_cast<float>(race->numberOfStaminaSteps));
    }
    if (Counter) Counter->text = std::to_string(race->numberOfStaminaStepsLeft);
}

// Handles one press of the whip button. The button is locked first and its release is scheduled
// before stamina is looked at, so it comes back after 2.5 seconds even when the press had no
// stamina to spend.
void GameplayScript::OnWhipPressed() {
    CurrentRaceBO* race = Race();
    if (whipBtn) whipBtn->interactable = false;
    Show(ligtning, true);
    Invoke(&GameplayScript::turnLightOff, 2.5f);
    Invoke(&GameplayScript::turnWhipOn, 2.5f);
    Invoke(&GameplayScript::turnStickOn, 1.5f);
    // Without stamina the camel is still whipped through JustWhip but gains no speed here. The
    // test runs before a step is taken, so the last remaining step still buys a full increase.
    if (!race || race->numberOfStaminaStepsLeft <= 0) {
        if (camel) camel->JustWhip();
        return;
    }
    DecreaseStamina();
    if (camel) camel->IncreaseSpeed();
}

void GameplayScript::turnLightOff() { Show(ligtning, false); }
void GameplayScript::turnWhipOn() {
    if (whipBtn) whipBtn->interactable = true;
}
// Runs 1.5 seconds after a press, but only the first press of the race swaps the whip model this
// way; isWhipedOnce turns the later calls away.
void GameplayScript::turnStickOn() {
    if (isWhipedOnce) return;
    isWhipedOnce = true;
    if (camel) camel->SwapWhipModel();
}

void GameplayScript::ShowWhipButton(bool interactable) {
    if (!whipBtn) return;
    whipBtn->gameObject().SetActive(true);
    whipBtn->interactable = interactable;
}

// One button both opens and stops the whip bar, and whether the bar is active tells which is
// meant. The first press sets the needle moving, the second freezes it and hands its angle to
// isWhippedStates for scoring.
Routine GameplayScript::WhipToggle() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    GameObject* bar = Child(whipBar.Get(), "bar");
    if (whipBar && whipBar->activeSelf()) {
        isWhipped = true;
        float z = 0;
        if (bar) {
            // The animation is stopped before the angle is read, so the needle the player sees
            // standing still is the one that is scored.
            if (auto* anim = bar->GetComponent<Animation>()) anim->Stop();
            z = NeedleAngle(bar->transform().localEulerAngles().z);
        }
        // Awaited and not merely started, so this routine ends only after the result has been
        // shown and the bar is hidden again.
        co_await isWhippedStates(z);
        co_return;
    }
    CurrentRaceBO* race = Race();
    // Only opening the bar needs stamina. A bar that is already open was handled above, so it can
    // always be stopped and closed.
    if (!race || race->numberOfStaminaStepsLeft <= 0 || !whipBar) co_return;
    // Puts the needle back to a fixed start, away from where the last try left it. An angle of
    // 87.5 lies in the Red zone, so stopping the bar at once wastes a step.
    if (bar) bar->transform().SetLocalEulerAngles({0, 0, 87.5f});
    if (whipBtn) whipBtn->gameObject().SetActive(false);
    whipBar->SetActive(true);
    if (bar)
        if (auto* anim = bar->GetComponent<Animation>()) anim->Play("WhipBarAnim");
    if (race->numberOfStaminaStepsLeft == 8 && camel) camel->SwapWhipModel();
}

// Applies the result of a stopped whip bar, shows the zone for two seconds and then restores the
// buttons. Red and Green both cost a step of stamina, only Green adds speed, and Yellow costs and
// gives nothing.
Routine GameplayScript::isWhippedStates(float yTemp) {
    // Locked for as long as the result is on show. The bar is still active during that time, so
    // another press would be taken as a second stop and scored again.
    if (whipOnBtn) whipOnBtn->interactable = false;
    const WhipZone zone = WhipZoneOf(yTemp);
    const char* zoneName = "Yellow";
    switch (zone) {
        case WhipZone::Red:
            zoneName = "Red";
            DecreaseStamina();  // spent for nothing
            break;
        case WhipZone::Green:
            zoneName = "Green";
            DecreaseStamina();
            if (camel) camel->IncreaseSpeed();
            break;
        case WhipZone::Yellow:
            break;
    }
    // The zone's name doubles as the name of a child object under the whip bar. The strings here
    // and in the loop below must match the scene, or the highlight is silently left out.
    if (GameObject* highlight = Child(whipBar.Get(), zoneName)) highlight->SetActive(true);
    co_await WaitForSeconds(2);
    for (const char* name : {"Red", "Yellow", "Green"})
        if (GameObject* h = Child(whipBar.Get(), name)) h->SetActive(false);
    Show(whipBar, false);
    if (whipOnBtn) whipOnBtn->interactable = true;
    // Brings back the whip button that WhipToggle hid when it opened the bar.
    ShowWhipButton(true);
}

// ---- start taps --------------------------------------------------------------------------

GameObject* GameplayScript::Needle(int dial) const {
    // The list is filled by the scene and may hold fewer dials than the three taps expect, so an
    // index past its end gives null and not a bad read.
    if (dial < 0 || dial >= static_cast<int>(tapObjects.size())) return nullptr;
    return Child(tapObjects[dial].Get(), "Move");
}

// Opens the tapping phase: the first button gives way to the one for the dials, and the dial for
// the current tap is shown. The scoring itself happens in TurnNextTapOn.
void GameplayScript::OnTapToStart() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    if (tapToStartBtn) tapToStartBtn->gameObject().SetActive(false);
    ShowParent(tapforStartingRaceBtn.Get(), true);
    if (currentStartState < static_cast<int>(tapObjects.size())) Show(tapObjects[currentStartState], true);
}

void GameplayScript::TurnNextTapOn() {
    // A fourth press can still come in during the half second before TapFinished hides the button.
    // Without this return it would apply the penalty again and start the race twice.
    if (currentStartState >= 3) return;
    float z = 0;
    if (GameObject* needle = Needle(currentStartState)) {
        if (auto* anim = needle->GetComponent<Animation>()) anim->Stop();
        z = NeedleAngle(needle->transform().eulerAngles().z);
    } else {
        spdlog::error("GameplayScript: start dial {} has no needle \"Move\"; the tap counts as upright",
                      currentStartState + 1);
    }
    // A dial without a needle leaves z at 0, which scores Perfect, so a fault in the scene costs
    // the player nothing.
    StartingStates.push_back(ScoreTap(z));
    ++currentStartState;
    if (currentStartState < 3) {
        if (currentStartState < static_cast<int>(tapObjects.size())) Show(tapObjects[currentStartState], true);
        return;
    }
    // Every tap short of Perfect costs the same half unit, be it Good, Ok or Bad. From a base of
    // 10, the taps Perfect, Good and Bad leave 9. This lowers defaultCamelSpeed itself, which is
    // also the ceiling for whipping and the base of the speed gauge.
    if (CurrentRaceBO* race = Race())
        for (ClickState s : StartingStates)
            if (s != ClickState::Perfect) race->defaultCamelSpeed -= 0.5f;
    StartCoroutine(TapFinished());
}

// Opens the gates, swaps the tap controls for the racing ones and sets the camels off. The base
// speed is read after the wait, when the penalty from TurnNextTapOn has already been taken off.
Routine GameplayScript::TapFinished() {
    RaceHooks::Play(RaceHooks::Sound::GameStart);
    co_await WaitForSeconds(0.5f);
    // The search includes inactive children, so gate parts that are hidden at this point get their
    // animators switched on too.
    for (const Ref<GameObject>& gate : mainGate)
        if (GameObject* g = gate.Get())
            for (Animator* a : g->GetComponentsInChildren<Animator>(true)) a->SetEnabled(true);
    ShowParent(tapforStartingRaceBtn.Get(), false);
    if (whipBtn) whipBtn->gameObject().SetActive(true);
    ShowParent(stamina.Get(), true);
    ShowParent(speed.Get(), true);

    CurrentRaceBO* race = Race();
    const float b = race ? race->defaultCamelSpeed : 0.0f;
    const float spread = race ? race->uncertainityInAIStartSpeed : 0.0f;
    // Drawn after the tap penalty, so a poor start slows the whole field.
    auto draw = [&] { return Random::Shared().Range(b - spread, b); };
    if (!online_) {
        if (camel) camel->StartRace();
        for (const Ref<AIController>& ai : aiCamel)
            if (ai) ai->StartRace(draw());
    } else {
        // Online the camels are made by CreateNetworkObject and include those of other players, so
        // the scene is searched for them. The offline lists would miss the remote ones.
        for (CamelController* c : FindObjectsOfType<CamelController>()) c->StartRace();
        for (AIController* ai : FindObjectsOfType<AIController>()) ai->StartRace(draw());
    }
}

// ---- race assembly -----------------------------------------------------------------------

void GameplayScript::OnCameraSwitch() {
    CamelController* player = camel.Get();
    if (!player) return;
    auto show = [&](int k, bool on) {
        if (k < 0 || k >= static_cast<int>(player->playerCam.size())) return;
        if (GameObject* c = player->playerCam[static_cast<std::size_t>(k)].Get()) c->SetActive(on);
    };
    // Steps through three cameras, 0, 1, 2 and back to 0. Going from 0 to 1 shows camera 1 and
    // then hides camera 0; from 2 the index wraps, so camera 2 is hidden and camera 0 shown.
    i += 1;
    if (i > 2) {
        i = 0;
        show(2, false);
        show(0, true);
    } else {
        show(i, true);
        show(i - 1, false);
    }
}

void GameplayScript::LoadAICars() {
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
    auto under = [&](const Ref<GameObject>& root, const std::string& path) -> Transform* {
        return root && layout.valid ? root->transform().Find(path) : nullptr;
    };
    aiCar.clear();
    // The range includes both ends: number 0 is the camera car and numbers 1 up to the camel count
    // are the cars of the lanes. Six camels therefore mean seven cars.
    for (int k = 0; k <= TotalCamelInGame; ++k) {
        GameObject* prefab = Resources::LoadPrefab(k == 0 ? "Cars/CameraCar" : "Cars/Prado");
        if (!prefab) continue;
        Transform* spot = under(StartingCarSpots, k == 0 ? layout.cameraCarSpot : layout.Spot(k));
        GameObject* car = Object::Instantiate(prefab, spot);
        Transform& t = car->transform();
        // The car was made as a child of its spot, so clearing the local pose sets it exactly on
        // the spot. This is done before the agent is enabled, so the agent starts from there.
        t.SetLocalPosition(Vector3::zero());
        t.SetLocalRotation(Quaternion::identity());
        t.SetLocalScale(Vector3::one());
        auto* ctl = car->GetComponent<CarAIController>();
        if (auto* agent = car->GetComponent<NavMeshAgent>()) agent->SetEnabled(true);
        if (!ctl) continue;
        ctl->SetEnabled(true);
        // The path is assigned before CallStart, so the controller has its route when it is told
        // to begin.
        ctl->CarPath = under(CarsWaypointManager, k == 0 ? layout.cameraCarPath : layout.Path(k));
        ctl->CallStart();
        if (k == 0)
            cameraAIController = ctl;
        else
            aiCar.emplace_back(ctl);
    }
}

// Offline, the player takes lane 1 and computer camels the rest, and the field is complete at
// once, so the loading screen goes here. Online, the screen stays until Update finds every player
// ready.
void GameplayScript::LoadCamels() {
    aiCamel.clear();
    if (online_) {
        LoadCamelsOnline();
        return;
    }
    for (int n = 1; n <= TotalCamelInGame; ++n) {
        if (n == 1)
            SpawnPlayer(n);
        else
            SpawnBots(n);
    }
    Show(loadingScreen, false);
}

void GameplayScript::SpawnPlayer(int n) {
    GameObject* prefab = Resources::LoadPrefab("Camels/Camel-User");
    if (!prefab) return;
    GameObject* go = Object::Instantiate(prefab);
    camel = go->GetComponent<CamelController>();
    if (GameObject* arrow = Child(go, "Arrow")) arrow->SetActive(true);
    if (camel) {
        camel->cam = MultiPurposeCamera;
        camel->MenuPanel = CFPanel;
    }
    if (MultiPurposeCamera)
        if (auto* orbit = MultiPurposeCamera->GetComponent<OrbitCamera>()) orbit->target = &go->transform();
    // Lane, waypoints and activation come last, after the camera and the panel have been handed to
    // the camel.
    SelectUserTracks(*go, n);
    if (cameraAIController) cameraAIController->FollowingPlayer = &go->transform();
}

void GameplayScript::SpawnBots(int n) {
    GameObject* prefab = Resources::LoadPrefab("Camels/Camel-AI");
    if (!prefab) return;
    GameObject* go = Object::Instantiate(prefab);
    if (auto* ai = go->GetComponent<AIController>()) aiCamel.emplace_back(ai);
    SelectUserTracks(*go, n);
}

// Gives a camel its waypoints and its start spot for lane n, activates it and tells the car of
// that lane to follow it. Offline and online camels both pass through here. A missing path or spot
// is logged and the camel is activated all the same.
void GameplayScript::SelectUserTracks(GameObject& obj, int n) {
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
    if (layout.valid && CamelsWaypointManager) {
        if (Transform* path = CamelsWaypointManager->transform().Find(layout.Path(n))) {
            std::vector<Ref<Transform>> pts;
            // The search returns the path object itself along with its children, and the name test
            // drops it. A waypoint that bore the same name as its path would be dropped too.
            for (Transform* t : path->gameObject().GetComponentsInChildren<Transform>(true))
                if (t->gameObject().name != path->gameObject().name) pts.emplace_back(t);
            if (auto* c = obj.GetComponent<CamelController>()) c->points = pts;
            if (auto* ai = obj.GetComponent<AIController>()) ai->points = pts;
        } else {
            spdlog::error("GameplayScript: the scene has no camel path '{}'", layout.Path(n));
        }
    }
    if (layout.valid && StartingRaceSpots) {
        if (Transform* spot = StartingRaceSpots->transform().Find(layout.Spot(n))) {
            // The camel becomes a child of the spot and its local position is cleared, so it
            // stands exactly there whatever pose it was created with.
            obj.transform().SetParent(spot, false);
            obj.transform().SetLocalPosition(Vector3::zero());
            obj.transform().SetLocalEulerAngles(layout.startEuler);
        } else {
            spdlog::error("GameplayScript: the scene has no start spot '{}'", layout.Spot(n));
        }
    }
    obj.SetActive(true);
    if (n >= 1 && n <= static_cast<int>(aiCar.size()) && aiCar[n - 1]) aiCar[n - 1]->FollowingPlayer = &obj.transform();
}

// ---- online race -------------------------------------------------------------------------

void GameplayScript::LoadCamelsOnline() {
    // An online race is not opened by the player's own tap, so the button that begins the tapping
    // phase is taken away.
    if (tapToStartBtn) tapToStartBtn->gameObject().SetActive(false);
    realtime::RoomClient& net = realtime::Network();
    room_.clear();
    readySenders_.clear();
    botLanes_.clear();
    readyPlayerCount = 0;
    // Listening starts before the replay below, so nothing the room says can fall between the two.
    // An object met both ways is made only once, since CreateNetworkObject turns away a view id it
    // already knows.
    room_.push_back(net.OnInstantiate.Subscribe([this](const realtime::NetObject& o) { CreateNetworkObject(o); }));
    room_.push_back(net.OnDestroy.Subscribe([](std::uint32_t viewId) {
        if (NetworkView* v = NetworkView::Find(viewId)) Object::Destroy(&v->gameObject());
    }));
    room_.push_back(RaceRoom::OnRaceCall().Subscribe([this](const realtime::CallInfo& c) { OnRaceCall(c); }));
    room_.push_back(net.OnDisconnected.Subscribe([this](realtime::DisconnectCause cause) {
        // Leaving the race (pause, NEXT) disconnects on purpose; anything else is a lost link.
        if (cause != realtime::DisconnectCause::DisconnectByClient) OnConnectionLost();
    }));
    // What the room said while this scene was loading.
    for (const auto& [id, object] : net.Objects()) CreateNetworkObject(object);
    // The replay walks its own copy of the list, so a call that comes in while an earlier one is
    // being handled cannot disturb the loop.
    const std::vector<realtime::CallInfo> earlier = RaceRoom::Backlog();
    for (const realtime::CallInfo& c : earlier) OnRaceCall(c);

    const std::vector<const realtime::Player*> players = net.PlayerList();  // by actor number
    int index = 0;
    // The place in the ordered list decides the lane, so clients with the same list agree without
    // asking each other. With actors 3, 5 and 9, actor 5 gets index 1 and so lane 2.
    for (std::size_t k = 0; k < players.size(); ++k)
        if (players[k]->isLocal) index = static_cast<int>(k);
    SpawnPlayerRPC(index);
    // The room's voice, for as long as this scene lives.
    if (GameObject* voice = Resources::LoadPrefab("VoiceIntegration")) Object::Instantiate(voice);
    // Only the master fills the empty lanes, otherwise each client would add its own computer
    // camels. With two players it calls for lanes 3 to 6; a private room gets none.
    if (net.IsMasterClient() && UserPrefs::modeSelected != UserPrefs::Mode::PRIVATE)
        for (int lane = static_cast<int>(players.size()) + 1; lane <= 6; ++lane)
            net.Call("SpawnBotsRPC", realtime::Value::array({lane}), realtime::Target::All, true);
    StartCoroutine(StartRelocatingPlayer());
}

namespace {
// Where a lane's camel is made: one unit above its start spot, turned as the spot is.
void LanePose(const Ref<GameObject>& spots, int lane, realtime::Vec3& p, realtime::Quat& q) {
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
    Transform* spot = spots && layout.valid ? spots->transform().Find(layout.Spot(lane)) : nullptr;
    // With no such spot the pose falls back to the origin, still raised by one. SelectUserTracks
    // later sets the camel on its spot whenever it finds one.
    const Vector3 at = spot ? spot->position() : Vector3::zero();
    const Quaternion r = spot ? spot->rotation() : Quaternion::identity();
    p = {at.x, at.y + 1.0f, at.z};
    q = {r.x, r.y, r.z, r.w};
}
}  // namespace

// The index counts from 0 and lanes from 1. The lane travels with the object as data, which is how
// CreateNetworkObject on each client knows where to put the camel. A view id of 0 means the
// request was refused.
void GameplayScript::SpawnPlayerRPC(int index) {
    realtime::Vec3 p;
    realtime::Quat q;
    LanePose(StartingRaceSpots, index + 1, p, q);
    myViewId_ =
        realtime::Network().Instantiate("Camels/Camel-User-Multiplayer", p, q, realtime::Value{{"lane", index + 1}});
    if (!myViewId_) spdlog::error("GameplayScript: the room service refused the player's camel");
}

void GameplayScript::SpawnBotsRPC(int i) {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room || !net.IsMasterClient() || i < 1 || i > 6) return;
    // A lane is filled once. The same call can come again, for instance through the replay of
    // earlier calls, and would otherwise put a second camel in the lane.
    if (std::find(botLanes_.begin(), botLanes_.end(), i) != botLanes_.end()) return;
    botLanes_.push_back(i);
    // Turns the lane into a place in the prepared list of computer camels, which starts at the
    // first lane after the players. With two players, lane 3 gives 0 and lane 6 gives 3. Beyond
    // the end of the list the camel gets a plain name and default looks.
    const int k = i - (room->PlayerCount() + 1);
    PlayerPropertiesHandler* bot = k >= 0 && k < static_cast<int>(UserPrefs::bots.size())
                                       ? &UserPrefs::bots[static_cast<std::size_t>(k)]
                                       : nullptr;
    realtime::Vec3 p;
    realtime::Quat q;
    LanePose(StartingRaceSpots, i, p, q);
    const std::string name = bot && !bot->Name.empty() ? bot->Name : "AI " + std::to_string(i);
    const std::uint32_t viewId =
        net.Instantiate("Camels/Camel-Bot", p, q, realtime::Value{{"lane", i}, {"name", name}});
    if (!viewId) return;
    if (bot) bot->ViewId = static_cast<std::int32_t>(viewId);
    // How the computer camel looks, for every client and for those who come later.
    nlohmann::ordered_json look;
    look["ViewID"] = viewId;
    look["CamelId"] = bot ? bot->CamelId : 0;
    look["ReinsId"] = bot ? bot->ReinsId : 0;
    look["SaddleId"] = bot ? bot->SaddleId : 0;
    look["JockeyId"] = bot ? bot->JockeyId : 0;
    look["Number"] = bot && bot->Number > 0 ? bot->Number : Random::Shared().RangeInclusive(1, 99);
    look["UserId"] = "BOT";
    // Its logo, drawn here once so that every client shows the same.
    look["ShapeId"] = Random::Looks().RangeInclusive(0, PlayerProfileBO::LogoShapes - 2);
    look["ColorId"] = Random::Looks().RangeInclusive(1, PlayerProfileBO::LogoColors - 1);
    net.Call("AssignTexturesViaNetwork", realtime::Value::array({look.dump()}), realtime::Target::All, true, true,
             viewId);
}

// Builds the local camel for an object the room announced, whoever owns it. The prefab name and
// the lane come from the network, so both are checked before anything is loaded.
void GameplayScript::CreateNetworkObject(const realtime::NetObject& o) {
    if (!o.viewId || NetworkView::Find(o.viewId)) return;
    const bool player = o.prefab == "Camels/Camel-User-Multiplayer";
    if (!player && o.prefab != "Camels/Camel-Bot") {
        spdlog::warn("GameplayScript: the room made a '{}', which is no camel; ignored", o.prefab);
        return;
    }
    const realtime::Value* laneValue = o.data.is_object() && o.data.contains("lane") ? &o.data["lane"] : nullptr;
    const int lane = laneValue && laneValue->is_number_integer() ? laneValue->get<int>() : 0;
    if (lane < 1 || lane > 6) {
        spdlog::warn("GameplayScript: a camel of the room without a lane of 1 to 6; ignored");
        return;
    }
    GameObject* prefab = Resources::LoadPrefab(o.prefab);
    if (!prefab) return;
    GameObject* go = Object::Instantiate(prefab);
    NetworkView* view = go->GetComponent<NetworkView>();
    if (!view) view = go->AddComponent<NetworkView>();
    // The view carries the room's id for this camel, by which later calls, the removal handler and
    // the duplicate test above find it again.
    view->viewID = o.viewId;
    view->ownerActorNr = o.owner;
    view->isMine = o.isMine;
    realtime::RoomClient& net = realtime::Network();
    if (player) {
        std::string nick;
        if (const realtime::RoomInfo* room = net.CurrentRoom()) {
            auto it = room->players.find(o.owner);
            if (it != room->players.end()) nick = it->second.nickName;
        }
        go->name = nick.empty() ? "Player " + std::to_string(o.owner) : nick;
        auto* c = go->GetComponent<CamelController>();
        if (c) c->isMine = o.isMine;
        // Only this client's own camel gets the arrow, the camera and the panel, and becomes the
        // one the whip controls act on. Remote players' camels keep none of these.
        if (o.isMine && c) {
            camel = c;
            if (GameObject* arrow = Child(go, "Arrow")) arrow->SetActive(true);
            c->cam = MultiPurposeCamera;
            c->MenuPanel = CFPanel;
            if (MultiPurposeCamera)
                if (auto* orbit = MultiPurposeCamera->GetComponent<OrbitCamera>()) orbit->target = &go->transform();
        }
    } else {
        // A lane was found above, so the data is known to be an object by now. The name is still
        // checked for type and length, and an empty one or one over 64 characters is replaced by a
        // name made from the lane.
        const realtime::Value* n = o.data.contains("name") ? &o.data["name"] : nullptr;
        std::string name = n && n->is_string() ? n->get<std::string>() : std::string();
        if (name.empty() || name.size() > 64) name = "AI " + std::to_string(lane);
        go->name = name;
        // Just the client that owns the computer camels lists them in aiCamel; for the others they
        // are remote objects.
        if (o.isMine)
            if (auto* ai = go->GetComponent<AIController>()) aiCamel.emplace_back(ai);
    }
    SelectUserTracks(*go, lane);
    spdlog::debug("GameplayScript: {} '{}' in lane {} (view {}, {})", player ? "player camel" : "computer camel",
                  go->name, lane, o.viewId, o.isMine ? "ours" : "remote");
    if (player && o.isMine && cameraAIController) cameraAIController->FollowingPlayer = &go->transform();
}

// Players' camels carry a CamelController and computer camels an AIController, so the sum is the
// whole field.
int GameplayScript::CamelsInScene() {
    return static_cast<int>(FindObjectsOfType<CamelController>().size() + FindObjectsOfType<AIController>().size());
}

CamelController* GameplayScript::CurrentPlayer() { return camel.Get(); }

std::vector<CamelController*> GameplayScript::ReturnAllPlayers() { return FindObjectsOfType<CamelController>(); }

Routine GameplayScript::StartRelocatingPlayer() {
    // A player who left while the scene loaded never brings a camel: the field starts
    // without it after a while.
    const double giveUp = Time::unscaledTimeAsDouble + 20.0;
    co_await WaitUntil(
        [this, giveUp] { return CamelsInScene() >= TotalCamelInGame || Time::unscaledTimeAsDouble > giveUp; });
    spdlog::debug("GameplayScript: {} of {} camels in their lanes; ready", CamelsInScene(), TotalCamelInGame);
    // Sent through the server and counted on arrival, this client's own report included. Update
    // compares that count with the number of players in the room.
    realtime::Network().Call("isReadyPlayer", realtime::Value::array(), realtime::Target::AllViaServer, true);
}

void GameplayScript::isReadyPlayer(int sender) {
    // Each client says it once; a repeat counts once.
    if (std::find(readySenders_.begin(), readySenders_.end(), sender) != readySenders_.end()) return;
    // The list of senders is the real record and the count is derived from it, so the two cannot
    // drift apart.
    readySenders_.push_back(sender);
    readyPlayerCount = static_cast<int>(readySenders_.size());
}

void GameplayScript::OnRaceCall(const realtime::CallInfo& c) {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    // Without a room there is no master to compare with, so this is false and a CountDown call is
    // ignored.
    const bool fromMaster = room && c.sender == room->masterClientId;
    const realtime::Value* arg = c.args.is_array() && !c.args.empty() ? &c.args[0] : nullptr;
    spdlog::debug("GameplayScript: race call '{}' from actor {}", c.name, c.sender);
    if (c.name == "SpawnBotsRPC") {
        // The master's own call: only it spawns computer camels.
        if (c.sender == net.LocalActorNr() && arg && arg->is_number_integer()) SpawnBotsRPC(arg->get<int>());
    } else if (c.name == "isReadyPlayer") {
        // The sender's number comes from the call itself and not from its arguments, so a client
        // can report ready only for itself.
        isReadyPlayer(c.sender);
    } else if (c.name == "CountDown") {
        if (fromMaster && countDown) countDown->CountDown();
    } else if (c.name == "StartRace") {
        if (countDown) countDown->StartRace();
    } else if (c.name == "UpdateRaceEnd") {
        // The length is read through a reference, so an overlong text is turned away before it is
        // copied. Anything over 160 characters or not a text never reaches the ranking.
        if (arg && arg->is_string() && arg->get_ref<const std::string&>().size() <= 160)
            UpdateRaceEnd(arg->get<std::string>());
    }
}

void GameplayScript::OnConnectionLost() {
    // The link is reported lost once per race, so no second dialog can open. The flag also keeps
    // Update from touching the loading screen afterwards.
    if (connectionLost_) return;
    connectionLost_ = true;
    // Once the room has agreed on this player's place and it is paid, the result stands;
    // the finishers still to come are simply not heard of.
    if (const RaceResult* result = FindObjectOfType<RaceResult>(true); result && result->onlinePaid()) {
        spdlog::warn("GameplayScript: the room link was lost after this player's place was paid; the result stands");
        return;
    }
    // Otherwise no one can tell this player's place any more: the race stays online (no
    // offline table, no offline prize), pays nothing, and says so.
    spdlog::warn("GameplayScript: the room link was lost during the online race; it cannot be finished");
    Show(loadingScreen, false);
    Transform* parent = CFPanel ? CFPanel->transform().parent() : nullptr;
    if (!parent) parent = &transform();
    if (!RaceHooks::connectionLostDialog) {
        // With no dialog to show, the race is left for the menu at once, as if the player had
        // confirmed.
        Temp_YesClickEvent();
        return;
    }
    // The dialog may be answered after this controller is gone. The callback therefore holds a Ref
    // and looks it up again, where a bare pointer could be left dangling.
    Ref<GameplayScript> self(this);
    RaceHooks::connectionLostDialog(*parent, [self] {
        if (GameplayScript* g = self.Get()) g->Temp_YesClickEvent();
    });
}

// Exactly one client speaks for each finisher: the master for a computer camel, the owner for a
// player's. Nothing is added to the local ranking here; the entry appears when the server sends
// the call back and OnRaceCall passes it to UpdateRaceEnd.
void GameplayScript::ReportOnlineFinish(GameObject& finisher, bool ai) {
    NetworkView* view = finisher.GetComponent<NetworkView>();
    if (!view) {
        RaceEndRank.push_back((ai ? "AI-" : "Player-") + UserTimerScript::GetTimer());
        return;
    }
    realtime::RoomClient& net = realtime::Network();
    if (ai ? !net.IsMasterClient() : !view->isMine) return;
    // The entry reads name, time, view id, joined by dashes. The view id keeps two finishers apart
    // even when they share a name and a time.
    const std::string entry = finisher.name + "-" + UserTimerScript::GetTimer() + "-" + std::to_string(view->viewID);
    // Through the server, the sender's own report too: every client then lists the
    // finishers in the one order the server saw them, even two that cross the line in the
    // same moment on different screens.
    net.Call("UpdateRaceEnd", realtime::Value::array({entry}), realtime::Target::AllViaServer, true);
}

// ---- costs, pause, leaving ---------------------------------------------------------------

void GameplayScript::DeductCurrency() {
    CurrentRaceBO* race = Race();
    // Practice is free, and so is a scene played without race data. The charge itself is left to
    // the hook.
    if (!race || race->isPractice) return;
    if (RaceHooks::raceCostsDue) RaceHooks::raceCostsDue(*this);
}

// Puts up the dialog only; the race is left when the player confirms it. As with the lost link,
// the callback holds a Ref in case the scene has gone by then.
void GameplayScript::OnPause() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    Transform* parent = CFPanel ? CFPanel->transform().parent() : nullptr;
    if (!parent) parent = &transform();
    if (!RaceHooks::pauseDialog) {
        spdlog::warn("GameplayScript: no dialog service; the race cannot pause");
        return;
    }
    Ref<GameplayScript> self(this);
    RaceHooks::pauseDialog(*parent, [self] {
        if (GameplayScript* g = self.Get()) g->Temp_YesClickEvent();
    });
}

// The one way out to the menu, shared by the pause dialog and a lost connection. The room is left
// before the scene changes, and the time scale is put back to 1 because it is global and would
// carry over into the menu.
void GameplayScript::Temp_YesClickEvent() {
    if (RaceHooks::leaveRoom) RaceHooks::leaveRoom();
    RaceHooks::Play(RaceHooks::Sound::Silence);
    Time::timeScale = 1.0f;
    SceneManager::LoadScene(MenuSceneIndex);
}

// ---- finish ------------------------------------------------------------------------------

void GameplayScript::UpdateRaceEnd(const std::string& viewID) {
    // The whole entry is compared, not just a view id as the parameter's name suggests. A replayed
    // call is dropped, while the same camel with another time would count as a new entry.
    if (std::find(RaceEndRank.begin(), RaceEndRank.end(), viewID) == RaceEndRank.end()) RaceEndRank.push_back(viewID);
}

void GameplayScript::Reflect(TypeBuilder<GameplayScript>& t) {
    // These names match what ToString returns. The enum is described before the fields because
    // StartingStates below holds values of it.
    DefineEnum<ClickState>({{"Perfect", ClickState::Perfect},
                            {"Good", ClickState::Good},
                            {"Ok", ClickState::Ok},
                            {"Bad", ClickState::Bad}});
    // The strings are the names by which the fields are known outside the code, so they are kept
    // exactly as spelt. Inner state such as online_ or connectionLost_ is not listed and is set
    // only by the code.
    t.Field("whipBar", &GameplayScript::whipBar)
        .Field("whipBtn", &GameplayScript::whipBtn)
        .Field("whipOnBtn", &GameplayScript::whipOnBtn)
        .Field("ligtning", &GameplayScript::ligtning)
        .Field("stamina", &GameplayScript::stamina)
        .Field("speed", &GameplayScript::speed)
        .Field("Counter", &GameplayScript::Counter)
        .Field("camel", &GameplayScript::camel)
        .Field("isWhipped", &GameplayScript::isWhipped)
        .Field("isWhipedOnce", &GameplayScript::isWhipedOnce)
        .Field("tapToStartBtn", &GameplayScript::tapToStartBtn)
        .Field("tapforStartingRaceBtn", &GameplayScript::tapforStartingRaceBtn)
        .Field("tapObjects", &GameplayScript::tapObjects)
        .Field("currentStartState", &GameplayScript::currentStartState)
        .Field("StartingStates", &GameplayScript::StartingStates)
        .Field("mainGate", &GameplayScript::mainGate)
        .Field("aiCamel", &GameplayScript::aiCamel)
        .Field("MultiPurposeCamera", &GameplayScript::MultiPurposeCamera)
        .Field("CameraSwitch", &GameplayScript::CameraSwitch)
        .Field("i", &GameplayScript::i)
        .Field("CFPanel", &GameplayScript::CFPanel)
        .Field("CamelsWaypointManager", &GameplayScript::CamelsWaypointManager)
        .Field("CarsWaypointManager", &GameplayScript::CarsWaypointManager)
        .Field("StartingRaceSpots", &GameplayScript::StartingRaceSpots)
        .Field("StartingCarSpots", &GameplayScript::StartingCarSpots)
        .Field("loadingScreen", &GameplayScript::loadingScreen)
        .Field("PauseBtn", &GameplayScript::PauseBtn)
        .Field("CommName", &GameplayScript::CommName)
        .Field("Comms", &GameplayScript::Comms)
        .Field("aiCar", &GameplayScript::aiCar)
        .Field("cameraAIController", &GameplayScript::cameraAIController)
        .Field("TotalCamelInGame", &GameplayScript::TotalCamelInGame)
        .Field("readyPlayerCount", &GameplayScript::readyPlayerCount)
        .Field("RaceEndRank", &GameplayScript::RaceEndRank);
}
