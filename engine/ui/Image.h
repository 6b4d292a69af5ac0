#pragma once
// A sprite picture, optionally drawn partly filled (gauges, timers).

#include <memory>

#include "engine/ui/Graphic.h"

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Fill origins, by method: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
    // Radial360 0 bottom, 1 right, 2 top, 3 left.

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (the gauges compute ratios that may stray outside).
    void SetFillAmount(float v) { fillAmount_ = Mathf::Clamp01(v != v ? 0.0f : v); }

    static void Reflect(TypeBuilder<Image>& t);

private:
    float fillAmount_ = 1.0f;
};
