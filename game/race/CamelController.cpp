/*
 * Moves the player's camel along its waypoints and stages its start, whips and finish. StartRace
 * needs a race record: it resets the speed there, sends the camel off, starts the camera sweep and
 * timer, and marks the race as started. Update then advances the waypoints until isStopRace is set
 * and brakes after that. CameraLook only flips flags, which LateUpdate turns into camera movement.
 * Crossing the line leads to the result panel, offline by way of a short slow motion.
 */
#include "game/race/CamelController.h"

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/world/World.h"
#include "game/race/GameplayScript.h"
#include "game/race/UserTimerScript.h"
#include "game/records/UserPrefs.h"

namespace {
CurrentRaceBO* Race() { return UserPrefs::currentRaceInfo.get(); }
}  // namespace

void CamelController::Start() {
    if (!MenuPanel) MenuPanel = GameObject::Find(kMenuPanelPath);
    if (!animatorCamel) animatorCamel = GetComponent<Animator>();
    if (!movementCamel) movementCamel = GetComponent<NavMeshAgent>();
    if (movementCamel) {
        movementCamel->autoBraking = false;
        movementCamel->speed = 0;
    }
    if (GameplayScript::IsOnlineRace()) {
        // Another player's camel shows nothing of its own cameras here.
        if (!isMine && !playerCam.empty() && playerCam[0]) playerCam[0]->SetActive(false);
    } else if (textMeshNumber) {
        textMeshNumber->text = std::to_string(Random::Shared().RangeInclusive(1, 99));
    }
}

void CamelController::StartRace() {
    CurrentRaceBO* race = Race();
    if (!race) {
        spdlog::error("CamelController: no race is set up; the camel stays at the gate");
        return;
    }
    if (animatorCamel) animatorCamel->SetBool("Run", true);
    // The record may still hold another speed, so it goes back to the base speed before the agent
    // copies it.
    race->currentSpeed = race->defaultCamelSpeed;
    if (movementCamel) movementCamel->speed = race->currentSpeed;
    GotoNextPoint();
    if (movementCamel) movementCamel->speed = race->currentSpeed;
    if (dustParticles) dustParticles->SetActive(true);
    StartCoroutine(CameraLook());
    // This flag releases the others too: computer camels begin to decay and escort cars begin to
    // drive once it is true.
    race->isRaceStarted = true;
    UserTimerScript* timer = GetComponent<UserTimerScript>();
    // An existing timer is reused, so a component is added only when the camel has none.
    if (!timer) timer = gameObject().AddComponent<UserTimerScript>();
    timer->StartTimer();
}

void CamelController::IncreaseSpeed() {
    if (!isMine) return;
    CurrentRaceBO* race = Race();
    if (!race) return;
    if (whipController) whipController->Play("Whip");
    // The base speed is a hard cap: a whip near the top is partly wasted.
    race->currentSpeed =
        GameplayScript::WhippedSpeed(race->currentSpeed, race->defaultCamelSpeed, race->defaultIncreaseCamelSpeed);
    StartCoroutine(WhipSoundRoutine());
}

// Gives the look and sound of a whip without touching the race speed, unlike IncreaseSpeed.
void CamelController::JustWhip() {
    if (!isMine) return;
    if (whipController) whipController->Play("Whip");
    StartCoroutine(WhipSoundRoutine());
}

Routine CamelController::WhipSoundRoutine() {
    if (whipSound) whipSound->Play();
    co_await WaitForSeconds(2);
    // The reference is tested again because the sound source may have gone during the two seconds
    // of waiting.
    if (whipSound) whipSound->Stop();
}

void CamelController::ChangeSpeed() {
    // A change to the record alone does not move the camel any faster. IncreaseSpeed writes only
    // the record, so this call must follow for the agent to take up the new speed.
    if (CurrentRaceBO* race = Race(); race && movementCamel) movementCamel->speed = race->currentSpeed;
}

void CamelController::GotoNextPoint() {
    if (points.empty() || !movementCamel) return;
    // An index out of range goes to the last waypoint, where computer camels would restart at the
    // first. With 6 points, an index of 9 becomes 5.
    if (destPoint < 0 || destPoint >= static_cast<int>(points.size())) destPoint = static_cast<int>(points.size()) - 1;
    if (Transform* p = points[destPoint].Get()) movementCamel->SetDestination(p->position());
    // The last waypoint stays the destination.
    if (destPoint < static_cast<int>(points.size()) - 1) ++destPoint;
}

void CamelController::SwapWhipModel() {
    GameObject* model = whipObj.Get();
    if (!model) return;
    // Only the renderer is switched off, because deactivating the whole object would hide its
    // child as well, and that child is the model to be shown next.
    if (auto* r = model->GetComponent<MeshRenderer>()) r->enabled = false;
    if (model->transform().childCount() > 0) model->transform().GetChild(0)->gameObject().SetActive(true);
}

Routine CamelController::CameraLook() {
    // The sweep runs on a fixed timetable. The first camera move lasts from second 1 to second 6,
    // the second move until 6.5, and then the free-look region appears. A camel that is not the
    // local player's waits one extra frame.
    co_await WaitForSeconds(1);
    if (!isMine) co_await NextFrame();
    relocateCamera = true;
    co_await WaitForSeconds(5);
    hasRaceStarted = true;
    relocateCamera = false;
    relocateCamera2 = true;
    co_await WaitForSeconds(0.5f);
    relocateCamera = false;
    relocateCamera2 = false;
    if (MenuPanel)
        if (Transform* region = MenuPanel->transform().Find("CameraFreeLook-Region"))
            region->gameObject().SetActive(true);
}

