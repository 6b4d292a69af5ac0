/*
 * Scrolls by shifting the content's anchoredPosition, with all measuring done in canvas space.
 * Drag and wheel input go through MoveContent(), which applies the axis and movement rules, and
 * then Settle(), which fires onValueChanged if the normalized position differs from the last one
 * reported. dragging_ suspends the elastic correction while the pointer holds the content, and
 * LateUpdate() corrects and reports again each frame.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"

Rect ScrollRect::ViewCanvasRect() const {
    if (RectTransform* v = viewport.Get()) return v->GetCanvasRect();
    const auto* rt = dynamic_cast<const RectTransform*>(&transform());
    return rt ? rt->GetCanvasRect() : Rect();
}

// For a view spanning 0 to 100 and content 300 wide: content starting at 20 leaves a gap on the
// left, so the fix is -20; starting at -250 it ends at 50, so the fix is +50.
Vector2 ScrollRect::OutOfBounds() const {
    RectTransform* c = content.Get();
    if (!c) return {};
    const Rect view = ViewCanvasRect();
    const Rect r = c->GetCanvasRect();
    Vector2 fix;
    if (horizontal) {
        if (r.width <= view.width)
            fix.x = view.x - r.x;  // short content sits at the left
        else if (r.x > view.x)
            fix.x = view.x - r.x;
        else if (r.xMax() < view.xMax())
            fix.x = view.xMax() - r.xMax();
    }
    if (vertical) {
        if (r.height <= view.height)
            fix.y = view.yMax() - r.yMax();  // short content sits at the top
        else if (r.yMax() < view.yMax())
            fix.y = view.yMax() - r.yMax();
        else if (r.y > view.y)
            fix.y = view.y - r.y;
    }
    return fix;
}

void ScrollRect::MoveContent(Vector2 d) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    c->MoveInCanvas(d);
    // An elastic drag may leave the content out of bounds; OnEndDrag() brings it back.
    if (movementType == MovementType::Clamped || (movementType == MovementType::Elastic && !dragging_))
        c->MoveInCanvas(OutOfBounds());
}

void ScrollRect::Settle() {
    const Vector2 now = normalizedPosition();
    if (!(now == lastReported_)) {
        // Stored before the event fires, so a listener that sets the position again is compared
        // with the new value. The start value (-1, -1) lies outside the usual range, so the first
        // position normally gets reported.
        lastReported_ = now;
        onValueChanged.Invoke(now);
    }
}

Vector2 ScrollRect::normalizedPosition() const {
    RectTransform* c = content.Get();
    if (!c) return {};
    const Rect view = ViewCanvasRect();
    const Rect r = c->GetCanvasRect();
    auto axis = [](float viewMin, float viewSize, float contentMin, float contentSize) {
        // Content that fits has no scroll range, and dividing by it could mean dividing by zero,
        // so the answer is just one end or the other.
        if (contentSize <= viewSize) return viewMin > contentMin ? 1.0f : 0.0f;
        return (viewMin - contentMin) / (contentSize - viewSize);
    };
    return {axis(view.x, view.width, r.x, r.width), axis(view.y, view.height, r.y, r.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Rect view = ViewCanvasRect();
    const Rect r = c->GetCanvasRect();
    Vector2 d;
    // Solves normalizedPosition() for the content's edge: with a view of 100, content of 300 and
    // p.x 0.25, the content starts 50 left of the view. Axes that fit stay put.
    if (horizontal && r.width > view.width) d.x = (view.x - Mathf::Clamp01(p.x) * (r.width - view.width)) - r.x;
    if (vertical && r.height > view.height) d.y = (view.y - Mathf::Clamp01(p.y) * (r.height - view.height)) - r.y;
    c->MoveInCanvas(d);
    Settle();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content) return;
    dragging_ = true;
    // From where the press began, so the content follows the finger from the first pixel.
    dragStartPointer_ = e.pressPosition;
    const Rect r = content->GetCanvasRect();
    dragStartContent_ = {r.x, r.y};
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.Get();
    if (!dragging_ || !c) return;
    const Rect r = c->GetCanvasRect();
    // Measured from the start of the drag, not from the last event. After a clamped drag
    // overshoots the edge by 30, the content waits until the pointer has come back those 30.
    Vector2 target = dragStartContent_ + (e.position - dragStartPointer_);
    MoveContent({target.x - r.x, target.y - r.y});
    Settle();
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
    if (RectTransform* c = content.Get(); c && movementType != MovementType::Unrestricted)
        c->MoveInCanvas(OutOfBounds());
    Settle();
}

void ScrollRect::OnScroll(PointerEventData& e) {
    const Vector2 s = e.scrollDelta * scrollSensitivity;
    // Wheel down (negative) moves the content up to show what lies below; a wheel to the
    // right moves it left. A plain wheel scrolls a horizontal-only view sideways.
    Vector2 d{-s.x, -s.y};
    // Wheel down gives a negative s.y, so the content moves left and shows what lies to the right.
    if (horizontal && !vertical && s.x == 0) d.x = s.y;
    MoveContent(d);
    Settle();
}

void ScrollRect::LateUpdate() {
    // Content may have grown or shrunk since the last frame.
    if (!dragging_ && movementType != MovementType::Unrestricted)
        if (RectTransform* c = content.Get()) c->MoveInCanvas(OutOfBounds());
    Settle();
}
