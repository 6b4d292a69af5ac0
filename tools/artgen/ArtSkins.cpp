// The skin tables: camel coats, reins, jockey silks, whips and saddle cloths. Coats and
// cloths repeat at their edges (the noise is periodic) so they wrap round a model cleanly.

#include <algorithm>
#include <cmath>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

// Paints the skin textures and appends them to the caller's list. MakeSkins runs through one
// family after another, and each painter uses its index to pick a table row or a switch case, then
// colours the canvas pixel by pixel through a lambda given to Cover. Stitches and stars are drawn
// after that pass, so they lie on top of the shaded cloth. The index also goes into the picture's
// name, so the order of a table decides which skin carries which number.
constexpr float kPi = 3.14159265358979f;

// ---- camel coats --------------------------------------------------------------------------

enum class Coat { Plain, Spots, Piebald, Saddle, Gradient };

struct CoatPattern {
    const char* base;
    // Plain ignores this colour, so the plain rows of the table just repeat their base.
    const char* second;  // spots, patches, saddle or the gradient's far colour
    Coat kind;
};

// Fur: fine grain stretched along the hair, and slow shifts in shade across the hide.
float Fur(P p, std::uint32_t seed) {
    const float grain = Fbm(p.x / 4.0f, p.y / 16.0f, seed, 3, 32);  // 128 / 4 = 32 cells: wraps
    // 128 / 32 gives 4 cells, equal to the period of 4, so the slow patches meet at the edges.
    const float patch = Fbm(p.x / 32.0f, p.y / 32.0f, seed + 9, 2, 4);
    // The brightness factor is 0.9 where both noises are 0 and 1.12 where both are 1.
    return 0.9f + 0.12f * grain + 0.1f * patch;
}

// Picks a colour for each pixel by the coat's kind, then multiplies in the fur shading, so the
// pattern and the plain hide get the same grain.
Picture CamelCoat(int index, const CoatPattern& s) {
    const int n = 128;
    Canvas c(n, n);
    const RGBA base = Hex(s.base), second = Hex(s.second);
    // Seeds of neighbouring coats lie 17 apart, while the largest offset added to one is 9, so two
    // coats do not share a noise seed.
    const std::uint32_t seed = 100u + std::uint32_t(index) * 17u;
    c.Cover([&](P p) {
        RGBA col = base;
        switch (s.kind) {
            case Coat::Plain:
                break;
            case Coat::Spots: {
                // Soft round spots on a jittered grid that repeats every 4 cells.
                const float cell = 32.0f;
                // floor rather than a plain cast, so that a coordinate below zero would still land
                // in the cell to its left.
                const int gx = int(std::floor(p.x / cell)), gy = int(std::floor(p.y / cell));
                float best = 1e9f;
                // A spot can spill over its cell's border, so the eight neighbours are tested too.
                // With hashes of 1 the centre sits 24 pixels into the cell and the radius is 11,
                // which reaches 3 pixels into the next one.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int cx = gx + dx, cy = gy + dy;
                        // Hashing the wrapped cell makes the spots repeat: cell -1 becomes 3, and
                        // cell 4 becomes 0. The added 4 is needed because % keeps the sign of a
                        // negative number.
                        const std::uint32_t hx = std::uint32_t((cx % 4 + 4) % 4), hy = std::uint32_t((cy % 4 + 4) % 4);
                        // The position uses the unwrapped cell, so a spot from across the edge is
                        // measured where its copy would lie.
                        const float ox = (float(cx) + 0.25f + 0.5f * Hash01(hx, hy, seed)) * cell;
                        const float oy = (float(cy) + 0.25f + 0.5f * Hash01(hy, hx, seed + 1)) * cell;
                        const float r = 6.0f + 5.0f * Hash01(hx, hy, seed + 2);
                        // Distance to the nearest spot's rim, negative inside. Taking the smallest
                        // lets overlapping spots merge.
                        best = std::min(best, std::hypot(p.x - ox, p.y - oy) - r);
                    }
                // A ramp 2.5 pixels wide: 1.25 outside the rim gives 0, on the rim 0.5, and 1.25
                // inside gives 1.
                col = Mix(base, second, std::clamp(0.5f - best / 2.5f, 0.0f, 1.0f));
                break;
            }
            case Coat::Piebald: {
                // 128 / 42.7 is almost exactly 3 cells, to match the noise period of 3.
                const float v = Fbm(p.x / 42.7f, p.y / 42.7f, seed + 3, 3, 3);
                // The steep factor turns smooth noise into patches with narrow borders: 0.47 is
                // still base, and about 0.553 is fully the second colour.
                col = Mix(base, second, std::clamp((v - 0.47f) * 12.0f, 0.0f, 1.0f));
                break;
            }
            case Coat::Saddle: {
                // A darker band across the back (the middle rows), edges broken by noise.
                const float d =
                    std::fabs(p.y - 64.0f) - 26.0f + 10.0f * (Fbm(p.x / 32.0f, p.y / 32.0f, seed + 5, 2, 4) - 0.5f);
                // With the noise at 0.5 the band is solid within 23 rows of the middle and gone
                // beyond 29.
                col = Mix(base, second, std::clamp(0.5f - d / 6.0f, 0.0f, 1.0f));
                break;
            }
            case Coat::Gradient: {
                // t is 0 at row 0, 1 at row 64 and back to 0 at row 128, so the top and bottom
                // edges agree.
                const float t = 0.5f - 0.5f * std::cos(p.y / float(n) * 2 * kPi);  // dark along the back, wraps
                col = Mix(base, second, t);
                break;
            }
        }
        return Shade(col, Fur(p, seed));
    });
    return {Indexed("Skins/Camels", index), c.ToTexture(), std::nullopt};
}

