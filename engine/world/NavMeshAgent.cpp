/*
 * Walks an agent in a straight line toward a stored destination, one fixed step at a time.
 * SetDestination and ResetPath only change state; Step does the walking, works out velocity_ and
 * passes the heading to TurnToward, which keeps its last answer in turn_. WorldSystems calls Step
 * on agents from OnEnable until OnDisable.
 */
#include "engine/world/NavMeshAgent.h"

#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/world/WorldSystems.h"

bool NavMeshAgent::SetDestination(Vector3 target) {
    // A NaN or infinite target is refused before anything is written, so the current path stays in
    // force.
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
    // Cleared first so that each early return below leaves a velocity of zero.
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
    // With stoppingDistance at zero or more, passing this check also keeps dist above zero for the
    // division below.
    if (walkable <= 1e-5f) return;
    float v = speed > 0.0f ? speed : 0.0f;
    // The highest speed that can still brake within the distance left: acceleration 8 with 0.25 to
    // go gives sqrt(4) = 2, so a speed of 3.5 is cut to 2.
    if (autoBraking && acceleration > 0.0f) v = std::min(v, std::sqrt(2.0f * acceleration * walkable));
    const float stepLen = std::min(v * dt, walkable);
    if (stepLen <= 0.0f) return;
    const Vector3 dir = toGoal / dist;
    t.SetPosition(here + dir * stepLen);
    // Uses the distance really covered, so a last step cut short by walkable reports a lower
    // speed.
    velocity_ = dir * (stepLen / dt);
    if (updateRotation) {
        const Vector3 flat{dir.x, 0.0f, dir.z};
        // A nearly vertical way has no usable heading, so the rotation is left alone.
        if (flat.sqrMagnitude() > 1e-8f) TurnToward(flat, turned, dt);
    }
}

namespace {
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void NavMeshAgent::TurnToward(Vector3 flat, Quaternion from, float dt) {
    Transform& t = transform();
    const float maxDegrees = angularSpeed * dt;
    const bool sameAsk = turn_.known && SameBits(flat, turn_.flat) && SameBits(from, turn_.from) &&
                         SameBits(maxDegrees, turn_.maxDegrees);
    if (!sameAsk) {
        const Quaternion want = Quaternion::LookRotation(flat.normalized());
        // At 720 degrees per second and a dt of 0.02 one step turns at most 14.4 degrees; an
        // angularSpeed of zero or less faces the way at once.
        turn_.to = angularSpeed > 0.0f ? Quaternion::RotateTowards(from, want, maxDegrees) : want;
        turn_.flat = flat;
        turn_.from = from;
        turn_.maxDegrees = maxDegrees;
    }
    // Setting the world rotation again under the same parent rotation gives the same local
    // one: when the transform still holds it, there is nothing to do.
    const Transform* p = t.parent();
    const Quaternion parent = p ? p->rotation() : Quaternion::identity();
    if (sameAsk && turn_.known && turn_.parented == (p != nullptr) && SameBits(parent, turn_.parent) &&
        SameBits(t.localRotation(), turn_.local))
        return;
    t.SetRotation(turn_.to);
    turn_.known = true;
    turn_.parented = p != nullptr;
    turn_.parent = parent;
    // Read back after the set, so a rotation written by other code later fails the comparison
    // above and is set again.
    turn_.local = t.localRotation();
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
