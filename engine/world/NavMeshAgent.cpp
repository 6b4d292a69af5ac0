#include "engine/world/NavMeshAgent.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/world/WorldSystems.h"

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
    destination_ = target;
    hasPath_ = true;
    pathPending_ = true;
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath_) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(transform().position(), destination_);
}

void NavMeshAgent::ResetPath() {
    hasPath_ = false;
    pathPending_ = false;
    velocity_ = {};
}

void NavMeshAgent::Warp(Vector3 position) {
    transform().SetPosition(position);
    velocity_ = {};
}

void NavMeshAgent::Step(float dt) {
    velocity_ = {};
    if (!hasPath_) return;
    pathPending_ = false;  // planning an open-ground path takes one step
    if (isStopped || !(dt > 0.0f)) return;
    Transform& t = transform();
    const Vector3 here = t.position();
    // Read before the move: moving leaves the rotation as it is but makes it stale.
    const Quaternion turned = t.rotation();
    const Vector3 toGoal = destination_ - here;
    const float dist = toGoal.magnitude();
    const float walkable = dist - stoppingDistance;
    if (walkable <= 1e-5f) return;
    float v = speed > 0.0f ? speed : 0.0f;
    if (autoBraking && acceleration > 0.0f) v = std::min(v, std::sqrt(2.0f * acceleration * walkable));
    const float stepLen = std::min(v * dt, walkable);
    if (stepLen <= 0.0f) return;
    const Vector3 dir = toGoal / dist;
    t.SetPosition(here + dir * stepLen);
    velocity_ = dir * (stepLen / dt);
    if (updateRotation) {
        const Vector3 flat{dir.x, 0.0f, dir.z};
        if (flat.sqrMagnitude() > 1e-8f) {
            const Quaternion want = Quaternion::LookRotation(flat.normalized());
            t.SetRotation(angularSpeed > 0.0f ? Quaternion::RotateTowards(turned, want, angularSpeed * dt) : want);
        }
    }
}

void NavMeshAgent::OnEnable() { WorldSystems::Add(*this); }
void NavMeshAgent::OnDisable() {
    WorldSystems::Remove(*this);
    velocity_ = {};
}

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Field("updateRotation", &NavMeshAgent::updateRotation);
}
