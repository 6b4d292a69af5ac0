#pragma once
// AnimatorSway: moves a widget to and fro while a bool of an animator is set, and puts it
// back when the bool clears: how the cleaning tools scrub and the food props bob at the
// camel's mouth. The animator decides; this only shows it.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class Animator;

class AnimatorSway : public Behaviour {
public:
    Ref<Animator> animator;  // unset: the animator on this object
    std::string parameter;
    Vector2 amplitude{24, 0};  // the widest offset, in canvas units
    float period = 0.6f;       // seconds of one stroke there and back

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<AnimatorSway>& t);

private:
    Vector2 rest_{};
    float time_ = 0;
    bool moving_ = false;
};
