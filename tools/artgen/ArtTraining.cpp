// The training arenas: the pool's water and tiles for strength training, and the sand
// ring, fence, marker cones, hurdles and pole banners of the speed and rhythm track.

#include <algorithm>
#include <cmath>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

constexpr int kSize = 128;

// Rippled water seen from above: deep blue with lighter caustic lines.
Picture Water() {
    Canvas c(kSize, kSize);
    const RGBA deep = Hex("#1F6FA8"), light = Hex("#7FD3F2");
    c.Cover([&](P p) {
        const float n = Fbm(p.x / 20.0f, p.y / 20.0f, 4101u, 4, 6);
        const float ripple = std::sin((p.x + n * 40.0f) / 9.0f) * std::sin((p.y - n * 30.0f) / 11.0f);
        const float caustic = std::pow(std::clamp(ripple, 0.0f, 1.0f), 6.0f);
        return Mix(Shade(deep, 0.85f + 0.3f * n), light, caustic * 0.7f);
    });
    return {"Training/Water", c.ToTexture(), std::nullopt};
}

// Glazed square tiles of a pool's edge.
Picture PoolTiles() {
    Canvas c(kSize, kSize);
    const RGBA tile = Hex("#E8F1F2"), grout = Hex("#9FB3B8"), accent = Hex("#2A8FBF");
    const float cell = 32;
    c.Cover([&](P p) {
        const float u = std::fmod(p.x, cell), v = std::fmod(p.y, cell);
        if (std::min(std::min(u, cell - u), std::min(v, cell - v)) < 1.5f) return grout;
        const int col = int(p.x / cell), row = int(p.y / cell);
        const RGBA base = (col + row) % 4 == 0 ? accent : tile;
        return Shade(base, 0.93f + 0.1f * Hash01(std::uint32_t(col), std::uint32_t(row), 4202u));
    });
    return {"Training/PoolTiles", c.ToTexture(), std::nullopt};
}

// Raked sand of the arena floor.
Picture ArenaSand() {
    Canvas c(kSize, kSize);
    const RGBA sand = Hex("#D9B77A");
    c.Cover([&](P p) {
        const float n = Fbm(p.x / 14.0f, p.y / 14.0f, 4303u, 4, 9);
        const float rake = 0.96f + 0.05f * std::sin(p.y / 3.0f + n * 4.0f);
        return Shade(sand, (0.9f + 0.16f * n) * rake);
    });
    return {"Training/ArenaSand", c.ToTexture(), std::nullopt};
}

// White fence boards with a red top rail.
Picture Fence() {
    Canvas c(kSize, kSize);
    c.Clear(Hex("#F4F1EA"));
    for (int i = 0; i < 4; ++i) c.Rect(float(i) * 32 + 30, 0, 2, kSize, Hex("#C9C2B4"));
    c.Rect(0, 0, kSize, 22, Hex("#B3282D"));
    c.Rect(0, 20, kSize, 2, Hex("#7E1A1E"));
    return {"Training/Fence", c.ToTexture(), std::nullopt};
}

// An orange marker cone's stripes.
Picture Cone() {
    Canvas c(kSize, kSize);
    c.Clear(Hex("#F27A1A"));
    c.Rect(0, 36, kSize, 18, Hex("#FFFFFF"));
    c.Rect(0, 78, kSize, 18, Hex("#FFFFFF"));
    return {"Training/Cone", c.ToTexture(), std::nullopt};
}

// A hurdle's bar: red and white blocks.
Picture Hurdle() {
    Canvas c(kSize, kSize);
    for (int i = 0; i < 4; ++i) c.Rect(float(i) * 32, 0, 32, kSize, i % 2 ? Hex("#FFFFFF") : Hex("#C62828"));
    return {"Training/Hurdle", c.ToTexture(), std::nullopt};
}

// A pole banner: a green field with a gold camel-head badge and a chevron.
Picture Banner() {
    Canvas c(kSize, kSize);
    c.Clear(Hex("#1E6B3A"));
    c.Rect(0, 0, kSize, 10, Hex("#D4AF37"));
    c.Rect(0, kSize - 10, kSize, 10, Hex("#D4AF37"));
    c.Circle({64, 56}, 26, Hex("#D4AF37"));
    c.Circle({64, 56}, 20, Hex("#1E6B3A"));
    c.Ellipse({60, 60}, 9, 6, Hex("#D4AF37"));
    c.Line({66, 56}, {72, 42}, 5, Hex("#D4AF37"));
    c.Polygon({{34, 96}, {64, 112}, {94, 96}, {94, 104}, {64, 120}, {34, 104}}, Hex("#F2E6CE"));
    return {"Training/Banner", c.ToTexture(), std::nullopt};
}

}  // namespace

void MakeTraining(std::vector<Picture>& out) {
    out.push_back(Water());
    out.push_back(PoolTiles());
    out.push_back(ArenaSand());
    out.push_back(Fence());
    out.push_back(Cone());
    out.push_back(Hurdle());
    out.push_back(Banner());
}

}  // namespace artgen
