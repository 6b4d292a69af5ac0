#include "engine/world/ConstantRotation.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void ConstantRotation::Update() {
    const Vector3 step = degreesPerSecond * Time::deltaTime;
    if (!(step == lastStep_)) {
        lastStep_ = step;
        stepRotation_ = Quaternion::Euler(step);
    }
    // As Transform::Rotate, without building the same rotation again.
    Transform& t = transform();
    t.SetLocalRotation(t.localRotation() * stepRotation_);
}

void ConstantRotation::Reflect(TypeBuilder<ConstantRotation>& t) {
    t.Field("degreesPerSecond", &ConstantRotation::degreesPerSecond);
}
