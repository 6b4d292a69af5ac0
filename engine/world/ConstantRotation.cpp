#include "engine/world/ConstantRotation.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void ConstantRotation::Update() {
    const Vector3 step = degreesPerSecond * Time::deltaTime;
    if (!(step == lastStep_)) {
        lastStep_ = step;
        stepRotation_ = Quaternion::Euler(step);
    }
    // As Transform::Rotate, without building the same rotation again; applied when the
    // rotation is next read (by the renderer, most often), so a headless run pays nothing.
    transform().Spin(stepRotation_);
}

void ConstantRotation::Reflect(TypeBuilder<ConstantRotation>& t) {
    t.Field("degreesPerSecond", &ConstantRotation::degreesPerSecond);
}
