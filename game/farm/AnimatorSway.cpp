/*
 * Offsets a RectTransform along a sine of the time since an animator's bool turned on, remembering
 * the resting position at that moment and restoring it when the bool clears or the component is
 * disabled.
 */
#include "game/farm/AnimatorSway.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"
#include "engine/world/Animator.h"

void AnimatorSway::Reflect(TypeBuilder<AnimatorSway>& t) {
    t.Field("animator", &AnimatorSway::animator)
        .Field("parameter", &AnimatorSway::parameter)
        .Field("amplitude", &AnimatorSway::amplitude)
        .Field("period", &AnimatorSway::period);
}

void AnimatorSway::Awake() {
    if (!animator) animator = Ref<Animator>(gameObject().GetComponent<Animator>());
}

void AnimatorSway::Update() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    const Animator* a = animator.Get();
    if (!rt || !a) return;
    const bool on = a->GetBool(parameter);
    if (on && !moving_) {
        rest_ = rt->anchoredPosition;
        time_ = 0;
    }
    // Restores once, on the frame the bool clears; later frames leave the position to other code.
    if (!on && moving_) rt->anchoredPosition = rest_;
    moving_ = on;
    if (!on) return;
    time_ += Time::deltaTime;
    // With period 0.6 the first peak comes at 0.15 s, where s is 1.
    const float s = period > 0 ? std::sin(time_ / period * 6.2831853f) : 0.0f;
    rt->anchoredPosition = Vector2{rest_.x + amplitude.x * s, rest_.y + amplitude.y * s};
}

void AnimatorSway::OnDisable() {
    if (!moving_) return;
    if (auto* rt = dynamic_cast<RectTransform*>(&transform())) rt->anchoredPosition = rest_;
    moving_ = false;
}
