#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the slider's
// rectangle. With wholeNumbers the value is rounded (halves to even).

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return Constrain(value_); }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    bool OnKey(Key key, KeyMods mods) override;
    static void Reflect(TypeBuilder<Slider>& t);

private:
    float Constrain(float v) const;
    void SetFromPointer(Vector2 canvasPoint);
    float value_ = 0.0f;
};
