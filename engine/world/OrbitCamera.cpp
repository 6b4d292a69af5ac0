/*
 * Adds the frame's pointer drag to yaw and pitch, then places the object on a sphere around the
 * target and aims it there.
 */
#include "engine/world/OrbitCamera.h"

#include "engine/world/Pointer.h"

void OrbitCamera::LateUpdate() {
    Transform* t = target.Get();
    if (!t) return;
    yaw += Pointer::dragDelta.x * degreesPerPixel;
    pitch += Pointer::dragDelta.y * degreesPerPixel;
    // Clamps the stored angle, so dragging past a limit builds up no excess to undo.
    pitch = Mathf::Clamp(pitch, -10.0f, 80.0f);
    const Vector3 offset = Quaternion::Euler(pitch, yaw, 0) * Vector3{0, 0, -distance};
    transform().SetPosition(t->position() + offset);
    transform().LookAt(*t);
}

void OrbitCamera::Reflect(TypeBuilder<OrbitCamera>& t) {
    t.Field("target", &OrbitCamera::target)
        .Field("distance", &OrbitCamera::distance)
        .Field("yaw", &OrbitCamera::yaw)
        .Field("pitch", &OrbitCamera::pitch)
        .Field("degreesPerPixel", &OrbitCamera::degreesPerPixel);
}
