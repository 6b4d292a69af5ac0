#pragma once
// OrbitCamera: keeps its object at a distance around a target, looking at it; the player
// turns it by dragging the held pointer (Pointer::dragDelta: right turns it right, down
// raises it). Enabled only while the free look is held, so it never fights the follow
// cameras.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

class OrbitCamera : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 8.0f;
    float yaw = 0.0f;     // degrees about the world up axis
    float pitch = 20.0f;  // degrees above the horizon, clamped to [-10, 80]
    float degreesPerPixel = 0.25f;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<OrbitCamera>& t);
};
