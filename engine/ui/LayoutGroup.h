#pragma once
// Layout groups: lists and grids placed by rule instead of by hand-set coordinates.
//
//   {"$type": "VerticalLayoutGroup", "padding": [10, 10, 20, 20], "spacing": 8,
//    "childAlignment": "UpperCenter", "childControlWidth": true}
//   {"$type": "GridLayoutGroup", "cellSize": [120, 120], "spacing": [12, 12],
//    "constraint": "FixedColumnCount", "constraintCount": 10}
//   {"$type": "ContentSizeFitter", "verticalFit": "PreferredSize"}   (a scroll list's content)
//
// A group places its active children, in sibling order, inside its rectangle less the
// padding ([left, right, top, bottom]); it writes their RectTransforms (anchored to its
// top-left corner, sizes in `sizeDelta`), so drawing and hit testing, which read the
// RectTransforms, follow without knowing about groups. A horizontal or vertical group
// keeps each child's own size unless it controls that axis: then the child fills the cross
// axis, or shares the main axis equally. A grid gives every child `cellSize`, filling rows
// from the top-left. The block of children sits in the inner rectangle by
// `childAlignment`. A ContentSizeFitter sizes its object to what the object's group needs
// (padding, children and spacing), so a scroll list's content grows with its rows.
//
// Layout runs after LateUpdate of the frame, from the outermost group or fitter down:
// fitters bottom-up first (a fitted child is measured before its parent), then groups
// top-down. Code that must read laid-out rectangles before the next frame calls
// `LayoutRebuilder::ForceRebuildLayoutImmediate`.
//
// `reverseArrangement` places a horizontal or vertical group's children from the last to the
// first (a row mirrored for right-to-left reading keeps its sibling order and its paths).
//
// Implemented: the above. Missing: per-child layout elements (minimum, preferred and
// flexible sizes), start corners other than the top-left.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"

class RectTransform;

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    static void Reflect(TypeBuilder<RectOffset>& t);
};

class LayoutGroup : public Behaviour {
public:
    using TextAnchor = Text::TextAnchor;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children in the current rectangle.
    virtual void SetLayout() = 0;
    // The size the children need, padding included.
    virtual Vector2 PreferredSize() const = 0;

    void LateUpdate() override;
    static void Reflect(TypeBuilder<LayoutGroup>& t);

protected:
    // The children the group places: active ones with a RectTransform, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    RectTransform* OwnRect() const;
    // Puts `child` at (x, y) from the top-left corner of this rectangle (y downwards), size w x h.
    static void Place(RectTransform& child, float x, float y, float w, float h);
    // Offset of a block of `size` inside the inner rectangle, by childAlignment.
    Vector2 AlignedOffset(Vector2 inner, Vector2 size) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool reverseArrangement = false;

    void SetLayout() override;
    Vector2 PreferredSize() const override;
    static void Reflect(TypeBuilder<HorizontalOrVerticalLayoutGroup>& t);

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    // The cell of the first child; rows fill away from it (UpperRight: right to left).
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    Corner startCorner = Corner::UpperLeft;

    void SetLayout() override;
    Vector2 PreferredSize() const override;
    static void Reflect(TypeBuilder<GridLayoutGroup>& t);

private:
    // Columns and rows for `count` children in a rectangle `innerWidth` wide.
    void Shape(int count, float innerWidth, int& columns, int& rows) const;
};

class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Sizes the object to its group's preferred size on the fitted axes.
    void Fit();
    void LateUpdate() override;
    static void Reflect(TypeBuilder<ContentSizeFitter>& t);
};

namespace LayoutRebuilder {
// Lays out the tree below `root` now: fitters bottom-up, then groups top-down.
void ForceRebuildLayoutImmediate(RectTransform& root);
}  // namespace LayoutRebuilder
