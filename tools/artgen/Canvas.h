#pragma once
// The drawing surface of the art generator: a float RGBA picture (straight alpha, rows from
// the top, pixel centres at +0.5) and anti-aliased shapes painted over it.
//
// Shapes are signed distance functions (negative inside, in pixels); a pixel's coverage is
// how far its centre lies inside the edge, clamped to one pixel, which gives smooth edges
// for any shape the functions can describe, and unions (min), cuts (max) and outlines
// (the distance minus a width) for free. Everything here is deterministic: no clock, no
// global random state; noise is a hash of integer lattice points and a seed.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Texture2D.h"

namespace artgen {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 1;
};

// "#RRGGBB" as a colour (alpha 1).
RGBA Hex(const char* hex);
RGBA Mix(RGBA a, RGBA b, float t);
// Brightness times `f` (alpha kept).
RGBA Shade(RGBA c, float f);
RGBA WithAlpha(RGBA c, float a);

struct P {
    float x = 0, y = 0;
};

using Sdf = std::function<float(P)>;
using Paint = std::function<RGBA(P)>;

// Distances for the shapes the pictures are made of.
namespace shape {
float Circle(P p, P c, float r);
float Ellipse(P p, P c, float rx, float ry);
float RoundRect(P p, float x, float y, float w, float h, float radius);
float Box(P p, float x, float y, float w, float h);
// A segment `a`-`b` with round ends, `r` thick on each side.
float Capsule(P p, P a, P b, float r);
float Polygon(P p, const std::vector<P>& pts);
std::vector<P> StarPoints(P c, float outer, float inner, int points, float rotationDeg = -90);
// A union that blends the two shapes over `k` pixels (organic joins).
float SmoothUnion(float a, float b, float k);
}  // namespace shape

// Smooth value noise in 0..1 that repeats every `period` lattice cells (0: no repeat).
float Noise(float x, float y, std::uint32_t seed, int period = 0);
// Octaves of Noise, each twice as fine and half as strong; 0..1.
float Fbm(float x, float y, std::uint32_t seed, int octaves, int period = 0);
// A deterministic number in 0..1 from integers.
float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t seed);

class Canvas {
public:
    Canvas(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }

    void Clear(RGBA c);
    // Later painting is limited to this box (pixels); Unclip restores the whole picture.
    void Clip(float x, float y, float w, float h);
    void Unclip();

    // Paints `paint` where `sdf` is inside, anti-aliased, within the box (x0, y0)-(x1, y1).
    void Fill(float x0, float y0, float x1, float y1, const Sdf& sdf, const Paint& paint);
    void Fill(float x0, float y0, float x1, float y1, const Sdf& sdf, RGBA c);
    // Paints every pixel of the clip box.
    void Cover(const Paint& paint);
    // Blends colour `c` over pixel (x, y) at `coverage`.
    void Blend(int x, int y, RGBA c, float coverage);
    // Multiplies the pixel's colour (not alpha) by `f`.
    void Darken(int x, int y, float f);

    // Convenience shapes.
    void Circle(P c, float r, RGBA col);
    void Ellipse(P c, float rx, float ry, RGBA col);
    void RoundRect(float x, float y, float w, float h, float radius, RGBA col);
    void Rect(float x, float y, float w, float h, RGBA col);
    void Line(P a, P b, float thickness, RGBA col);
    void Polygon(const std::vector<P>& pts, RGBA col);
    void Star(P c, float outer, float inner, int points, RGBA col, float rotationDeg = -90);
    // A crescent: the disc (c, r) less the disc (c + offset, r2).
    void Crescent(P c, float r, P offset, float r2, RGBA col);

    RGBA Get(int x, int y) const;
    Texture2D ToTexture() const;

private:
    int w_, h_;
    std::vector<RGBA> px_;
    float cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
};

}  // namespace artgen
