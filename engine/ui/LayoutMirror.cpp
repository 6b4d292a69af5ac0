/*
 * Flips a UI subtree left to right by editing its settings: anchors, pivots, paddings, alignments
 * and fill order. The walk goes from parent to child, and a rectangle is flipped directly only if
 * no group on its parent places it. Each edit reverses itself when repeated, up to float rounding.
 * No layout is rebuilt here, so grouped children move only when their group next runs.
 */
#include "engine/ui/LayoutMirror.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using Anchor = Text::TextAnchor;

Anchor Mirrored(Anchor a) {
    switch (a) {
        case Anchor::UpperLeft:
            return Anchor::UpperRight;
        case Anchor::UpperRight:
            return Anchor::UpperLeft;
        case Anchor::MiddleLeft:
            return Anchor::MiddleRight;
        case Anchor::MiddleRight:
            return Anchor::MiddleLeft;
        case Anchor::LowerLeft:
            return Anchor::LowerRight;
        case Anchor::LowerRight:
            return Anchor::LowerLeft;
        default:
            return a;
    }
}

// Whether the parent's layout group writes this rectangle. A disabled group counts too, so
// that mirroring twice gives back the same layout whatever was switched on in between.
bool PlacedByGroup(const Transform& t) {
    const Transform* p = t.parent();
    return p && p->gameObject().GetComponent<LayoutGroup>() != nullptr;
}

void MirrorRect(RectTransform& rt) {
    // Saved because the next line overwrites it. Anchors 0 to 0.25 become 0.75 to 1, still with
    // the minimum first.
    const float minX = rt.anchorMin.x;
    rt.anchorMin.x = 1.0f - rt.anchorMax.x;
    rt.anchorMax.x = 1.0f - minX;
    rt.pivot.x = 1.0f - rt.pivot.x;
    rt.anchoredPosition.x = -rt.anchoredPosition.x;
}

void MirrorObject(GameObject& go) {
    for (LayoutGroup* g : go.GetComponents<LayoutGroup>()) {
        std::swap(g->padding.left, g->padding.right);
        g->childAlignment = Mirrored(g->childAlignment);
        // Only rows reverse their order; a vertical list reads downwards either way.
        if (auto* row = dynamic_cast<HorizontalLayoutGroup*>(g)) row->reverseArrangement = !row->reverseArrangement;
        if (auto* grid = dynamic_cast<GridLayoutGroup*>(g)) {
            using C = GridLayoutGroup::Corner;
            switch (grid->startCorner) {
                case C::UpperLeft: grid->startCorner = C::UpperRight; break;
                case C::UpperRight: grid->startCorner = C::UpperLeft; break;
                case C::LowerLeft: grid->startCorner = C::LowerRight; break;
                case C::LowerRight: grid->startCorner = C::LowerLeft; break;
            }
        }
    }
    for (Text* t : go.GetComponents<Text>()) {
        t->alignment = Mirrored(t->alignment);
        // Toggled with the alignment, so it tells whether the current value is a flipped one.
        t->alignmentMirrored = !t->alignmentMirrored;
    }
}

void MirrorBelow(Transform& t, const std::function<bool(const GameObject&)>& skipInside) {
    // Inactive children are visited too, so they are already mirrored when shown later.
    for (int i = 0; i < t.childCount(); ++i) {
        Transform& child = *t.GetChild(i);
        if (auto* rt = dynamic_cast<RectTransform*>(&child); rt && !PlacedByGroup(child)) MirrorRect(*rt);
        // Asked after the child's rectangle is flipped: a skipped object moves to its mirrored
        // place while its own components and everything below stay unchanged.
        if (skipInside && skipInside(child.gameObject())) continue;
        MirrorObject(child.gameObject());
        MirrorBelow(child, skipInside);
    }
}

}  // namespace

void LayoutMirror::Mirror(Transform& root, const std::function<bool(const GameObject&)>& skipInside) {
    // The root's own rectangle stays as it is, and skipInside is not asked about the root.
    MirrorObject(root.gameObject());
    MirrorBelow(root, skipInside);
}
