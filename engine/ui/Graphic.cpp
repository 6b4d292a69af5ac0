/*
 * Looks up a graphic's rect transform and canvas, and hit-tests points against its rectangle;
 * without a RectTransform the test fails.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(true); }

bool Graphic::Raycast(Vector2 canvasPoint) const {
    const RectTransform* rt = rectTransform();
    return rt && rt->GetCanvasRect().Contains(canvasPoint);
}