// The position in this table is the coat's number in the picture name, and MakeSkins loops to the
// same 18.
const CoatPattern kCoats[18] = {
    {"#D9B47A", "#D9B47A", Coat::Plain},     // sand
    {"#C79B62", "#C79B62", Coat::Plain},     // fawn
    {"#EBD8B0", "#EBD8B0", Coat::Plain},     // cream
    {"#F4EEE2", "#F4EEE2", Coat::Plain},     // white
    {"#9A6A3C", "#9A6A3C", Coat::Plain},     // brown
    {"#5E3E24", "#5E3E24", Coat::Plain},     // dark brown
    {"#2E2520", "#2E2520", Coat::Plain},     // black
    {"#A5522E", "#A5522E", Coat::Plain},     // red-brown
    {"#9C958C", "#9C958C", Coat::Plain},     // grey
    {"#D9B47A", "#8E5F34", Coat::Spots},     // sand, brown spots
    {"#9A6A3C", "#F2EADA", Coat::Piebald},   // brown and white
    {"#C79B62", "#6B4527", Coat::Saddle},    // fawn, dark saddle
    {"#E2C38C", "#8C5C33", Coat::Gradient},  // sand to brown
    {"#5E3E24", "#F2EADA", Coat::Piebald},   // dark brown and white
    {"#B1AAA0", "#5B5650", Coat::Spots},     // grey, dark spots
    {"#F0E2C2", "#C79B62", Coat::Gradient},  // cream to fawn
    {"#A5522E", "#4E2A17", Coat::Saddle},    // red-brown, dark saddle
    {"#2E2520", "#EDE3D0", Coat::Piebald},   // black and white
};

// ---- straps: reins and whips --------------------------------------------------------------

// A strap across the texture, rounded in section: bright along its middle, dark at its
// edges.
RGBA Rounded(RGBA c, float across) {
    // across is 0 on the middle line and 1 or -1 at the edges, giving factors of 1.1 and 0.62. The
    // max keeps sqrt from a negative argument, and so from NaN, if across goes past 1.
    const float s = std::sqrt(std::max(0.0f, 1 - across * across));
    return Shade(c, 0.62f + 0.48f * s);
}

