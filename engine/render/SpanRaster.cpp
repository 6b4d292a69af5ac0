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
std::uint32_t Div255(std::uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu; }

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
    const std::uint32_t src = Div255((color & 0x00ff00ffu) * a) | Div255(((color >> 8) & 0x00ff00ffu) * a) << 8;
    for (std::int64_t py = y0; py < y1; ++py) {
        std::uint32_t* p = t.pixels + py * t.pitch + x0;
        std::uint32_t* const end = p + (x1 - x0);
        if (alpha == 255) {
            std::fill(p, end, color);
            continue;
        }
        for (; p < end; ++p) {
            const std::uint32_t d = *p;
            *p = src + (Div255((d & 0x00ff00ffu) * inv) | Div255(((d >> 8) & 0x00ff00ffu) * inv) << 8);
        }
    }
}

void FillTriangle(const SpanTarget& t, const float xy[6], std::uint32_t color, std::uint8_t alpha) {
    if (alpha == 0 || !t.pixels) return;
    Point d[3];
    for (int i = 0; i < 3; ++i)
        if (!Corner(xy[2 * i], d[i].x) || !Corner(xy[2 * i + 1], d[i].y)) return;
    const std::int64_t area = (d[1].x - d[0].x) * (d[2].y - d[0].y) - (d[1].y - d[0].y) * (d[2].x - d[0].x);
    if (area == 0) return;
    const bool clockwise = area > 0;
    const std::int64_t sign = clockwise ? 1 : -1;
    const Edge edges[3] = {MakeEdge(d[1], d[2], sign, clockwise), MakeEdge(d[2], d[0], sign, clockwise),
                           MakeEdge(d[0], d[1], sign, clockwise)};

    // The pixels of the corners' box (right and bottom edges excluded), inside the clip.
    const std::int64_t minX = std::min({d[0].x, d[1].x, d[2].x}) / 2, maxX = std::max({d[0].x, d[1].x, d[2].x}) / 2;
    const std::int64_t minY = std::min({d[0].y, d[1].y, d[2].y}) / 2, maxY = std::max({d[0].y, d[1].y, d[2].y}) / 2;
    const std::int64_t x0 = std::max<std::int64_t>({minX, 0, t.clip.x0});
    const std::int64_t x1 = std::min<std::int64_t>({maxX, t.width, t.clip.x1});
    const std::int64_t y0 = std::max<std::int64_t>({minY, 0, t.clip.y0});
    const std::int64_t y1 = std::min<std::int64_t>({maxY, t.height, t.clip.y1});
    if (x0 >= x1 || y0 >= y1) return;

    for (std::int64_t py = y0; py < y1; ++py) {
        std::int64_t lo = x0, hi = x1;
        for (const Edge& e : edges) {
            Narrow(e, e.ay * py + e.k, lo, hi);
            if (lo >= hi) break;
        }
        if (lo >= hi) continue;
        std::uint32_t* row = t.pixels + py * t.pitch;
        if (alpha == 255)
            std::fill(row + lo, row + hi, color);
        else
            Blend(row + lo, row + hi, color, alpha);
    }
}
