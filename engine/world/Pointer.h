#pragma once
// The primary pointer (a touch, or the left mouse button) as world code needs it: held or
// not, and how far it was dragged this frame. The input backend writes it once a frame;
// headless runs and tests set it directly. A press that a widget takes (a button) is not
// held for the world, so pressing a button never swings the free-look camera.

#include "engine/core/Math.h"

struct Pointer {
    inline static bool primaryHeld = false;
    // Window pixels the held pointer moved during the last frame's input (x right, y down).
    inline static Vector2 dragDelta{};
};
