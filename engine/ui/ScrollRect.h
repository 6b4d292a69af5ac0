#pragma once
// A scrolling view: dragging (or the wheel) moves `content` inside `viewport` along the
// enabled axes. Clamped keeps the content covering the viewport; Elastic lets a drag pull
// past the edge and settles back when released (no spring animation); Unrestricted lets it
// go anywhere. Hit testing below the viewport is clipped to it.
//
// normalizedPosition: (0, 0) shows the bottom-left of the content, (1, 1) its top-right.

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

class ScrollRect : public UIBehaviour {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: the scroll rect's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float scrollSensitivity = 1.0f;
    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }
    Rect ViewCanvasRect() const;
    bool isDragging() const { return dragging_; }

    bool HandlesDrag() const override { return true; }
    bool HandlesScroll() const override { return true; }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<ScrollRect>& t);

private:
    // Offset that brings the content back within bounds (zero when it already is).
    Vector2 OutOfBounds() const;
    void MoveContent(Vector2 canvasDelta);
    void Settle();
    bool dragging_ = false;
    Vector2 dragStartPointer_;
    Vector2 dragStartContent_;
    Vector2 lastReported_{-1, -1};
};
