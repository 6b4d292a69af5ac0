#pragma once
// Tweens: a value moved from 0 to 1 over a stretch of game time, as a routine its owner
// starts, so it ends with the behaviour that runs it.
//
//   StartCoroutine(Tween::Run(1.0f, 0.5f, Tween::Ease::Linear,
//       [rt, from, to](float p) { rt->anchoredPosition = Vector2::Lerp(from, to, p); },
//       [this] { Next(); }));
//
// After `delay` seconds the routine calls `apply` once a frame with the eased progress;
// the last call is exactly 1 (however the frames fall), then `onComplete` runs. A duration
// of 0 or less applies 1 at once. Time is game time (Time::deltaTime), so pausing the game
// or slowing it slows the tween too.
//
// Implemented: delay, duration, linear easing, completion callback. Missing: other easing
// curves, loops, yoyo.

#include <functional>

#include "engine/core/Routine.h"

namespace Tween {

enum class Ease { Linear };

// The eased value of progress t (clamped to 0..1).
float Evaluate(Ease ease, float t);

// `apply` is called with the progress; `start`, when given, runs when the delay is over
// (to read the value the tween starts from).
Routine Run(float delay, float duration, Ease ease, std::function<void(float)> apply,
            std::function<void()> onComplete = {}, std::function<void()> start = {});

}  // namespace Tween
