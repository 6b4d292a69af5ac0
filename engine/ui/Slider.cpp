/*
 * Keeps one number inside a range and maps pointer positions and arrow keys to it. Pointer input
 * becomes a fraction along the rectangle, then a value through SetNormalizedValue() and
 * SetValue(), which notifies on change. The value is constrained both when stored and when read,
 * so a range changed later still holds.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/core/GameObject.h"

float Slider::Constrain(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // Caught before the clamp, because comparisons with NaN are false and it could slip through.
    if (v != v) v = lo;  // NaN
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = Mathf::Round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

void Slider::SetValue(float v) {
    // Compares with the constrained value: if 5 is stored and maxValue drops to 3, value() already
    // reads 3, so SetValue(3) fires nothing.
    const float before = value();
    value_ = Constrain(v);
    if (value_ != before) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    if (Mathf::Approximately(minValue, maxValue)) return 0.0f;
    return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::SetNormalizedValue(float n) { SetValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(n))); }

void Slider::SetFromPointer(Vector2 p) {
    const auto* rt = dynamic_cast<const RectTransform*>(&transform());
    if (!rt) return;
    const Rect r = rt->GetCanvasRect();
    float n = 0.0f;
    switch (direction) {
        case Direction::LeftToRight:
            n = r.width > 0 ? (p.x - r.x) / r.width : 0;
            break;
        case Direction::RightToLeft:
            // With the rectangle from 100 to 300, a pointer at 150 gives (300 - 150) / 200 = 0.75.
            // Drags beyond the ends give fractions outside 0 to 1, which SetNormalizedValue()
            // clamps.
            n = r.width > 0 ? (r.xMax() - p.x) / r.width : 0;
            break;
        case Direction::BottomToTop:
            n = r.height > 0 ? (p.y - r.y) / r.height : 0;
            break;
        case Direction::TopToBottom:
            n = r.height > 0 ? (r.yMax() - p.y) / r.height : 0;
            break;
    }
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

bool Slider::OnKey(Key key, KeyMods) {
    if (!IsInteractable()) return false;
    // A range of 0 to 50 moves by 5 per key press.
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    const bool horizontalDir = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int sign = 0;
    if (horizontalDir && key == Key::Left) sign = -1;
    if (horizontalDir && key == Key::Right) sign = 1;
    if (!horizontalDir && key == Key::Down) sign = -1;
    if (!horizontalDir && key == Key::Up) sign = 1;
    // Keys across the slider's axis are reported as not handled.
    if (sign == 0) return false;
    SetValue(value() + (reversed ? -sign : sign) * step);
    return true;
}
