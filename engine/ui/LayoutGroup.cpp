/*
 * Computes rectangles for lists and grids and writes them into the children's RectTransforms. In
 * LateUpdate a group or fitter with an enabled one above it does nothing; the topmost rebuilds its
 * subtree in two passes. The first sizes fitted objects from the leaves up, through PreferredSize;
 * the second runs SetLayout from the root down, so a group divides a rectangle its parent has
 * already settled. No sizes are cached here: the RectTransforms themselves carry them from one
 * pass to the next.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace {
Vector2 SizeOf(const RectTransform& rt) {
    const Rect r = rt.rect();
    return {r.width, r.height};
}

// True when an enabled group or fitter above `t` lays out the subtree that holds it.
bool LaidOutFromAbove(const Transform& t) {
    // Starts at the parent, so components on the object of `t` itself do not count, and climbs to
    // the root, so a plain object in between does not hide a group higher up.
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        const GameObject& go = p->gameObject();
        for (const LayoutGroup* g : go.GetComponents<LayoutGroup>())
            if (g->enabled()) return true;
        for (const ContentSizeFitter* f : go.GetComponents<ContentSizeFitter>())
            if (f->enabled()) return true;
    }
    return false;
}

void FitBottomUp(RectTransform& rt) {
    // Children go first because the group's PreferredSize, which Fit uses, reads their current
    // rectangles. Inactive children are skipped, as they are in LayoutChildren.
    for (int i = 0; i < rt.childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(rt.GetChild(i)); child && child->gameObject().activeSelf())
            FitBottomUp(*child);
    for (ContentSizeFitter* f : rt.gameObject().GetComponents<ContentSizeFitter>())
        if (f->enabled()) f->Fit();
}

void LayOutTopDown(RectTransform& rt) {
    // The object's own groups run before the descent, since they may resize a child whose group
    // then measures itself by that new size.
    for (LayoutGroup* g : rt.gameObject().GetComponents<LayoutGroup>())
        if (g->enabled()) g->SetLayout();
    for (int i = 0; i < rt.childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(rt.GetChild(i)); child && child->gameObject().activeSelf())
            LayOutTopDown(*child);
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
    // Fitting first lets the groups align and space their children by the sizes the fitters chose.
    FitBottomUp(root);
    LayOutTopDown(root);
}

// ---- LayoutGroup --------------------------------------------------------------------------

RectTransform* LayoutGroup::OwnRect() const { return dynamic_cast<RectTransform*>(&transform()); }

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    const Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(t.GetChild(i)); child && child->gameObject().activeSelf())
            out.push_back(child);
    return out;
}

void LayoutGroup::Place(RectTransform& child, float x, float y, float w, float h) {
    // With both anchors on one point, sizeDelta is the full size; with stretched anchors it would
    // be added to a share of the parent's size.
    child.anchorMin = child.anchorMax = {0.0f, 1.0f};
    child.sizeDelta = {w, h};
    // anchoredPosition locates the pivot, with y upwards, so the top-left offset is shifted by the
    // pivot and y is negated. For x 10, y 20, size 100 x 50 and a centred pivot it becomes (60,
    // -45).
    child.anchoredPosition = {x + w * child.pivot.x, -(y + h * (1.0f - child.pivot.y))};
}

Vector2 LayoutGroup::AlignedOffset(Vector2 inner, Vector2 size) const {
    // Relies on TextAnchor being numbered row by row, three to a row: value 5 gives fx 1 and fy
    // 0.5, the middle right.
    const int a = static_cast<int>(childAlignment);
    const float fx = (a % 3) * 0.5f;  // left, centre, right
    const float fy = (a / 3) * 0.5f;  // upper, middle, lower
    // A block larger than the inner rectangle makes the difference negative, so centred content
    // overhangs both sides equally.
    return {padding.left + (inner.x - size.x) * fx, padding.top + (inner.y - size.y) * fy};
}

void LayoutGroup::LateUpdate() {
    RectTransform* rt = OwnRect();
    if (rt && !LaidOutFromAbove(*rt)) LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
}

// ---- horizontal and vertical --------------------------------------------------------------

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
    const std::vector<RectTransform*> children = LayoutChildren();
    float main = 0.0f, cross = 0.0f;
    for (const RectTransform* c : children) {
        const Vector2 s = SizeOf(*c);
        // "main" is the axis the children are stacked along. A row of 100 x 40 and 60 x 50 with
        // spacing 8 needs 168 along it and 50 across, before padding.
        main += vertical_ ? s.y : s.x;
        cross = std::max(cross, vertical_ ? s.x : s.y);
    }
    // The test for empty also keeps the unsigned size() - 1 from wrapping round.
    if (!children.empty()) main += spacing * float(children.size() - 1);
    return vertical_ ? Vector2{cross + padding.horizontal(), main + padding.vertical()}
                     : Vector2{main + padding.horizontal(), cross + padding.vertical()};
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    RectTransform* rt = OwnRect();
    if (!rt) return;
    std::vector<RectTransform*> children = LayoutChildren();
    if (children.empty()) return;
    // Reversed before the sizes are collected, so sizes[i] still belongs to children[i].
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    const Vector2 own = SizeOf(*rt);
    const Vector2 inner{std::max(0.0f, own.x - padding.horizontal()), std::max(0.0f, own.y - padding.vertical())};
    const float innerMain = vertical_ ? inner.y : inner.x;
    const float innerCross = vertical_ ? inner.x : inner.y;
    const bool controlMain = vertical_ ? childControlHeight : childControlWidth;
    const bool controlCross = vertical_ ? childControlWidth : childControlHeight;
    const float gaps = spacing * float(children.size() - 1);
    // An inner length of 320 with three children and spacing 10 leaves 300, or 100 each. If the
    // gaps alone exceed the room, children get 0 rather than a negative size.
    const float shared = std::max(0.0f, (innerMain - gaps) / float(children.size()));

    std::vector<Vector2> sizes;  // (main, cross)
    // Starts with the gaps, so that once the loop has added the children it is the length of the
    // whole block.
    float total = gaps;
    for (const RectTransform* c : children) {
        const Vector2 s = SizeOf(*c);
        Vector2 mc{vertical_ ? s.y : s.x, vertical_ ? s.x : s.y};
        if (controlMain) mc.x = shared;
        if (controlCross) mc.y = innerCross;
        total += mc.x;
        sizes.push_back(mc);
    }
    const int a = static_cast<int>(childAlignment);
    // The alignment's row or column becomes the fraction of free space put before the block. In a
    // column with 320 inside and a block of 170, a middle alignment starts it 75 below the
    // padding.
    const float mainFraction = vertical_ ? (a / 3) * 0.5f : (a % 3) * 0.5f;
    const float crossFraction = vertical_ ? (a % 3) * 0.5f : (a / 3) * 0.5f;
    float along = (vertical_ ? padding.top : padding.left) + (innerMain - total) * mainFraction;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Vector2 mc = sizes[i];
        // Worked out per child, so children of different widths in a column are each aligned on
        // their own.
        const float across = (vertical_ ? padding.left : padding.top) + (innerCross - mc.y) * crossFraction;
        if (vertical_)
            Place(*children[i], across, along, mc.y, mc.x);
        else
            Place(*children[i], along, across, mc.x, mc.y);
        along += mc.x + spacing;
    }
}

// ---- grid -----------------------------------------------------------------------------------

void GridLayoutGroup::Shape(int count, float innerWidth, int& columns, int& rows) const {
    // Keeps a zero or negative count from dividing by zero below.
    const int fixed = std::max(1, constraintCount);
    switch (constraint) {
        case Constraint::FixedColumnCount:
            columns = fixed;
            break;
        case Constraint::FixedRowCount:
            // Rounds up, so that the children fit in the permitted rows: 7 children in 3 rows need
            // 3 columns.
            columns = std::max(1, (count + fixed - 1) / fixed);
            break;
        case Constraint::Flexible: {
            // As many columns as fit; sizes come from files, so a zero, negative or
            // non-finite size must not turn into a wild column count.
            const double step = double(cellSize.x) + spacing.x;
            // Each column but the last brings a gap, so one spacing is added to the width before
            // dividing: 500 wide with cells of 120 and spacing 12 gives 512 / 132, so 3 columns.
            // The 0.001 keeps rounding from losing a column that fits exactly. A step that is not
            // positive puts all children in one row.
            const double fit = step > 0.0 ? std::floor((double(innerWidth) + spacing.x + 0.001) / step) : count;
            // Capped at the child count while still a double, because converting an out-of-range
            // double to int is undefined. NaN fails the comparison and gives 1.
            columns = fit >= 1.0 ? int(std::min<double>(fit, std::max(count, 1))) : 1;
            break;
        }
    }
    // Rounded up for a partly filled last row. With a fixed row count there can be fewer rows than
    // asked for: 5 children in 4 rows get 2 columns and so 3 rows.
    rows = count == 0 ? 0 : (count + columns - 1) / columns;
    if (constraint == Constraint::FixedRowCount) rows = std::min(rows, fixed);
}

Vector2 GridLayoutGroup::PreferredSize() const {
    const int count = int(LayoutChildren().size());
    const RectTransform* rt = OwnRect();
    // The current width decides how a flexible grid wraps, and through that its preferred height.
    const float innerWidth = rt ? SizeOf(*rt).x - padding.horizontal() : 0.0f;
    int columns = 0, rows = 0;
    Shape(count, innerWidth, columns, rows);
    // Unfilled columns take no room: 3 children under a fixed count of 5 ask for the width of 3.
    columns = std::min(columns, std::max(count, 1));
    // n cells have n - 1 gaps between them: 3 cells of 120 with spacing 12 take 384.
    const auto extent = [](int n, float cell, float gap) { return n > 0 ? n * cell + (n - 1) * gap : 0.0f; };
    return {extent(columns, cellSize.x, spacing.x) + padding.horizontal(),
            extent(rows, cellSize.y, spacing.y) + padding.vertical()};
}

void GridLayoutGroup::SetLayout() {
    RectTransform* rt = OwnRect();
    if (!rt) return;
    const std::vector<RectTransform*> children = LayoutChildren();
    if (children.empty()) return;
    const Vector2 own = SizeOf(*rt);
    const Vector2 inner{own.x - padding.horizontal(), own.y - padding.vertical()};
    int columns = 0, rows = 0;
    Shape(int(children.size()), inner.x, columns, rows);
    // The block is aligned by the columns in use, so a single short row is centred by its real
    // width.
    const int usedColumns = std::min(columns, int(children.size()));
    const Vector2 block{usedColumns * cellSize.x + (usedColumns - 1) * spacing.x,
                        rows * cellSize.y + (rows - 1) * spacing.y};
    const Vector2 origin = AlignedOffset(inner, block);
    const bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    const bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Indices fill rows from the upper left, then are flipped for other corners. With 3
        // columns in use, index 3 is column 0 of row 1, and column 2 when filling from the right.
        // A short last row then hugs the right edge.
        int col = int(i) % columns, row = int(i) / columns;
        if (fromRight) col = usedColumns - 1 - col;
        if (fromBottom) row = rows - 1 - row;
        Place(*children[i], origin.x + col * (cellSize.x + spacing.x), origin.y + row * (cellSize.y + spacing.y),
              cellSize.x, cellSize.y);
    }
}

// ---- content size fitter ----------------------------------------------------------------------

void ContentSizeFitter::Fit() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) return;
    const LayoutGroup* group = nullptr;
    // If several groups are enabled, the last one found is used.
    for (const LayoutGroup* g : gameObject().GetComponents<LayoutGroup>())
        if (g->enabled()) group = g;
    if (!group) return;
    // Measured once, before either axis is written, so setting the width does not alter the height
    // applied here.
    const Vector2 want = group->PreferredSize();
    if (horizontalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(false, want.x);
    if (verticalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(true, want.y);
}

void ContentSizeFitter::LateUpdate() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (rt && !LaidOutFromAbove(*rt)) LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
}

// ---- fields -----------------------------------------------------------------------------------

void RectOffset::Reflect(TypeBuilder<RectOffset>& t) {
    // Same order as the [left, right, top, bottom] array in the header's example.
    t.Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
}

void LayoutGroup::Reflect(TypeBuilder<LayoutGroup>& t) {
    t.Field("padding", &LayoutGroup::padding).Field("childAlignment", &LayoutGroup::childAlignment);
}

void HorizontalOrVerticalLayoutGroup::Reflect(TypeBuilder<HorizontalOrVerticalLayoutGroup>& t) {
    // Only the fields declared by this class are listed; padding and childAlignment are registered
    // in LayoutGroup::Reflect.
    t.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

void GridLayoutGroup::Reflect(TypeBuilder<GridLayoutGroup>& t) {
    // These strings are the spellings used for enum values in layout data, as in the header's
    // "FixedColumnCount" example.
    DefineEnum<Constraint>({{"Flexible", Constraint::Flexible},
                            {"FixedColumnCount", Constraint::FixedColumnCount},
                            {"FixedRowCount", Constraint::FixedRowCount}});
    DefineEnum<Corner>({{"UpperLeft", Corner::UpperLeft},
                        {"UpperRight", Corner::UpperRight},
                        {"LowerLeft", Corner::LowerLeft},
                        {"LowerRight", Corner::LowerRight}});
    t.Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount)
        .Field("startCorner", &GridLayoutGroup::startCorner);
}

void ContentSizeFitter::Reflect(TypeBuilder<ContentSizeFitter>& t) {
    DefineEnum<FitMode>({{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}});
    t.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
}
