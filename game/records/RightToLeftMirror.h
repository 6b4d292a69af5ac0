#pragma once
// A screen (or any part of one) laid out for left-to-right reading that mirrors while the
// language reads right to left, and mirrors back when it no longer does: columns swap
// sides, rows of a layout group run last to first, texts swap their alignment (see
// LayoutMirror). It follows language changes at once, like the labels of Localize, so an
// open screen turns with the language.
//
//   {"$type": "RightToLeftMirror"}      on a screen's root object, in its screen file
//
// Rows instantiated from a template inside the mirrored part come out as the template is,
// mirrored or not, and turn with it on the next change. A mirror below another one mirrors
// its own part; the outer one leaves that part to it.

#include <cstddef>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class RightToLeftMirror : public Behaviour {
public:
    // Whether the part below is mirrored now. Copied with the object, so that a copy of a
    // mirrored object knows it is; files leave it false, as they hold left-to-right layouts.
    bool mirrored = false;

    void OnEnable() override;
    void OnDisable() override;
    // Mirrors or mirrors back to match the current language.
    void Apply();
    static void Reflect(TypeBuilder<RightToLeftMirror>& t);
    // Makes the component known to the scene loader (once; later calls do nothing).
    static void Register();

private:
    std::size_t listener_ = 0;
};
