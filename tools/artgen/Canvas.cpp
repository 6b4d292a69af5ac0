/*
 * Paints anti-aliased shapes into a float picture and supplies the colour, distance and noise
 * functions that the painting uses. Each convenience shape works out a bounding box and wraps a
 * distance function, then hands both to Fill, which samples the distance at pixel centres and
 * turns it into coverage. Blend composites the result into the pixel array and applies the clip
 * box, the one piece of state that carries over from call to call. Noise and Fbm depend on nothing
 * but their arguments, so equal seeds give equal pictures. ToTexture converts the floats to bytes
 * at the end.
 */
#include "tools/artgen/Canvas.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
constexpr float kPi = 3.14159265358979f;
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Len(float x, float y) { return std::sqrt(x * x + y * y); }
}  // namespace

// Needs six digits after the optional "#", because they are read at fixed offsets. A character
// that is not a hex digit counts as 0. "#FF8000" gives 255/255, 128/255 and 0, or about 1, 0.5 and
// 0.
RGBA Hex(const char* hex) {
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    if (*hex == '#') ++hex;
    auto byte = [&](int i) { return float(nib(hex[i]) * 16 + nib(hex[i + 1])) / 255.0f; };
    return {byte(0), byte(2), byte(4), 1};
}

// Clamping `t` keeps the result between the two colours, so callers may pass an unbounded ramp.
// Channels are mixed separately, alpha included: 0.2 to 0.6 at t = 0.25 gives 0.3.
RGBA Mix(RGBA a, RGBA b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
RGBA Shade(RGBA c, float f) { return {Clamp01(c.r * f), Clamp01(c.g * f), Clamp01(c.b * f), c.a}; }
RGBA WithAlpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }

// ---- shapes -------------------------------------------------------------------------------

namespace shape {
float Circle(P p, P c, float r) { return Len(p.x - c.x, p.y - c.y) - r; }

float Ellipse(P p, P c, float rx, float ry) {
    // Scaled circle distance, corrected by the gradient length: close enough to a true
    // distance near the edge, which is all anti-aliasing needs.
    const float dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
    const float k0 = Len(dx, dy);
    const float k1 = Len(dx / rx, dy / ry);
    // Both lengths are 0 at the centre and the division below would be 0/0, so the depth there is
    // the shorter radius.
    if (k1 < 1e-6f) return -std::min(rx, ry);
    // With rx = 10 and ry = 5, a point 12 to the right of the centre has k0 = 1.2 and k1 = 0.12,
    // giving 1.2 * 0.2 / 0.12 = 2, which is exact on an axis.
    return k0 * (k0 - 1.0f) / k1;
}

float RoundRect(P p, float x, float y, float w, float h, float radius) {
    // A radius above half the shorter side would turn the straight part negative; a 10 x 4 box
    // asked for radius 5 gets 2.
    radius = std::min(radius, std::min(w, h) * 0.5f);
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // Symmetry folds all four corners into one: q is the offset from the centre of that corner's
    // arc, negative while the point is level with a straight side.
    const float qx = std::fabs(p.x - cx) - (w * 0.5f - radius), qy = std::fabs(p.y - cy) - (h * 0.5f - radius);
    // The first term measures points beyond the corner centre and the second gives the depth
    // inside. For a 10 x 10 box at the origin with radius 2, the point (10, 10) has q = (3, 3), so
    // the distance is 4.24 - 2 = 2.24.
    return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Box(P p, float x, float y, float w, float h) { return RoundRect(p, x, y, w, h, 0); }

float Capsule(P p, P a, P b, float r) {
    const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    const float bb = bx * bx + by * by;
    // `t` is the nearest place along the segment, 0 at `a` and 1 at `b`; clamping it makes the
    // round ends. When both ends coincide the shape becomes a circle around `a`.
    const float t = bb > 0 ? Clamp01((px * bx + py * by) / bb) : 0;
    return Len(px - bx * t, py - by * t) - r;
}

// Keeps the smallest squared distance to an edge in `d` and flips the sign `s` at each edge that a
// horizontal ray crosses. The winding direction does not matter, and areas enclosed twice count as
// outside. With fewer than three points the result is far outside, so nothing is painted.
float Polygon(P p, const std::vector<P>& v) {
    if (v.size() < 3) return 1e9f;
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = p.x - v[i].x, wy = p.y - v[i].y;
        const float ee = ex * ex + ey * ey;
        const float t = ee > 0 ? Clamp01((wx * ex + wy * ey) / ee) : 0;
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        // One end of the edge is compared with >= and the other with <, so a ray through a shared
        // vertex counts it for one edge and not for both.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<P> StarPoints(P c, float outer, float inner, int points, float rotationDeg) {
    std::vector<P> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The vertices are half a point apart and alternate between the radii: 5 points give 10
        // vertices, 36 degrees apart. Rows run downwards, so the default of -90 aims the first tip
        // up.
        const float a = (rotationDeg + 180.0f * float(i) / float(points)) * kPi / 180.0f;
        const float r = i % 2 == 0 ? outer : inner;
        pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return pts;
}

float SmoothUnion(float a, float b, float k) {
    // `k` must not be 0. Where the distances differ by `k` or more, `h` is 0 or 1 and the result
    // is the plain minimum. Where they are equal it is k / 4 lower: a = b = 1 with k = 4 gives 0.
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}
}  // namespace shape

// ---- noise --------------------------------------------------------------------------------

float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so both 0 and 1 can come out.
    return float(h & 0xffffffu) / float(0xffffff);
}

