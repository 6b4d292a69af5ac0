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
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/CarAIController.h"
#include "game/race/EndGamePositioning.h"
#include "game/race/RaceAssets.h"
#include "game/race/RaceHooks.h"
#include "game/race/TrackLayout.h"
#include "game/records/UserPrefs.h"

namespace {
CurrentRaceBO* Race() { return UserPrefs::currentRaceInfo.get(); }

void Show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get()) g->SetActive(on);
}
void ShowParent(Component* c, bool on) {
    if (!c) return;
    if (Transform* p = c->transform().parent()) p->gameObject().SetActive(on);
}
// A needle's angle about z in degrees, to a thousandth: finer than any dial shows, and
// coarse enough that a needle set to a border reads as that border.
float NeedleAngle(float z) { return std::round(z * 1000.0f) / 1000.0f; }

GameObject* Child(GameObject* parent, std::string_view path) {
    if (!parent) return nullptr;
    Transform* t = parent->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}
}  // namespace

// ---- the rules ---------------------------------------------------------------------------

GameplayScript::ClickState GameplayScript::ScoreTap(float z) {
    if ((z >= 0 && z <= 5) || (z >= 355 && z <= 360)) return ClickState::Perfect;
    if ((z > 5 && z <= 30) || (z > 330 && z < 355)) return ClickState::Good;
    if ((z >= 290 && z < 330) || (z >= 80 && z <= 130)) return ClickState::Bad;
    return ClickState::Ok;
}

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
    return "?";
}

float GameplayScript::WhippedSpeed(float current, float base, float increasePercent) {
    return std::min(base, current + WhipGain(base, increasePercent));
}

// ---- set-up ------------------------------------------------------------------------------

void GameplayScript::Awake() {
    if (RaceHooks::IsOfflineMode()) TotalCamelInGame = 6;
    RaceAssets::RegisterPrefabs();
}

void GameplayScript::Start() {
    // Pieces that live outside the controller's own object are found by name when the
    // scene did not wire them.
    auto find = [](Ref<GameObject>& field, const char* name) {
        if (!field) field = GameObject::Find(name);
    };
    find(CamelsWaypointManager, "CamelsWaypointManager");
    find(CarsWaypointManager, "CarsWaypointManager");
    find(StartingRaceSpots, "StartingRaceSpots");
    find(StartingCarSpots, "StartingCarSpots");

    if (CommName) {
        const std::size_t k = Localization::IsArabic() ? 1 : 0;
        if (k < Comms.size()) CommName->sprite = Comms[k];
    }
    DeductCurrency();
    UserPrefs::isStartedGame = true;

    LoadAICars();
    LoadCamels();

    currentStartState = 0;
    RaceEndRank.clear();
    isWhipped = true;
    StartingStates.clear();

    bindings_.clear();
    if (tapToStartBtn) bindings_.push_back(tapToStartBtn->onClick.Subscribe([this] { OnTapToStart(); }));
    if (tapforStartingRaceBtn)
        bindings_.push_back(tapforStartingRaceBtn->onClick.Subscribe([this] { TurnNextTapOn(); }));
    if (whipBtn) bindings_.push_back(whipBtn->onClick.Subscribe([this] { OnWhipPressed(); }));
    if (whipOnBtn) bindings_.push_back(whipOnBtn->onClick.Subscribe([this] { StartCoroutine(WhipToggle()); }));
    if (CameraSwitch) bindings_.push_back(CameraSwitch->onClick.Subscribe([this] { OnCameraSwitch(); }));
    if (PauseBtn) bindings_.push_back(PauseBtn->onClick.Subscribe([this] { OnPause(); }));
    if (Counter && Race()) Counter->text = std::to_string(Race()->numberOfStaminaSteps);

    if (mainGate.empty())
        for (GameObject* g : GameObject::FindGameObjectsWithTag("GateParent")) mainGate.emplace_back(g);

    // Only the finish line of this race's length counts; the others stay hidden.
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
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
    CurrentRaceBO* race = Race();
    if (!race || !race->isRaceStarted || !(race->defaultCamelSpeed > 0.0f)) return;
    const float r = race->currentSpeed / race->defaultCamelSpeed;
    // Below a third of the base speed the camel no longer tires.
    if (r * 100.0f <= 33.3f) return;
    race->currentSpeed -= Time::deltaTime * race->decreaseInSpeedRate;
    if (speed) speed->SetFillAmount(r);
    if (camel) camel->ChangeSpeed();
}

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

void GameplayScript::OnWhipPressed() {
    CurrentRaceBO* race = Race();
    if (whipBtn) whipBtn->interactable = false;
    Show(ligtning, true);
    Invoke(&GameplayScript::turnLightOff, 2.5f);
    Invoke(&GameplayScript::turnWhipOn, 2.5f);
    Invoke(&GameplayScript::turnStickOn, 1.5f);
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

Routine GameplayScript::WhipToggle() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    GameObject* bar = Child(whipBar.Get(), "bar");
    if (whipBar && whipBar->activeSelf()) {
        isWhipped = true;
        float z = 0;
        if (bar) {
            if (auto* anim = bar->GetComponent<Animation>()) anim->Stop();
            z = NeedleAngle(bar->transform().localEulerAngles().z);
        }
        co_await isWhippedStates(z);
        co_return;
    }
    CurrentRaceBO* race = Race();
    if (!race || race->numberOfStaminaStepsLeft <= 0 || !whipBar) co_return;
    if (bar) bar->transform().SetLocalEulerAngles({0, 0, 87.5f});
    if (whipBtn) whipBtn->gameObject().SetActive(false);
    whipBar->SetActive(true);
    if (bar)
        if (auto* anim = bar->GetComponent<Animation>()) anim->Play("WhipBarAnim");
    if (race->numberOfStaminaStepsLeft == 8 && camel) camel->SwapWhipModel();
}

