/*
 * Drives a computer camel around its waypoints while its speed decays, is whipped back up or stays
 * constant. StartRace sets the speed and the first destination, and offline it also schedules
 * ApplyRandomAICase, which picks the behaviour. From then on Update does the per-frame work, while
 * the coroutines change the whip budget and the RemainsConstantSpeed flag that Update obeys. The
 * camel's own currentSpeed and the agent's speed are separate values, joined by ChangeSpeed during
 * decay.
 */
#include "game/race/AIController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/world/World.h"
#include "game/race/CamelController.h"
#include "game/race/GameplayScript.h"
#include "game/records/UserPrefs.h"

namespace {
CurrentRaceBO* Race() { return UserPrefs::currentRaceInfo.get(); }
float RecordBaseSpeed() { return Race() ? Race()->defaultCamelSpeed : 0.0f; }
Random& Rng() { return Random::Shared(); }
}  // namespace

void AIController::Start() {
    if (!animatorCamel) animatorCamel = GetComponent<Animator>();
    if (!movementCamel) movementCamel = GetComponent<NavMeshAgent>();
    if (movementCamel) {
        // Waypoints are passed through, not stopped at, so the agent must not brake as it nears
        // each one. Its zero speed holds the camel at the gate until StartRace.
        movementCamel->autoBraking = false;
        movementCamel->speed = 0;
    }
    if (!GameplayScript::IsOnlineRace() && textMeshNumber)
        textMeshNumber->text = std::to_string(Rng().RangeInclusive(1, 99));
}

void AIController::StartRace(float setSpeed) {
    // Both values start equal because defaultCamelSpeed is the reference for later: it caps whips
    // and is the 100 percent mark of the decay check in Update.
    defaultCamelSpeed = currentSpeed = setSpeed;
    if (movementCamel) movementCamel->speed = setSpeed;
    if (animatorCamel) animatorCamel->SetBool("Run", true);
    if (dustParticles) dustParticles->SetActive(true);
    if (!GameplayScript::IsOnlineRace()) {
        Invoke(&AIController::ApplyRandomAICase, static_cast<float>(Rng().RangeInclusive(4, 7)));
    } else {
        // Online every computer camel keeps the local player's base speed.
        RemainsConstantSpeed = true;
        // Replaces the setSpeed given to the agent above. currentSpeed keeps setSpeed, and since
        // the constant flag blocks decay, nothing copies it back over the agent's speed.
        if (movementCamel) movementCamel->speed = RecordBaseSpeed();
    }
    GotoNextPoint();
}

void AIController::ApplyRandomAICase() {
    AICase = Rng().RangeInclusive(0, 3);
    const float b = RecordBaseSpeed();
    // With a base speed of 10, case 0 cruises at 9.5 and case 1 at a random speed from 8 to 9.5.
    // Case 2 decays and whips, and a draw of 3 falls to the default, which keeps switching
    // behaviour. The cruising cases write only the agent's speed, so currentSpeed stays where it
    // was.
    switch (AICase) {
        case 0:
            RemainsConstantSpeed = true;
            if (movementCamel) movementCamel->speed = b - 0.5f;
            break;
        case 1:
            RemainsConstantSpeed = true;
            if (movementCamel) movementCamel->speed = Rng().Range(b - 2.0f, b - 0.5f);
            break;
        case 2:
            RemainsConstantSpeed = false;
            numberOfWhips = Race() ? static_cast<float>(Race()->numberOfStaminaSteps) : 0.0f;
            StartCoroutine(RandomWhipAction());
            break;
        default:
            RemainsConstantSpeed = false;
            StartCoroutine(AllCaseChanger());
            break;
    }
}

void AIController::SetInitialSpeed(float speed) {
    if (movementCamel) movementCamel->speed = speed;
}

Routine AIController::RandomWhipAction() {
    for (;;) {
        // The routine ends once the budget is spent, so a later return to whipping has to refill
        // numberOfWhips and start a new one.
        if (numberOfWhips <= 0) {
            co_await NextFrame();
            co_return;
        }
        co_await WaitForSeconds(static_cast<float>(Rng().RangeInclusive(3, 9)));
        // Another whipping routine (started by a behaviour change) may have used the last
        // whip while this one waited; a spent budget stays spent.
        if (numberOfWhips <= 0) continue;
        numberOfWhips -= 1;
        IncreaseSpeed();
    }
}