float Noise(float x, float y, std::uint32_t seed, int period) {
    // Floor, not truncation, keeps the cells even across zero: x = -0.25 lies in cell -1 at 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    const float tx = x - fx, ty = y - fy;
    // These weights have zero slope at both ends, which hides the lattice lines.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) {
        if (period > 0) {
            // % keeps the sign of its left side, hence the second step: -1 with period 4 becomes
            // 3.
            i = ((i % period) + period) % period;
            j = ((j % period) + period) % period;
        }
        return Hash01(std::uint32_t(i), std::uint32_t(j), seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(float x, float y, std::uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, seed + std::uint32_t(i) * 101u, period) * amp;
        norm += amp;
        x *= 2;
        y *= 2;
        // The period doubles with the coordinates, so the finer octaves repeat over the same span
        // as the first.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, restores the full range.
    return norm > 0 ? sum / norm : 0;
}

// ---- canvas -------------------------------------------------------------------------------

Canvas::Canvas(int w, int h)
    : w_(std::max(1, w)), h_(std::max(1, h)), px_(std::size_t(w_) * std::size_t(h_), RGBA{0, 0, 0, 0}) {
    // The clip members start at zero, which would reject every pixel. Sizes below 1 have already
    // been raised to 1, so the picture has at least one pixel.
    Unclip();
}

// Overwrites the whole picture, ignoring the clip box and without blending.
void Canvas::Clear(RGBA c) { std::fill(px_.begin(), px_.end(), c); }

// Replaces the earlier clip box instead of intersecting with it. A box wholly off the picture ends
// up with its edges crossed, and then nothing is painted.
void Canvas::Clip(float x, float y, float w, float h) {
    cx0_ = std::max(0.0f, x);
    cy0_ = std::max(0.0f, y);
    cx1_ = std::min(float(w_), x + w);
    cy1_ = std::min(float(h_), y + h);
}

void Canvas::Unclip() {
    cx0_ = cy0_ = 0;
    cx1_ = float(w_);
    cy1_ = float(h_);
}

void Canvas::Blend(int x, int y, RGBA c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    if (float(x) + 0.5f < cx0_ || float(x) + 0.5f > cx1_ || float(y) + 0.5f < cy0_ || float(y) + 0.5f > cy1_) return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    RGBA& d = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    // Colours are stored unmultiplied, so the weighted sum is divided by the new alpha.
    // Half-transparent red over opaque blue gives alpha 1, red 0.5 and blue 0.5. These lines need
    // the old `d.a`, so it is replaced last.
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

// Ignores the clip box; the picture's own bounds are the limit.
void Canvas::Darken(int x, int y, float f) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    RGBA& d = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    d = Shade(d, f);
}

void Canvas::Fill(float x0, float y0, float x1, float y1, const Sdf& sdf, const Paint& paint) {
    // The scan is a pixel wider on each side so that the soft edge is not cut off; Blend drops
    // whatever falls outside the clip box.
    const int ix0 = std::max(0, int(std::floor(std::max(x0, cx0_))) - 1);
    const int iy0 = std::max(0, int(std::floor(std::max(y0, cy0_))) - 1);
    const int ix1 = std::min(w_ - 1, int(std::ceil(std::min(x1, cx1_))) + 1);
    const int iy1 = std::min(h_ - 1, int(std::ceil(std::min(y1, cy1_))) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            const P p{float(x) + 0.5f, float(y) + 0.5f};
            // An edge through the pixel's centre gives 0.5; half a pixel further in gives 1, half
            // a pixel out gives 0.
            const float cov = Clamp01(0.5f - sdf(p));
            if (cov > 0) Blend(x, y, paint(p), cov);
        }
}

void Canvas::Fill(float x0, float y0, float x1, float y1, const Sdf& sdf, RGBA c) {
    Fill(x0, y0, x1, y1, sdf, [c](P) { return c; });
}

void Canvas::Cover(const Paint& paint) {
    // A constant distance of -1 means full coverage, so the paint's own alpha decides how much of
    // the old picture shows through.
    Fill(
        cx0_, cy0_, cx1_, cy1_, [](P) { return -1.0f; }, paint);
}

void Canvas::Circle(P c, float r, RGBA col) {
    Fill(
        c.x - r, c.y - r, c.x + r, c.y + r, [=](P p) { return shape::Circle(p, c, r); }, col);
}
void Canvas::Ellipse(P c, float rx, float ry, RGBA col) {
    Fill(
        c.x - rx, c.y - ry, c.x + rx, c.y + ry, [=](P p) { return shape::Ellipse(p, c, rx, ry); }, col);
}
void Canvas::RoundRect(float x, float y, float w, float h, float radius, RGBA col) {
    Fill(
        x, y, x + w, y + h, [=](P p) { return shape::RoundRect(p, x, y, w, h, radius); }, col);
}
void Canvas::Rect(float x, float y, float w, float h, RGBA col) {
    Fill(
        x, y, x + w, y + h, [=](P p) { return shape::Box(p, x, y, w, h); }, col);
}
void Canvas::Line(P a, P b, float thickness, RGBA col) {
    const float r = thickness * 0.5f;
    Fill(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
        [=](P p) { return shape::Capsule(p, a, b, r); }, col);
}
void Canvas::Polygon(const std::vector<P>& pts, RGBA col) {
    if (pts.empty()) return;
    float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (P q : pts) {
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    // The points are captured by reference, which holds because Fill finishes before this call
    // returns.
    Fill(
        x0, y0, x1, y1, [&pts](P p) { return shape::Polygon(p, pts); }, col);
}
void Canvas::Star(P c, float outer, float inner, int points, RGBA col, float rotationDeg) {
    Polygon(shape::StarPoints(c, outer, inner, points, rotationDeg), col);
}
void Canvas::Crescent(P c, float r, P offset, float r2, RGBA col) {
    const P c2{c.x + offset.x, c.y + offset.y};
    // The larger of the first distance and the negated second is negative where a point is inside
    // the first disc and outside the second. Cutting adds no area, so the first disc's box is
    // enough.
    Fill(
        c.x - r, c.y - r, c.x + r, c.y + r,
        [=](P p) { return std::max(shape::Circle(p, c, r), -shape::Circle(p, c2, r2)); }, col);
}

RGBA Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
    return px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
}

Texture2D Canvas::ToTexture() const {
    Texture2D t(w_, h_);
    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
    auto to8 = [](float v) { return std::uint8_t(Clamp01(v) * 255.0f + 0.5f); };
    for (std::size_t i = 0; i < px_.size(); ++i) {
        const RGBA& c = px_[i];
        // Fully clear pixels get a neutral colour so the files compress well and filtering
        // at edges does not bleed stray colour.
        const bool clear = to8(c.a) == 0;
        t.pixels[i * 4 + 0] = clear ? 0 : to8(c.r);
        t.pixels[i * 4 + 1] = clear ? 0 : to8(c.g);
        t.pixels[i * 4 + 2] = clear ? 0 : to8(c.b);
        t.pixels[i * 4 + 3] = to8(c.a);
    }
    return t;
}

}  // namespace artgen
