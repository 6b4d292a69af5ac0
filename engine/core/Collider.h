#pragma once

#include "engine/core/Component.h"

// Base of every collider. Lives here so behaviours can receive trigger events; the world
// layer adds shapes and the trigger checks.
class Collider : public Component {
public:
    bool enabled = true;
    bool isTrigger = false;
    static void Reflect(TypeBuilder<Collider>& t);
};
