#pragma once
// ConstantRotation: turns its object at a constant rate about its local axes (car wheels,
// fans). Switch it with the enabled flag.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class ConstantRotation : public Behaviour {
public:
    Vector3 degreesPerSecond{360, 0, 0};
    void Update() override;
    static void Reflect(TypeBuilder<ConstantRotation>& t);
};
