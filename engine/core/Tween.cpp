/*
 * Drives a progress value from 0 to 1 through a coroutine that resumes once a frame and passes
 * each step through the easing function.
 */
#include "engine/core/Tween.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Tween {

float Evaluate(Ease ease, float t) {
    // NaN fails every comparison and would slip through the clamp, so it becomes 0.
    t = std::clamp(t != t ? 0.0f : t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
    }
    return t;
}

Routine Run(float delay, float duration, Ease ease, std::function<void(float)> apply, std::function<void()> onComplete,
            std::function<void()> start) {
    if (delay > 0) co_await WaitForSeconds(delay);
    if (start) start();
    if (duration > 0) {
        if (apply) apply(Evaluate(ease, 0.0f));
        float elapsed = 0;
        while (elapsed < duration) {
            co_await NextFrame();
            elapsed += Time::deltaTime;
            // The frame that reaches the end is left to the call below: duration 0.5 with 0.2
            // frames gives 0, 0.4, 0.8, then 1.
            if (elapsed < duration && apply) apply(Evaluate(ease, elapsed / duration));
        }
    }
    if (apply) apply(Evaluate(ease, 1.0f));
    if (onComplete) onComplete();
}

}  // namespace Tween
