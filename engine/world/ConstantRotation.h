#pragma once
// ConstantRotation: turns its object at a constant rate about its local axes (car wheels,
// fans). Switch it with the enabled flag.

#include <limits>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class ConstantRotation : public Behaviour {
public:
    Vector3 degreesPerSecond{360, 0, 0};
    void Update() override;
    static void Reflect(TypeBuilder<ConstantRotation>& t);

private:
    // The turn of the last frame: at a steady frame rate every frame turns by the same.
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    Vector3 lastStep_{kNone, kNone, kNone};
    Quaternion stepRotation_ = Quaternion::identity();
};