Picture Rein(int i) {
    static const char* colours[16] = {"#7A4A25", "#4B2E1A", "#A8683A", "#1E1A18", "#8C1E22", "#1F4E8C",
                                      "#2E6B3A", "#C9A227", "#6A2C70", "#D35B2B", "#E8E0D0", "#3A3A3A",
                                      "#B5463A", "#0F6E75", "#5A3C1E", "#9E7B4F"};
    const int w = 128, h = 32;
    Canvas c(w, h);
    const RGBA base = Hex(colours[i]);
    // Diamonds and two-tone fall on odd indices, so they are drawn in the gold accent. The pale
    // one shows just in the stitching of plain and braided reins.
    const RGBA accent = i % 2 ? Hex("#E8C15A") : Hex("#F2E6CE");
    const int pattern = i % 4;  // plain, diamonds, braid, two-tone
    c.Cover([&](P p) {
        const float across = (p.y - h * 0.5f) / (h * 0.5f);
        RGBA col = base;
        if (pattern == 1) {
            // u runs from -8 to 8 within a 16 pixel repeat, so a diamond is 10 pixels long and 20
            // high.
            const float u = std::fmod(p.x, 16.0f) - 8.0f;
            if (std::fabs(u) + std::fabs(across) * 8.0f < 5.0f) col = accent;
        } else if (pattern == 2) {
            // Adding the distance from the middle bends the waves into a V. The 16 pixel
            // wavelength fits 8 times into 128, so the braid joins at the ends.
            const float braid = std::sin((p.x + std::fabs(across) * 10.0f) * 2 * kPi / 16.0f);
            col = Shade(base, 0.85f + 0.2f * braid);
        } else if (pattern == 3) {
            if (std::fabs(across) < 0.28f) col = Mix(base, accent, 0.8f);
        }
        // Scaling by 0.95 stops short of the full falloff: the edge factor is about 0.77 instead
        // of 0.62.
        col = Rounded(col, across * 0.95f);
        return Shade(col, 0.95f + 0.08f * Fbm(p.x / 3.0f, p.y / 3.0f, 300u + std::uint32_t(i), 2, 0));
    });
    // Stitching along both edges.
    for (float x = 2; x < w; x += 8) {
        c.Line({x, 5.5f}, {x + 4, 5.5f}, 1.4f, WithAlpha(accent, 0.85f));
        c.Line({x, h - 5.5f}, {x + 4, h - 5.5f}, 1.4f, WithAlpha(accent, 0.85f));
    }
    return {Indexed("Skins/Reins", i), c.ToTexture(), std::nullopt};
}

Picture Whip(int i) {
    static const char* colours[17] = {"#3B2414", "#1A1A1A", "#7A4A25", "#8C1E22", "#1F4E8C", "#2E6B3A",
                                      "#C9A227", "#6A2C70", "#D35B2B", "#E8E0D0", "#0F6E75", "#B5463A",
                                      "#5A3C1E", "#2B3A67", "#9E7B4F", "#4A4A4A", "#C0392B"};
    const int w = 128, h = 32;
    Canvas c(w, h);
    const RGBA base = Hex(colours[i]);
    // The wrap cycles through tan, a darker shade of the stick's own colour, and cream.
    const RGBA wrap = i % 3 == 0 ? Hex("#D8B46A") : (i % 3 == 1 ? Shade(base, 0.55f) : Hex("#F0E8DA"));
    c.Cover([&](P p) {
        const float across = (p.y - h * 0.5f) / (h * 0.5f);
        // A spiral wrap: diagonal bands, like cord wound round the stick.
        const float band = std::fmod(p.x + p.y * 0.6f + 1000.0f, 12.0f);
        RGBA col = band < 4.0f ? wrap : base;
        // Tested after the wrap, so a collar covers it. On odd whips collars start at x 0, 48 and
        // 96 and are 6 pixels wide.
        if (i % 2 == 1 && std::fmod(p.x, 48.0f) < 6.0f) col = Hex("#E5C36A");  // metal collars
        return Rounded(col, across * 0.97f);
    });
    return {Indexed("Skins/Whips", i), c.ToTexture(), std::nullopt};
}

