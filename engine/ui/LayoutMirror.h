#pragma once
// Mirrors a layout designed for left-to-right reading so that it reads right to left:
//
//   LayoutMirror::Mirror(screen.transform());   // columns swap sides, texts their alignment
//   LayoutMirror::Mirror(screen.transform());   // and back: mirroring is its own inverse
//
// Below `root` (the root's own rectangle stays where it is; its group and text are
// mirrored like everything below it):
// - a rectangle placed by hand swaps sides in its parent: anchors, pivot and position are
//   reflected about the parent's vertical centre line, sizes kept;
// - a rectangle that a layout group places is left to the group, which is mirrored instead:
//   its left and right padding and the left/right part of its child alignment swap, and a
//   horizontal or vertical group toggles `reverseArrangement`, so a row's children keep
//   their sibling order (and their paths) while showing last to first, and a grid starts
//   its rows from the other upper (or lower) corner;
// - a text's left alignment becomes right and the other way round, and `alignmentMirrored`
//   flips, so the renderer keeps the swapped alignment for Arabic texts too.
// Pictures are not flipped (icons, flags and photos read the same either way), and
// `skipInside` names objects that mirror their own insides: their rectangle follows the
// outer layout, what lies below them is left alone.
//
// Missing: slider and fill directions.

#include <functional>

class GameObject;
class Transform;

namespace LayoutMirror {

void Mirror(Transform& root, const std::function<bool(const GameObject&)>& skipInside = {});

}  // namespace LayoutMirror
