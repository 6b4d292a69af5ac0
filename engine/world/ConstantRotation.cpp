#include "engine/world/ConstantRotation.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void ConstantRotation::Update() { transform().Rotate(degreesPerSecond * Time::deltaTime); }

void ConstantRotation::Reflect(TypeBuilder<ConstantRotation>& t) {
    t.Field("degreesPerSecond", &ConstantRotation::degreesPerSecond);
}