// ---- jockey silks -------------------------------------------------------------------------

enum class Silk { Plain, Stripes, Hoops, Chevrons, Stars, Diamonds, Quartered, Sash, Spots, Halves };

struct SilkPattern {
    const char* body;
    const char* trim;
    Silk design;
};

const SilkPattern kSilks[19] = {
    {"#C8102E", "#FFFFFF", Silk::Plain},     {"#1F4E8C", "#FFFFFF", Silk::Stripes},
    {"#2E7D32", "#F6C343", Silk::Hoops},     {"#6A1B9A", "#F6C343", Silk::Chevrons},
    {"#0D47A1", "#FFFFFF", Silk::Stars},     {"#F6C343", "#8B1A1A", Silk::Diamonds},
    {"#FFFFFF", "#C8102E", Silk::Quartered}, {"#111111", "#F6C343", Silk::Sash},
    {"#E65100", "#FFFFFF", Silk::Spots},     {"#00796B", "#FFFFFF", Silk::Halves},
    {"#AD1457", "#FFFFFF", Silk::Stripes},   {"#37474F", "#FF7043", Silk::Hoops},
    {"#FFFFFF", "#1F4E8C", Silk::Chevrons},  {"#8B1A1A", "#F6C343", Silk::Stars},
    {"#1B5E20", "#FFFFFF", Silk::Diamonds},  {"#4527A0", "#FFFFFF", Silk::Sash},
    {"#F6C343", "#111111", Silk::Quartered}, {"#0277BD", "#F6C343", Silk::Spots},
    {"#C62828", "#111111", Silk::Halves},
};

// The design sets a flag that chooses trim or body colour, and the satin shading is then applied
// to both alike.
Picture Jockey(int i) {
    const int n = 128;
    const SilkPattern& s = kSilks[i];
    const RGBA body = Hex(s.body), trim = Hex(s.trim);
    Canvas c(n, n);
    c.Cover([&](P p) {
        bool t = false;
        switch (s.design) {
            case Silk::Plain:
                break;
            case Silk::Stripes:
                // 32 divides 128, so four stripes fit and the pattern meets itself at the sides.
                t = std::fmod(p.x, 32.0f) < 12.0f;
                break;
            case Silk::Hoops:
                t = std::fmod(p.y, 32.0f) < 12.0f;
                break;
            case Silk::Chevrons:
                // The offset falls from 32 at x 0 to 0 at x 32 and rises again, which folds the
                // hoops into a zigzag 64 pixels wide.
                t = std::fmod(p.y + std::fabs(std::fmod(p.x, 64.0f) - 32.0f), 32.0f) < 11.0f;
                break;
            case Silk::Diamonds: {
                const float u = std::fabs(std::fmod(p.x, 32.0f) - 16.0f), v = std::fabs(std::fmod(p.y, 32.0f) - 16.0f);
                t = u + v < 11.0f;
                break;
            }
            case Silk::Quartered:
                // True where just one of the two tests holds, so trim fills two opposite quarters.
                t = (p.x < 64.0f) != (p.y < 64.0f);
                break;
            case Silk::Sash:
                // The band is centred where x + y is 64 or 192, two parallel lines that join into
                // one diagonal when the texture repeats.
                t = std::fabs(std::fmod(p.x + p.y, 128.0f) - 64.0f) < 14.0f;
                break;
            case Silk::Spots: {
                const float u = std::fmod(p.x, 32.0f) - 16.0f, v = std::fmod(p.y, 32.0f) - 16.0f;
                // Compares squared distances, so 49 means a radius of 7.
                t = u * u + v * v < 49.0f;
                break;
            }
            case Silk::Halves:
                t = p.x >= 64.0f;
                break;
            // Stars leave the flag false here, so the pass lays down plain body satin and the
            // shapes follow below.
            case Silk::Stars:
                break;
        }
        // Satin: a soft vertical sheen and a faint weave.
        const float sheen = 0.93f + 0.09f * std::sin(p.x / float(n) * 2 * kPi * 2);
        const float weave = 0.98f + 0.03f * ((int(p.x) + int(p.y)) % 2);
        return Shade(t ? trim : body, sheen * weave);
    });
    // Odd rows shift by half a 32 pixel cell, so the stars sit in a brick layout. They come after
    // the satin and keep the flat trim colour.
    if (s.design == Silk::Stars)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                c.Star({float(x) * 32 + (y % 2 ? 32.0f : 16.0f), float(y) * 32 + 16}, 9, 3.8f, 5, trim);
    return {Indexed("Skins/Jockeys", i), c.ToTexture(), std::nullopt};
}

