#pragma once

#include "engine/core/Component.h"

// Base of every collider. Lives here so behaviours can receive trigger events; the world
// layer adds shapes and the trigger checks.
class Collider : public Component {
public:
    bool enabled = true;
    bool isTrigger = false;
    static void Reflect(TypeBuilder<Collider>& t);

    // Which shape class this is, so the trigger pass needs no type test per collider.
    enum class Shape : unsigned char { Other, Box, Sphere };
    Shape shape() const { return shape_; }

protected:
    Shape shape_ = Shape::Other;
};
