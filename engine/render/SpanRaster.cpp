#include "engine/render/SpanRaster.h"

#include <algorithm>
#include <cmath>

namespace {

// Corners are held in half pixels, so a pixel's centre (2x + 1, 2y + 1) is a whole number
// and every edge test below is exact integer arithmetic.
struct Point {
    std::int64_t x, y;
};

// An edge as a linear function of the pixel: w(px, py) = ax * px + ay * py + k, inside where
// w >= min (0 on a top or left edge, 1 on the others, so a shared edge is drawn once).
struct Edge {
    std::int64_t ax, ay, k, min;
    double invAx;
};

Edge MakeEdge(Point a, Point b, std::int64_t sign, bool clockwise) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool topLeft =
        clockwise ? ((a.y == b.y && a.x < b.x) || b.y < a.y) : ((a.y == b.y && b.x < a.x) || a.y < b.y);
    Edge e;
    e.ax = -2 * sign * dy;
    e.ay = 2 * sign * dx;
    e.k = sign * (dx * (1 - a.y) - dy * (1 - a.x));
    e.min = topLeft ? 0 : 1;
    e.invAx = e.ax != 0 ? 1.0 / static_cast<double>(e.ax) : 0.0;
    return e;
}

// Narrows [lo, hi) to the pixels of a row with ax * px + c >= min. The quotient is
// estimated in floating point and then settled exactly, which saves an integer division
// per edge and row.
void Narrow(const Edge& e, std::int64_t c, std::int64_t& lo, std::int64_t& hi) {
    const std::int64_t need = e.min - c;  // ax * px >= need
    if (e.ax == 0) {
        if (need > 0) hi = lo;
        return;
    }
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(need) * e.invAx);
    if (e.ax > 0) {
        // The first px with ax * px >= need.
        while (e.ax * q < need) ++q;
        while (e.ax * (q - 1) >= need) --q;
        lo = std::max(lo, q);
    } else {
        // The last px with ax * px >= need, plus one.
        while (e.ax * q < need) --q;
        while (e.ax * (q + 1) >= need) ++q;
        hi = std::min(hi, q + 1);
    }
}

// The pixel a corner falls in, as SDL's software renderer takes it: cut toward zero. Far-off
// corners are pulled in to where the arithmetic stays exact; the guard band of the world
// view keeps real ones much closer.
bool Whole(float v, std::int64_t& out) {
    if (!std::isfinite(v)) return false;
    constexpr float kFar = 1 << 24;
    out = static_cast<std::int64_t>(std::clamp(v, -kFar, kFar));
    return true;
}
bool Corner(float v, std::int64_t& out) {
    if (!Whole(v, out)) return false;
    out *= 2;
    return true;
}

