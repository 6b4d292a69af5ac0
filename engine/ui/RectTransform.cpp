/*
 * Places rectangles by walking up the parent chain: rect() sizes a rectangle from its parent's,
 * AnchorReference() turns the anchors into a point there, and CanvasPivot() and CanvasScale()
 * carry the result up to the canvas root, where the recursion ends. Results are computed anew from
 * the public layout fields on each call, so changing a parent shows in its children at once, at a
 * cost that grows with nesting depth.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace {
const RectTransform* ParentRT(const Transform& t) { return dynamic_cast<const RectTransform*>(t.parent()); }
}  // namespace

bool RectTransform::IsCanvasRoot() const {
    if (ParentRT(*this)) return false;
    return gameObject().GetComponent<Canvas>() != nullptr;
}

Rect RectTransform::ParentRect() const {
    if (const RectTransform* p = ParentRT(*this)) return p->rect();
    return Rect();
}

Rect RectTransform::rect() const {
    Vector2 size;
    if (IsCanvasRoot()) {
        size = gameObject().GetComponent<Canvas>()->referenceResolution;
    } else {
        const Rect p = ParentRect();
        size = {p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    }
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

// With stretched anchors the pivot picks the point between them: anchors 0.2 and 0.6 with pivot
// 0.5 give the fraction 0.4 of the parent's width.
Vector2 RectTransform::AnchorReference() const {
    const Rect p = ParentRect();
    const Vector2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                    anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    return {p.x + p.width * a.x, p.y + p.height * a.y};
}

Vector3 RectTransform::localPosition() const {
    if (IsCanvasRoot()) return localPosition_;
    const Vector2 ref = AnchorReference();
    return {ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, localPosition_.z};
}

// Inverse of localPosition(). Off the canvas root, only z lands in localPosition_; x and y become
// an offset from the anchor reference.
void RectTransform::SetLocalPosition(Vector3 p) {
    localPosition_.z = p.z;
    if (IsCanvasRoot()) {
        localPosition_ = p;
        return;
    }
    const Vector2 ref = AnchorReference();
    anchoredPosition = {p.x - ref.x, p.y - ref.y};
}

Vector2 RectTransform::CanvasScale() const {
    if (IsCanvasRoot()) return {1, 1};
    const RectTransform* p = ParentRT(*this);
    const Vector2 ps = p ? p->CanvasScale() : Vector2{1, 1};
    return {ps.x * localScale_.x, ps.y * localScale_.y};
}

Vector2 RectTransform::CanvasPivot() const {
    if (IsCanvasRoot()) {
        const Vector2 size = gameObject().GetComponent<Canvas>()->referenceResolution;
        return {size.x * pivot.x, size.y * pivot.y};
    }
    const RectTransform* p = ParentRT(*this);
    if (!p) return {localPosition_.x, localPosition_.y};
    const Vector2 origin = p->CanvasPivot();
    // The parent's scale is the right one here: an object's own scale stretches it around its
    // pivot and doesn't move that pivot.
    const Vector2 scale = p->CanvasScale();
    const Vector3 lp = localPosition();
    return {origin.x + lp.x * scale.x, origin.y + lp.y * scale.y};
}

Rect RectTransform::GetCanvasRect() const {
    const Rect r = rect();
    const Vector2 o = CanvasPivot();
    const Vector2 s = CanvasScale();
    const float x0 = o.x + r.x * s.x, x1 = o.x + r.xMax() * s.x;
    const float y0 = o.y + r.y * s.y, y1 = o.y + r.yMax() * s.y;
    // A negative scale swaps the edges, so they are sorted again.
    return Rect::MinMax(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

void RectTransform::SetSizeWithCurrentAnchors(bool vertical, float size) {
    const Rect p = ParentRect();
    if (vertical)
        sizeDelta.y = size - p.height * (anchorMax.y - anchorMin.y);
    else
        sizeDelta.x = size - p.width * (anchorMax.x - anchorMin.x);
}

// Divides by the parent's scale because anchoredPosition is in parent units: 10 canvas units under
// scale 2 add 5. On an axis scaled to zero nothing moves, which avoids the division.
void RectTransform::MoveInCanvas(Vector2 d) {
    const RectTransform* p = ParentRT(*this);
    const Vector2 s = p ? p->CanvasScale() : Vector2{1, 1};
    anchoredPosition.x += s.x != 0.0f ? d.x / s.x : 0.0f;
    anchoredPosition.y += s.y != 0.0f ? d.y / s.y : 0.0f;
}

void RectTransform::CopyFrom(const Transform& other) {
    Transform::CopyFrom(other);
    if (const auto* o = dynamic_cast<const RectTransform*>(&other)) {
        anchorMin = o->anchorMin;
        anchorMax = o->anchorMax;
        pivot = o->pivot;
        anchoredPosition = o->anchoredPosition;
        sizeDelta = o->sizeDelta;
    }
}