void AIController::IncreaseSpeed() {
    if (whipController) whipController->Play("Whip");
    const float inc = Race() ? Race()->defaultIncreaseCamelSpeed : 0.0f;
    // Only currentSpeed rises here. The agent feels the whip at the next decay step, when Update
    // calls ChangeSpeed.
    currentSpeed = GameplayScript::WhippedSpeed(currentSpeed, defaultCamelSpeed, inc);
    ++whipsUsed_;
}

Routine AIController::AllCaseChanger() {
    for (;;) {
        co_await WaitForSeconds(static_cast<float>(Rng().RangeInclusive(10, 14)));
        const float b = RecordBaseSpeed();
        switch (Rng().RangeInclusive(0, 2)) {
            case 0:
                RemainsConstantSpeed = false;
                // The budget is set afresh, not added to: with 5 stamina steps and 2 whips left,
                // the camel has 5 again, not 7. Whipping routines still running draw on the same
                // count.
                numberOfWhips = Race() ? static_cast<float>(Race()->numberOfStaminaSteps) : 0.0f;
                StartCoroutine(RandomWhipAction());
                break;
            case 1:
                RemainsConstantSpeed = true;
                SetInitialSpeed(Rng().Range(b - 2.0f, b - 0.5f));
                break;
            default:
                RemainsConstantSpeed = true;
                SetInitialSpeed(b - 0.5f);
                break;
        }
    }
}

void AIController::ChangeSpeed() {
    // The floor is written back to currentSpeed itself, so decay does not pile up below it. A
    // speed of 4.98 becomes 5, and the next whip builds on 5.
    if (currentSpeed < kFloorSpeed) currentSpeed = kFloorSpeed;
    if (movementCamel) movementCamel->speed = currentSpeed;
}

void AIController::GotoNextPoint() {
    if (points.empty() || !movementCamel) return;
    // An index outside the list, such as one set from scene data, restarts the round at the first
    // waypoint. An empty waypoint sets no destination, but the index still moves on.
    if (destPoint < 0 || destPoint >= static_cast<int>(points.size())) destPoint = 0;
    if (Transform* p = points[destPoint].Get()) movementCamel->SetDestination(p->position());
    // Computer camels go round: after the last waypoint comes the first again.
    destPoint = (destPoint + 1) % static_cast<int>(points.size());
}

void AIController::Update() {
    const float dt = Time::deltaTime;
    if (animatorCamel) animatorCamel->speed = CamelController::RunAnimationSpeed(currentSpeed);

    CurrentRaceBO* race = Race();
    if (race && race->isRaceStarted && !RemainsConstantSpeed && !isStopRace) {
        // The negated comparison also catches a NaN start speed, and it keeps zero out of the
        // division. With a start speed of 60, decay halts once the speed is down to 6.
        if (!(defaultCamelSpeed > 0.0f) || currentSpeed / defaultCamelSpeed * 100.0f <= 10.0f) return;
        // Computer camels lose speed 0.1 a second slower than the record's rate. At a rate of 0.5
        // and a frame of 0.02 seconds, this step takes off 0.008.
        currentSpeed -= dt * (race->decreaseInSpeedRate - 0.1f);
        ChangeSpeed();
    }
    if (!isStopRace) {
        // The remaining distance means little while a path is still being computed, so pathPending
        // is tested first. Otherwise one waypoint could be counted as reached several times in a
        // row.
        if (movementCamel && !movementCamel->pathPending() && movementCamel->remainingDistance() < 5.0f)
            GotoNextPoint();
        return;
    }
    // currentSpeed goes in by reference, so each frame's braking carries over to the next and also
    // slows the run animation.
    CamelController::SlowDownAfterFinish(currentSpeed, dt, dustParticles.Get(), movementCamel.Get(),
                                         animatorCamel.Get());
}

void AIController::Reflect(TypeBuilder<AIController>& t) {
    t.Field("animatorCamel", &AIController::animatorCamel)
        .Field("movementCamel", &AIController::movementCamel)
        .Field("whipController", &AIController::whipController)
        .Field("currentSpeed", &AIController::currentSpeed)
        .Field("defaultCamelSpeed", &AIController::defaultCamelSpeed)
        .Field("numberOfWhips", &AIController::numberOfWhips)
        .Field("AICase", &AIController::AICase)
        .Field("RemainsConstantSpeed", &AIController::RemainsConstantSpeed)
        .Field("isStopRace", &AIController::isStopRace)
        .Field("dustParticles", &AIController::dustParticles)
        .Field("textMeshNumber", &AIController::textMeshNumber)
        .Field("points", &AIController::points)
        .Field("destPoint", &AIController::destPoint);
}
