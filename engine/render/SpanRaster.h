#pragma once
// Flat-coloured triangles filled row by row straight into a 32-bit picture in memory: what
// the SDL backend uses for plain triangles when SDL's software renderer draws the frame.
//
//   SpanTarget t{pixels, pitchInPixels, width, height, {0, 0, width, height}};
//   FillTriangle(t, xy, packedColour, alpha);
//
// SDL's own software path tests every pixel of a triangle's bounding box, and fills a
// translucent triangle into a fresh picture of that box before blending it over: for the
// long ground strips, the fans of the shadows and the dust puffs of a race most of that
// work lands outside the triangle. Here each row's span is worked out from the edges and
// only its pixels are touched, blended in place.
//
// The pixels are the ones SDL's software renderer covers, so a frame looks the same
// whichever path drew it: corners cut to whole pixels (toward zero), each pixel sampled at
// its centre, shared edges owned by one triangle (the top-left rule), and translucent
// colours blended as SDL blends them into a 32-bit target.
//
// Translucent rectangles are blended here too: SDL's generic per-pixel path for them costs
// more than a race's whole world once panels cover a few hundred thousand pixels.
//
// Implemented: triangles of a uniform colour or a tinted picture, opaque or blended, any
// winding; blended rectangles; a clip rectangle.
// Missing: colours varying across a triangle (the caller leaves those to SDL).

#include <cstdint>

struct SpanClip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels [x0, x1) x [y0, y1)
};

struct SpanTarget {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;  // pixels from one row to the next
    int width = 0, height = 0;
    SpanClip clip;  // drawing stays inside it (and inside the picture)
    // Where each 8-bit channel sits in a pixel (aShift -1: no alpha byte, written as 0).
    int rShift = 0, gShift = 8, bShift = 16, aShift = 24;
};

// A picture to map onto triangles: 4 bytes a pixel (R, G, B, A), rows from the top.
struct SpanTexture {
    const std::uint8_t* rgba = nullptr;
    int width = 0, height = 0;
};

// One triangle with corners `xy` (x0, y0, x1, y1, x2, y2, in pixels). `color` is packed in the
// target's layout with an opaque alpha byte; `alpha` is the triangle's opacity: 255 writes
// the colour, 0 leaves the picture alone, anything between blends over what is there.
void FillTriangle(const SpanTarget& target, const float xy[6], std::uint32_t color, std::uint8_t alpha);

// A triangle showing `texture`, `uv` (u0, v0, u1, v1, u2, v2) running 0..1 over it, each texel
// taken nearest, multiplied by `tint` (r, g, b, a, 0..255) and blended over the picture by
// its alpha, as SDL's software renderer maps and mixes it.
void FillTexturedTriangle(const SpanTarget& target, const float xy[6], const float uv[6], const SpanTexture& texture,
                          const std::uint8_t tint[4]);

// The pixels [x, x + w) x [y, y + h) (cut to whole pixels toward zero, at least one each way,
// as SDL takes a filled rectangle) blended with `color` at `alpha`, in SDL's rounding for
// rectangles, which differs from its triangles'.
void BlendRect(const SpanTarget& target, float x, float y, float w, float h, std::uint32_t color, std::uint8_t alpha);
