/*
 * Splits each networked object's behaviour on isMine: Start switches off local navigation for a
 * remote copy, and LateUpdate either sends the transform or overwrites it with the received pose.
 * viewID and isMine must therefore be set before Start.
 */
#include "game/race/NetworkView.h"

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/world/World.h"

void NetworkView::Reflect(TypeBuilder<NetworkView>& t) {
    t.Field("ownerActorNr", &NetworkView::ownerActorNr).Field("isMine", &NetworkView::isMine);
}

NetworkView* NetworkView::Find(std::uint32_t viewId) {
    if (!viewId) return nullptr;
    for (NetworkView* v : FindObjectsOfType<NetworkView>(true))
        if (v->viewID == viewId) return v;
    return nullptr;
}

void NetworkView::Start() {
    if (isMine) return;
    if (auto* agent = gameObject().GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
}

void NetworkView::LateUpdate() {
    realtime::RoomClient& net = realtime::Network();
    if (!viewID || !net.InRoom()) return;
    Transform& t = transform();
    if (isMine) {
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        net.SendSync(viewID, {p.x, p.y, p.z}, {q.x, q.y, q.z, q.w});
        return;
    }
    realtime::Vec3 p;
    realtime::Quat q;
    // Until a pose is available the object stays where it is.
    if (!net.Interpolated(viewID, p, q)) return;
    const Vector3 now{p[0], p[1], p[2]};
    t.SetPosition(now);
    t.SetRotation(Quaternion(q[0], q[1], q[2], q[3]));
    if (Time::deltaTime > 0) {
        // The first pose has no predecessor and counts as standing still. Later, moving 0.02 units
        // in 0.02 s gives speed 1, which is above the running threshold.
        const float speed = hasLast_ ? Vector3::Distance(now, last_) / Time::deltaTime : 0.0f;
        if (auto* animator = gameObject().GetComponent<Animator>()) animator->SetBool("Run", speed > 0.5f);
    }
    last_ = now;
    hasLast_ = true;
}
