#pragma once
// The primary pointer (a touch, or the left mouse button) as world code needs it: held or
// not. The input backend writes it once a frame; headless runs and tests set it directly.

struct Pointer {
    inline static bool primaryHeld = false;
};