void CamelController::Update() {
    if (!isMine) return;
    CurrentRaceBO* race = Race();
    if (!race) return;
    const float dt = Time::deltaTime;
    if (animatorCamel) animatorCamel->speed = RunAnimationSpeed(race->currentSpeed);

    if (GameObject* c = cam.Get()) {
        // The free-look camera is active only while the pointer is held down. SetActive is called
        // just on a change, not every frame.
        const bool held = Pointer::primaryHeld;
        if (c->activeSelf() != held) c->SetActive(held);
        if (auto* orbit = c->GetComponent<OrbitCamera>()) orbit->SetEnabled(held);
    }

    if (!isStopRace) {
        if (movementCamel && !movementCamel->pathPending() && movementCamel->remainingDistance() < 5.0f)
            GotoNextPoint();
        return;
    }
    // The record's own speed is passed by reference, so braking lowers the value that other
    // readers of the race record see.
    SlowDownAfterFinish(race->currentSpeed, dt, dustParticles.Get(), movementCamel.Get(), animatorCamel.Get());
}

// The limits belong to the lower step: a speed of exactly 3 gives 2.0 and exactly 2 gives 1.5.
float CamelController::RunAnimationSpeed(float speed) { return speed > 3 ? 2.5f : (speed > 2 ? 2.0f : 1.5f); }

void CamelController::SlowDownAfterFinish(float& speed, float dt, GameObject* dust, NavMeshAgent* agent,
                                          Animator* animator) {
    // From speed 10, the first 8 units go in about 1.6 seconds and the last 2 in about one more.
    // The final step may land just below zero, and the next call then takes the stopping branch,
    // which repeats harmlessly as long as calls go on.
    if (speed > 2) {
        speed -= 5 * dt;
    } else if (speed > 0) {
        speed -= 2 * dt;
    } else {
        if (dust) dust->SetActive(false);
        if (agent) {
            agent->Stop();
            agent->speed = 0;
        }
        if (animator) animator->SetBool("Run", false);
    }
}

void CamelController::LateUpdate() {
    if (!isMine || (!relocateCamera && !relocateCamera2) || playerCam.empty()) return;
    GameObject* main = playerCam[0].Get();
    if (!main) return;
    Transform& t = main->transform();
    const float dt = Time::deltaTime;
    if (relocateCamera) {
        // The camera moves at most 2 units a second in the camel's local space, then turns, so
        // that it looks at the camel from its new place.
        t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), AfterRaceCameraPosition, 2 * dt));
        t.LookAt(transform());
    } else {
        t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), AfterRaceCameraPosition2, 2 * dt));
        // The turn covers a share of the remaining angle, about 4 percent in a frame of 0.02
        // seconds, so it starts fast and eases out.
        t.SetLocalRotation(Quaternion::Slerp(t.localRotation(), Quaternion::Euler(15, 90, 0), 2 * dt));
    }
}

void CamelController::OnTriggerEnter(Collider& other) {
    // The tag is looked up on the root, so a collider anywhere inside the finish line object
    // counts.
    if (!other.transform().root().gameObject().CompareTag("RaceEndTrigger")) return;
    // One finish per race: a camel that drifts back over the line does not slow the game
    // down a second time.
    if (finishSeen_) return;
    finishSeen_ = true;
    if (!GameplayScript::IsOnlineRace()) {
        StartCoroutine(FinishRoutine());
    } else if (isMine) {
        OpenResultPanel();
    }
}

Routine CamelController::FinishRoutine() {
    Time::timeScale = 0.25f;
    // Records that this camel slowed the game, so that OnDisable restores the time scale only when
    // the slow motion is its own.
    slowMotion_ = true;
    co_await WaitForSeconds(0.5f);
    Time::timeScale = 1.0f;
    slowMotion_ = false;
    OpenResultPanel();
}

// A camel removed during the slow motion must not leave the whole game slowed down.
void CamelController::OnDisable() {
    if (slowMotion_) {
        Time::timeScale = 1.0f;
        slowMotion_ = false;
    }
}

void CamelController::OpenResultPanel() {
    GameObject* panel = MenuPanel.Get();
    if (!panel) return;
    // The result panel is a sibling of the control panel, found through their common parent. With
    // no control panel assigned, no result opens.
    if (Transform* canvas = panel->transform().parent())
        if (Transform* result = canvas->Find("RaceResult")) result->gameObject().SetActive(true);
    panel->SetActive(false);
}

void CamelController::Reflect(TypeBuilder<CamelController>& t) {
    t.Field("cam", &CamelController::cam)
        .Field("MenuPanel", &CamelController::MenuPanel)
        .Field("playerCam", &CamelController::playerCam)
        .Field("animatorCamel", &CamelController::animatorCamel)
        .Field("whipController", &CamelController::whipController)
        .Field("movementCamel", &CamelController::movementCamel)
        .Field("dustParticles", &CamelController::dustParticles)
        .Field("AfterRaceCameraPosition", &CamelController::AfterRaceCameraPosition)
        .Field("AfterRaceCameraPosition2", &CamelController::AfterRaceCameraPosition2)
        .Field("points", &CamelController::points)
        .Field("destPoint", &CamelController::destPoint)
        .Field("whipSound", &CamelController::whipSound)
        .Field("textMeshNumber", &CamelController::textMeshNumber)
        .Field("whipObj", &CamelController::whipObj);
}
