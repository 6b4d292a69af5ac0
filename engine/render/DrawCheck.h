#pragma once
// Checks of what a frame shows.
//
// CheckGraphicsInRects: every graphic a frame draws shows up, and only inside its rectangle: the
// frame is drawn once whole and once without each graphic, and the pixels that change
// must exist and lie in the graphic's rectangle (within `tolerance` pixels for
// anti-aliased edges and glyph overhang). A text that overflows its label, an image drawn
// at the wrong place or hidden under another one is reported.
//
// Needs a backend that keeps pixels (the SDL software renderer). Costs one frame per
// graphic.

#include <string>
#include <vector>

#include "engine/render/FrameRenderer.h"

struct DrawProblem {
    enum class Kind { NothingDrawn, OutsideRect };
    Kind kind;
    std::string object;   // path from the root, "Canvas/Panel/Label"
    PixelRect rect;       // where it should be
    PixelRect changed;    // bounds of the pixels that changed
    int strayPixels = 0;  // changed pixels outside rect
};

std::vector<DrawProblem> CheckGraphicsInRects(FrameRenderer& frame, float tolerance = 2.0f);
std::string Describe(const DrawProblem& p);
// "Root/Child/Leaf"
std::string ObjectPath(const GameObject& go);

// How many pixels of `area` show `colour` in some light: the world shades a face down to
// 0.6 of its colour and a texture's own sheen varies it, so a pixel counts when it is the
// colour scaled by 0.4 to 1.15, give or take `tolerance` (0 to 1 a channel, as a distance).
// A grey or a sandy pixel is not a shade of a cream or a red one. With `without` (the same
// frame drawn without one object) only the pixels that object changed count: what of it
// shows, not what lies around or in front of it.
int CountShadesOf(const Texture2D& frame, const PixelRect& area, Color colour, const Texture2D* without = nullptr,
                  float tolerance = 0.09f);
