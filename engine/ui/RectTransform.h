#pragma once
// Rectangle layout of UI objects.
//
// A RectTransform places its rectangle relative to its parent's rectangle: anchors are
// fractions of the parent rectangle, `anchoredPosition` is the pivot's offset from the
// anchor reference point, and `sizeDelta` is the size beyond what the anchors span. The
// root of a Canvas spans the canvas's reference resolution.
//
// Canvas space: (0, 0) is the bottom-left corner of the root canvas and (1280, 720) its
// top-right with the default reference resolution; y grows upwards. Ancestors' scale
// applies; rotation is not taken into account for layout and hit testing.
//
// `localPosition()` of a RectTransform is derived from the anchors and the parent's rect,
// and setting it moves `anchoredPosition`, so either way of placing an object works. In
// files prefer `anchoredPosition`.

#include "engine/core/Transform.h"

class RectTransform : public Transform {
public:
    RectTransform() : Transform(/*cachesWorld=*/false) {}

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};

    // The rectangle in local space (around the pivot).
    Rect rect() const;
    // The rectangle in canvas space.
    Rect GetCanvasRect() const;
    // Canvas-space point of the pivot, and the scale from local to canvas units.
    Vector2 CanvasPivot() const;
    Vector2 CanvasScale() const;

    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 p) override;
    void SetSizeWithCurrentAnchors(bool vertical, float size);
    // Moves the object by a canvas-space offset.
    void MoveInCanvas(Vector2 canvasDelta);

    void CopyFrom(const Transform& other) override;
    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    // The parent's rectangle in the parent's local space (empty when there is none).
    Rect ParentRect() const;
    bool IsCanvasRoot() const;
    Vector2 AnchorReference() const;
};
