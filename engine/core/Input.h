#pragma once
// What the player pressed, as game code asks it: was anything pressed this frame? The input
// backend sets it while it handles the frame's events (a key, a mouse button, a touch, a
// controller button going down); the frame loop clears it once the frame is over, so one
// press is seen by one frame. Headless runs and tests may set it directly.

struct Input {
    inline static bool anyKeyDown = false;
};