// ---- saddle cloths ------------------------------------------------------------------------

void Stitches(Canvas& c, int n, RGBA col) {
    const float in = 7.5f;
    // For a cloth of 128, t goes from 7.5 to 111.5, which makes 14 stitches a side. The last ends
    // at 115.5, short of the far seam at 120.5.
    for (float t = in; t < float(n) - in - 3; t += 8) {
        c.Line({t, in}, {t + 4, in}, 1.6f, col);
        c.Line({t, float(n) - in}, {t + 4, float(n) - in}, 1.6f, col);
        c.Line({in, t}, {in, t + 4}, 1.6f, col);
        c.Line({float(n) - in, t}, {float(n) - in, t + 4}, 1.6f, col);
    }
}

Picture Saddle(int i) {
    const int n = 128;
    Canvas c(n, n);
    const std::uint32_t seed = 700u + std::uint32_t(i);
    // Indices 0 to 4 are the materials; the rest are flags.
    switch (i) {
        case 0:  // cotton: a cream basket weave
            c.Cover([&](P p) {
                const int cx = int(p.x) / 8, cy = int(p.y) / 8;
                const bool across = (cx + cy) % 2 == 0;
                // Alternate 8 pixel squares take their thread profile from y or from x, so the
                // strands seem to pass over and under each other.
                const float f = across ? std::fmod(p.y, 8.0f) : std::fmod(p.x, 8.0f);
                return Shade(Hex("#EFE4CC"),
                             0.9f + 0.1f * std::sin(f / 8.0f * kPi) + 0.04f * Fbm(p.x / 8, p.y / 8, seed, 2, 16));
            });
            Stitches(c, n, Hex("#B08A5A"));
            break;
        case 1:  // leather: brown grain, darker worn edges
            c.Cover([&](P p) {
                const float grain = Fbm(p.x / 6.0f, p.y / 6.0f, seed, 4, 0);
                // Distance to the nearest side in units of 24 pixels; capped at 1 below, so the
                // darkening fades out 24 pixels in.
                const float edge = std::min(std::min(p.x, float(n) - p.x), std::min(p.y, float(n) - p.y)) / 24.0f;
                return Shade(Hex("#8B5A2B"), (0.8f + 0.3f * grain) * (0.8f + 0.2f * std::min(1.0f, edge)));
            });
            Stitches(c, n, Hex("#E8C99A"));
            break;
        case 2:  // polyester: smooth, bright, with a sporty stripe
            c.Cover([&](P p) {
                RGBA col = std::fabs(p.x - 64.0f) < 14.0f ? Hex("#FFFFFF") : Hex("#1565C0");
                // Gold lies 15 to 21 pixels from the middle and white ends at 14, which leaves a
                // thin blue gap between them.
                if (std::fabs(std::fabs(p.x - 64.0f) - 18.0f) < 3.0f) col = Hex("#FFB300");
                return Shade(col, 0.92f + 0.1f * (1 - p.y / float(n)));
            });
            break;
        case 3:  // silk: deep red with a sheen and a damask diamond
            c.Cover([&](P p) {
                // x + y / 2 can pass 180, where the sine turns negative; squaring makes that a
                // faint second rise.
                const float sheen = 0.8f + 0.25f * std::pow(std::sin((p.x + p.y * 0.5f) / 180.0f * kPi), 2.0f);
                const float u = std::fabs(std::fmod(p.x, 32.0f) - 16.0f), v = std::fabs(std::fmod(p.y, 32.0f) - 16.0f);
                // Testing near 10 instead of below it leaves the outline of a diamond, not a
                // filled one.
                const bool motif = std::fabs(u + v - 10.0f) < 1.5f;
                return Shade(motif ? Hex("#C62828") : Hex("#A31515"), sheen * (motif ? 1.12f : 1.0f));
            });
            Stitches(c, n, Hex("#F3C649"));
            break;
        case 4:  // wool: a woven desert pattern of bands, fluffy
            c.Cover([&](P p) {
                static const char* bands[] = {"#B71C1C", "#F2E6CE", "#1B1B1B", "#E0A030", "#B71C1C", "#2E5E4E"};
                // Twelve bands run through six colours twice: row 50 gives 4.69, so band 4.
                const int b = int(p.y / 128.0f * 12.0f) % 6;
                RGBA col = Hex(bands[b]);
                const float tri = std::fabs(std::fmod(p.x, 16.0f) - 8.0f);
                // Cuts red teeth into the cream band: tri is 0 in the middle of a 16 pixel repeat
                // and 8 at its sides, so red widens with depth.
                if (b == 1 && std::fmod(p.y, 128.0f / 12.0f) > tri * 1.2f) col = Hex("#B71C1C");
                return Shade(col, 0.85f + 0.25f * Fbm(p.x / 2.5f, p.y / 2.5f, seed, 3, 0));
            });
            break;
        default: {
            // The 14 names serve indices 5 to 18. A larger index would read past the end, so a new
            // flag also needs the loop in MakeSkins raised.
            static const char* flags[] = {"Bahrain", "Egypt",   "KSA", "Kuwait", "ZofiraRacing", "Oman",      "UAE",
                                          "India",   "Morocco", "UK",  "USA",    "Iraq",         "Australia", "Qatar"};
            DrawFlag(c, flags[i - 5], 0, 0, float(n), float(n));
            // Printed on cloth: a little weave, and a stitched hem.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    c.Darken(x, y, 0.94f + 0.06f * Fbm(float(x) / 2, float(y) / 2, seed, 2, 0) + ((x + y) % 2) * 0.02f);
            // Sewn on after the darkening loop, so the weave does not dim the thread.
            Stitches(c, n, WithAlpha(Hex("#FFF4D8"), 0.9f));
            break;
        }
    }
    return {Indexed("Skins/Saddles", i), c.ToTexture(), std::nullopt};
}

}  // namespace

// The limits are written out by hand and must match the tables: 18 coats, 16 reins, 19 silks, 17
// whips and 19 saddles, 89 pictures in all.
void MakeSkins(std::vector<Picture>& out) {
    for (int i = 0; i < 18; ++i) out.push_back(CamelCoat(i, kCoats[i]));
    for (int i = 0; i < 16; ++i) out.push_back(Rein(i));
    for (int i = 0; i < 19; ++i) out.push_back(Jockey(i));
    for (int i = 0; i < 17; ++i) out.push_back(Whip(i));
    for (int i = 0; i < 19; ++i) out.push_back(Saddle(i));
}

}  // namespace artgen