void Blend(std::uint32_t* p, std::uint32_t* end, std::uint32_t color, std::uint32_t alpha) {
    // Every byte becomes (s * a >> 8) + (d * (255 - a) >> 8), alpha included with s = 255,
    // which is SDL's own blend into a 32-bit picture; two bytes are worked at a time, and
    // a byte's sum never passes 254, so nothing carries into its neighbour.
    const std::uint32_t inv = 255 - alpha;
    const std::uint32_t src = ((((color & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu) |
                              (((((color >> 8) & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu) << 8;
    for (; p < end; ++p) {
        const std::uint32_t d = *p;
        const std::uint32_t rb = (((d & 0x00ff00ffu) * inv) >> 8) & 0x00ff00ffu;
        const std::uint32_t ag = ((((d >> 8) & 0x00ff00ffu) * inv) >> 8) & 0x00ff00ffu;
        *p = src + (rb | (ag << 8));
    }
}

// x / 255 for each 16-bit half of a word of two products up to 255 * 255, exactly.
std::uint32_t Div255Pairs(std::uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu; }

}  // namespace

void BlendRect(const SpanTarget& t, float x, float y, float w, float h, std::uint32_t color, std::uint8_t alpha) {
    if (alpha == 0 || !t.pixels) return;
    std::int64_t px, py0, pw, ph;
    if (!Whole(x, px) || !Whole(y, py0) || !Whole(w, pw) || !Whole(h, ph)) return;
    const std::int64_t x0 = std::max<std::int64_t>({px, 0, t.clip.x0});
    const std::int64_t y0 = std::max<std::int64_t>({py0, 0, t.clip.y0});
    const std::int64_t x1 = std::min<std::int64_t>({px + std::max<std::int64_t>(pw, 1), t.width, t.clip.x1});
    const std::int64_t y1 = std::min<std::int64_t>({py0 + std::max<std::int64_t>(ph, 1), t.height, t.clip.y1});
    if (x0 >= x1 || y0 >= y1) return;
    // Every byte becomes s * a / 255 + d * (255 - a) / 255, alpha included with s = 255.
    const std::uint32_t a = alpha, inv = 255 - a;
    const std::uint32_t src = Div255Pairs((color & 0x00ff00ffu) * a) | Div255Pairs(((color >> 8) & 0x00ff00ffu) * a)
                                                                           << 8;
    for (std::int64_t py = y0; py < y1; ++py) {
        std::uint32_t* p = t.pixels + py * t.pitch + x0;
        std::uint32_t* const end = p + (x1 - x0);
        if (alpha == 255) {
            std::fill(p, end, color);
            continue;
        }
        for (; p < end; ++p) {
            const std::uint32_t d = *p;
            *p = src + (Div255Pairs((d & 0x00ff00ffu) * inv) | Div255Pairs(((d >> 8) & 0x00ff00ffu) * inv) << 8);
        }
    }
}

namespace {

// A triangle ready for its rows: the edges and the pixels of the corners' box (right and
// bottom edges excluded) inside the clip.
struct Setup {
    Point d[3];
    std::int64_t area = 0;  // twice the area in half pixels squared, made positive
    Edge edges[3];
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;

    bool Make(const SpanTarget& t, const float xy[6]) {
        if (!t.pixels) return false;
        for (int i = 0; i < 3; ++i)
            if (!Corner(xy[2 * i], d[i].x) || !Corner(xy[2 * i + 1], d[i].y)) return false;
        area = (d[1].x - d[0].x) * (d[2].y - d[0].y) - (d[1].y - d[0].y) * (d[2].x - d[0].x);
        if (area == 0) return false;
        const bool clockwise = area > 0;
        const std::int64_t sign = clockwise ? 1 : -1;
        area *= sign;
        edges[0] = MakeEdge(d[1], d[2], sign, clockwise);
        edges[1] = MakeEdge(d[2], d[0], sign, clockwise);
        edges[2] = MakeEdge(d[0], d[1], sign, clockwise);
        x0 = std::max<std::int64_t>({std::min({d[0].x, d[1].x, d[2].x}) / 2, 0, t.clip.x0});
        x1 = std::min<std::int64_t>({std::max({d[0].x, d[1].x, d[2].x}) / 2, t.width, t.clip.x1});
        y0 = std::max<std::int64_t>({std::min({d[0].y, d[1].y, d[2].y}) / 2, 0, t.clip.y0});
        y1 = std::min<std::int64_t>({std::max({d[0].y, d[1].y, d[2].y}) / 2, t.height, t.clip.y1});
        return x0 < x1 && y0 < y1;
    }
    // Calls span(py, lo, hi) for each row's run of covered pixels [lo, hi).
    template <typename Span>
    void Rows(Span&& span) const {
        for (std::int64_t py = y0; py < y1; ++py) {
            std::int64_t lo = x0, hi = x1;
            for (const Edge& e : edges) {
                Narrow(e, e.ay * py + e.k, lo, hi);
                if (lo >= hi) break;
            }
            if (lo < hi) span(py, lo, hi);
        }
    }
};

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// One texture coordinate across a row: the texel index floor(n / area) for n growing by a
// fixed step each pixel, kept as quotient and remainder so no pixel divides.
struct Walk {
    std::int64_t q, r, dq, dr, area;
    Walk(std::int64_t n, std::int64_t step, std::int64_t area)
        : q(n / area), r(n % area), dq(FloorDiv(step, area)), dr(step - FloorDiv(step, area) * area), area(area) {}
    void Next() {
        q += dq;
        r += dr;
        if (r >= area) {
            r -= area;
            ++q;
        }
    }
};

std::uint32_t Div255(std::uint32_t x, std::uint32_t y) { return (x * y + 1 + ((x * y) >> 8)) >> 8; }

}  // namespace

void FillTriangle(const SpanTarget& t, const float xy[6], std::uint32_t color, std::uint8_t alpha) {
    Setup s;
    if (alpha == 0 || !s.Make(t, xy)) return;
    s.Rows([&](std::int64_t py, std::int64_t lo, std::int64_t hi) {
        std::uint32_t* row = t.pixels + py * t.pitch;
        if (alpha == 255)
            std::fill(row + lo, row + hi, color);
        else
            Blend(row + lo, row + hi, color, alpha);
    });
}

void FillTexturedTriangle(const SpanTarget& t, const float xy[6], const float uv[6], const SpanTexture& tex,
                          const std::uint8_t tint[4]) {
    Setup s;
    if (!tex.rgba || tex.width < 1 || tex.height < 1 || tint[3] == 0 || !s.Make(t, xy)) return;
    // The texel of each corner, the largest pulled in by one so that the far edge of the
    // picture is its last texel, as SDL takes them.
    std::int64_t sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
        sx[i] = static_cast<std::int64_t>(std::clamp(uv[2 * i], 0.0f, 1.0f) * static_cast<float>(tex.width));
        sy[i] = static_cast<std::int64_t>(std::clamp(uv[2 * i + 1], 0.0f, 1.0f) * static_cast<float>(tex.height));
    }
    const auto pullIn = [](std::int64_t* v, std::int64_t size) {
        const std::int64_t lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
        for (int i = 0; i < 3; ++i) {
            if (hi > lo && v[i] == hi) --v[i];
            v[i] = std::clamp<std::int64_t>(v[i], 0, size - 1);
        }
    };
    pullIn(sx, tex.width);
    pullIn(sy, tex.height);
    const std::uint32_t mr = tint[0], mg = tint[1], mb = tint[2], ma = tint[3];
    const bool modColour = mr != 255 || mg != 255 || mb != 255, modAlpha = ma != 255;
    const Edge& e0 = s.edges[0];
    const Edge& e1 = s.edges[1];
    const std::int64_t stepX = e0.ax * (sx[0] - sx[2]) + e1.ax * (sx[1] - sx[2]);
    const std::int64_t stepY = e0.ax * (sy[0] - sy[2]) + e1.ax * (sy[1] - sy[2]);
    const int rs = t.rShift, gs = t.gShift, bs = t.bShift, as = t.aShift;
    s.Rows([&](std::int64_t py, std::int64_t lo, std::int64_t hi) {
        // The corners' weights at the first pixel; inside the triangle they are never negative.
        const std::int64_t w0 = e0.ax * lo + e0.ay * py + e0.k, w1 = e1.ax * lo + e1.ay * py + e1.k;
        Walk u(w0 * (sx[0] - sx[2]) + w1 * (sx[1] - sx[2]) + sx[2] * s.area, stepX, s.area);
        Walk v(w0 * (sy[0] - sy[2]) + w1 * (sy[1] - sy[2]) + sy[2] * s.area, stepY, s.area);
        std::uint32_t* p = t.pixels + py * t.pitch + lo;
        for (std::int64_t x = lo; x < hi; ++x, ++p, u.Next(), v.Next()) {
            const std::uint8_t* texel = tex.rgba + (std::clamp<std::int64_t>(v.q, 0, tex.height - 1) * tex.width +
                                                    std::clamp<std::int64_t>(u.q, 0, tex.width - 1)) *
                                                       4;
            std::uint32_t r = texel[0], g = texel[1], b = texel[2], a = texel[3];
            if (modColour) r = Div255(r, mr), g = Div255(g, mg), b = Div255(b, mb);
            if (modAlpha) a = Div255(a, ma);
            if (a == 0) continue;
            if (a < 255) {
                // Over what is there, as SDL mixes a picture's pixel into a 32-bit picture.
                const std::uint32_t d = *p, inv = 255 - a;
                r = Div255(r, a) + Div255((d >> rs) & 0xff, inv);
                g = Div255(g, a) + Div255((d >> gs) & 0xff, inv);
                b = Div255(b, a) + Div255((d >> bs) & 0xff, inv);
                a = as >= 0 ? a + Div255((d >> as) & 0xff, inv) : 0;
            } else if (as < 0) {
                a = 0;
            }
            *p = r << rs | g << gs | b << bs | (as >= 0 ? a << as : 0u);
        }
    });
}