Routine GameplayScript::isWhippedStates(float yTemp) {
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
    if (GameObject* highlight = Child(whipBar.Get(), zoneName)) highlight->SetActive(true);
    co_await WaitForSeconds(2);
    for (const char* name : {"Red", "Yellow", "Green"})
        if (GameObject* h = Child(whipBar.Get(), name)) h->SetActive(false);
    Show(whipBar, false);
    if (whipOnBtn) whipOnBtn->interactable = true;
    ShowWhipButton(true);
}

// ---- start taps --------------------------------------------------------------------------

GameObject* GameplayScript::Needle(int dial) const {
    if (dial < 0 || dial >= static_cast<int>(tapObjects.size())) return nullptr;
    return Child(tapObjects[dial].Get(), "Move");
}

void GameplayScript::OnTapToStart() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    if (tapToStartBtn) tapToStartBtn->gameObject().SetActive(false);
    ShowParent(tapforStartingRaceBtn.Get(), true);
    if (currentStartState < static_cast<int>(tapObjects.size())) Show(tapObjects[currentStartState], true);
}

void GameplayScript::TurnNextTapOn() {
    if (currentStartState >= 3) return;
    float z = 0;
    if (GameObject* needle = Needle(currentStartState)) {
        if (auto* anim = needle->GetComponent<Animation>()) anim->Stop();
        z = NeedleAngle(needle->transform().eulerAngles().z);
    } else {
        spdlog::error("GameplayScript: start dial {} has no needle \"Move\"; the tap counts as upright",
                      currentStartState + 1);
    }
    StartingStates.push_back(ScoreTap(z));
    ++currentStartState;
    if (currentStartState < 3) {
        if (currentStartState < static_cast<int>(tapObjects.size())) Show(tapObjects[currentStartState], true);
        return;
    }
    if (CurrentRaceBO* race = Race())
        for (ClickState s : StartingStates)
            if (s != ClickState::Perfect) race->defaultCamelSpeed -= 0.5f;
    StartCoroutine(TapFinished());
}

Routine GameplayScript::TapFinished() {
    RaceHooks::Play(RaceHooks::Sound::GameStart);
    co_await WaitForSeconds(0.5f);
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
    if (RaceHooks::IsOfflineMode()) {
        if (camel) camel->StartRace();
        for (const Ref<AIController>& ai : aiCamel)
            if (ai) ai->StartRace(draw());
    } else {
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
    for (int k = 0; k <= TotalCamelInGame; ++k) {
        GameObject* prefab = Resources::LoadPrefab(k == 0 ? "Cars/CameraCar" : "Cars/Prado");
        if (!prefab) continue;
        Transform* spot = under(StartingCarSpots, k == 0 ? layout.cameraCarSpot : layout.Spot(k));
        GameObject* car = Object::Instantiate(prefab, spot);
        Transform& t = car->transform();
        t.SetLocalPosition(Vector3::zero());
        t.SetLocalRotation(Quaternion::identity());
        t.SetLocalScale(Vector3::one());
        auto* ctl = car->GetComponent<CarAIController>();
        if (auto* agent = car->GetComponent<NavMeshAgent>()) agent->SetEnabled(true);
        if (!ctl) continue;
        ctl->SetEnabled(true);
        ctl->CarPath = under(CarsWaypointManager, k == 0 ? layout.cameraCarPath : layout.Path(k));
        ctl->CallStart();
        if (k == 0)
            cameraAIController = ctl;
        else
            aiCar.emplace_back(ctl);
    }
}

void GameplayScript::LoadCamels() {
    aiCamel.clear();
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

void GameplayScript::SelectUserTracks(GameObject& obj, int n) {
    const TrackLayout layout = TrackLayout::For(Race() ? Race()->currentTrack : CurrentRaceBO::Track::None);
    if (layout.valid && CamelsWaypointManager) {
        if (Transform* path = CamelsWaypointManager->transform().Find(layout.Path(n))) {
            std::vector<Ref<Transform>> pts;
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

// ---- costs, pause, leaving ---------------------------------------------------------------

void GameplayScript::DeductCurrency() {
    CurrentRaceBO* race = Race();
    if (!race || race->isPractice) return;
    if (RaceHooks::raceCostsDue) RaceHooks::raceCostsDue(*this);
}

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

void GameplayScript::Temp_YesClickEvent() {
    if (RaceHooks::leaveRoom) RaceHooks::leaveRoom();
    RaceHooks::Play(RaceHooks::Sound::Silence);
    Time::timeScale = 1.0f;
    SceneManager::LoadScene(MenuSceneIndex);
}

// ---- finish ------------------------------------------------------------------------------

void GameplayScript::UpdateRaceEnd(const std::string& viewID) {
    if (std::find(RaceEndRank.begin(), RaceEndRank.end(), viewID) == RaceEndRank.end()) RaceEndRank.push_back(viewID);
}

void GameplayScript::Reflect(TypeBuilder<GameplayScript>& t) {
    DefineEnum<ClickState>({{"Perfect", ClickState::Perfect},
                            {"Good", ClickState::Good},
                            {"Ok", ClickState::Ok},
                            {"Bad", ClickState::Bad}});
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
        .Field("RaceEndRank", &GameplayScript::RaceEndRank);
}
