/*
 * Drives a car along the children of CarPath at a speed taken from the camel it escorts. CallStart
 * must run first, since it fetches the agent and reads the path. FixedUpdate then holds the car
 * until the race record says the race has started, matches the camel's speed and steps through the
 * points.
 */
#include "game/race/CarAIController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/world/World.h"
#include "game/records/UserPrefs.h"

void CarAIController::CallStart() {
    CurrentPoint = 0;
    CarAgent = GetComponent<NavMeshAgent>();
    // Clearing first keeps a second call from listing the path's points twice.
    FollowingPath.clear();
    if (Transform* path = CarPath.Get())
        for (int i = 0; i < path->childCount(); ++i) FollowingPath.emplace_back(path->GetChild(i));
}

void CarAIController::SetWheels(bool on) {
    // The starting value of -1 equals neither 0 nor 1, so the first call always reaches the
    // wheels. Later calls search the children only on a change.
    if (wheelsRemoved_ || wheelsOn_ == int(on)) return;
    wheelsOn_ = int(on);
    for (ConstantRotation* r : GetComponentsInChildren<ConstantRotation>(true)) r->SetEnabled(on);
}

void CarAIController::FixedUpdate() {
    Transform* camel = FollowingPlayer.Get();
    NavMeshAgent* agent = CarAgent.Get();
    if (!camel || !agent) return;

    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    if (!race || !race->isRaceStarted) {
        agent->speed = 0;
        SetWheels(false);
    } else {
        if (CurrentPoint <= 1) SetWheels(true);
        // The lookup is also repeated while no agent is held, so one that appears later is still
        // picked up.
        if (agentOwner_ != camel || !camelAgent_) {
            agentOwner_ = camel;
            camelAgent_ = camel->gameObject().GetComponent<NavMeshAgent>();
        }
        const NavMeshAgent* camelAgent = camelAgent_.Get();
        agent->speed = (camelAgent ? camelAgent->speed : 0.0f) + Time::deltaTime + 0.3f;
    }

    if (FollowingPath.empty()) return;
    const int last = static_cast<int>(FollowingPath.size()) - 1;
    // The last point marks the end and is never set as a destination: with four points, reaching
    // index 3 stops the car. The wheel components are destroyed once, and wheelsRemoved_ then
    // blocks SetWheels.
    if (CurrentPoint >= last) {
        CurrentPoint = last;
        agent->Stop();
        if (!wheelsRemoved_) {
            for (ConstantRotation* r : GetComponentsInChildren<ConstantRotation>(true)) Object::Destroy(r);
            wheelsRemoved_ = true;
        }
    } else if (Transform* p = FollowingPath[CurrentPoint].Get()) {
        agent->SetDestination(p->position());
    }
    if (Transform* p = FollowingPath[CurrentPoint].Get())
        if (Vector3::Distance(transform().position(), p->position()) < 3.0f)
            CurrentPoint = std::min(CurrentPoint + 1, last);
}

void CarAIController::Reflect(TypeBuilder<CarAIController>& t) {
    t.Field("FollowingPlayer", &CarAIController::FollowingPlayer)
        .Field("CarPath", &CarAIController::CarPath)
        .Field("FollowingPath", &CarAIController::FollowingPath)
        .Field("CarAgent", &CarAIController::CarAgent)
        .Field("CurrentPoint", &CarAIController::CurrentPoint);
}
