// The farm's decor: wall textures (decorated walls, then the farm grades from a plain mud
// wall to marble and gold), wall hangings and pots.

#include <algorithm>
#include <cmath>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

// Paints the farm textures: nine walls of 128 by 128, seven hangings of 128 by 160 and seven pots
// of 128 by 128. MakeFarm walks the indices; each index picks a switch case or a table row, seeds
// the noise where there is some, and goes into the picture's name, so reordering cases or rows
// changes which picture a name stands for. Walls and rugs are mostly colour functions evaluated
// across the canvas, while pots are a turned outline with computed light. The indices are not
// checked against the tables.
constexpr float kPi = 3.14159265358979f;
// The repeats below are fitted to this width: four frieze motifs 32 pixels apart, star cells of 32
// and marble cells of 64. Another size needs those changed with it.
constexpr int kWall = 128;

RGBA Plaster(P p, RGBA base, std::uint32_t seed) {
    // The final 8 equals 128 / 16, the noise units across one wall. Blocks pairs 16 with its
    // divisor 8 and the marble pairs 4 with 32 in the same way, so change divisor and count
    // together.
    return Shade(base, 0.9f + 0.14f * Fbm(p.x / 16.0f, p.y / 16.0f, seed, 4, 8));
}

// Stone blocks in offset rows; `rows` per texture, mortar lines between.
RGBA Blocks(P p, RGBA stone, RGBA mortar, int rows, std::uint32_t seed) {
    // Blocks are twice as wide as high. With 4 rows they are 64 by 32, and the point (99, 40)
    // falls in row 1, is shifted to x 131, and so lies 3 pixels inside its block: past the mortar,
    // with a bevel of 0.97.
    const float bh = float(kWall) / float(rows), bw = bh * 2;
    const int row = int(p.y / bh);
    const float x = p.x + (row % 2 ? bw * 0.5f : 0);
    const int col = int(x / bw);
    const float u = std::fmod(x, bw), v = std::fmod(p.y, bh);
    const float edge = std::min(std::min(u, bw - u), std::min(v, bh - v));
    if (edge < 1.5f) return mortar;
    // The hash takes only block column, row and seed, so a whole block shares one tone.
    const float tone = 0.88f + 0.16f * Hash01(std::uint32_t(col % 4), std::uint32_t(row), seed);
    // Darkens the rim of a block and reaches exactly 1.0 at 4 pixels in, so no step shows where
    // the bevel ends.
    const float bevel = edge < 4.0f ? 0.88f + 0.03f * edge : 1.0f;
    return Shade(stone, tone * bevel * (0.92f + 0.12f * Fbm(p.x / 8, p.y / 8, seed, 3, 16)));
}

// A band of repeated motifs across a wall (a painted frieze).
void Frieze(Canvas& c, float y, float h, RGBA ground, RGBA motif, RGBA line) {
    c.Rect(0, y, kWall, h, ground);
    c.Rect(0, y, kWall, 2, line);
    c.Rect(0, y + h - 2, kWall, 2, line);
    for (int i = 0; i < 4; ++i) {
        const float cx = float(i) * 32 + 16, cy = y + h * 0.5f;
        // The diamond reaches 0.32 h from its centre, about 9 pixels for a band 28 high; the dot
        // in the ground colour then opens a hole in it.
        c.Polygon({{cx, cy - h * 0.32f}, {cx + h * 0.32f, cy}, {cx, cy + h * 0.32f}, {cx - h * 0.32f, cy}}, motif);
        c.Circle({cx, cy}, h * 0.1f, ground);
        c.Circle({cx + 16, cy}, h * 0.08f, motif);
    }
}

// Eight-pointed star tiles with cross-shaped gaps, the classic glazed pattern.
void StarTiles(Canvas& c, RGBA ground, RGBA star, RGBA centre, float cell) {
    c.Cover([&](P p) {
        const float u = std::fmod(p.x, cell), v = std::fmod(p.y, cell);
        // Each cell is brightest, 1.02, a quarter of the way along its diagonal and darkest, 0.86,
        // three quarters along, which makes every tile look curved.
        const float glaze = 0.94f + 0.08f * std::sin((u + v) / cell * kPi);
        return Shade(ground, glaze);
    });
    // Both loops include kWall itself so that the corner dots on the right and bottom edges get
    // drawn; the stars of that extra pass fall outside the canvas.
    for (float y = 0; y <= kWall; y += cell)
        for (float x = 0; x <= kWall; x += cell) {
            // The points reach 0.46 of a cell, short of the half, so neighbouring stars leave
            // ground between them. The 22.5 degrees are half the spacing of eight points.
            c.Star({x + cell / 2, y + cell / 2}, cell * 0.46f, cell * 0.33f, 8, star, -90 + 22.5f);
            c.Star({x + cell / 2, y + cell / 2}, cell * 0.2f, cell * 0.1f, 8, centre);
            c.Circle({x, y}, cell * 0.08f, centre);
        }
}

Picture Wall(int i) {
    Canvas c(kWall, kWall);
    const std::uint32_t seed = 900u + std::uint32_t(i);
    switch (i) {
        case 0:  // decorated plaster: warm plaster, a painted frieze
            c.Cover([&](P p) { return Plaster(p, Hex("#E9D3AE"), seed); });
            Frieze(c, 40, 28, Hex("#B5543A"), Hex("#F2DFA8"), Hex("#6E3424"));
            break;
        case 1:  // stone
            c.Cover([&](P p) { return Blocks(p, Hex("#C9B08A"), Hex("#8F7A5C"), 6, seed); });
            break;
        case 2:  // glazed tiles
            StarTiles(c, Hex("#F3EEE2"), Hex("#1F6F9F"), Hex("#E0A030"), 32);
            break;
        case 3:  // painted adobe with a chevron dado
            c.Cover([&](P p) {
                RGBA col = p.y > 84 ? Hex("#A9552F") : Hex("#E3C08C");
                // The stripes shift 2 pixels for each pixel away from y 80, which bends them into
                // chevrons. At x 4 the sum is 4 on the centre line, giving the dark colour, and 10
                // at y 83, giving the light one.
                if (p.y > 76 && p.y < 84)
                    col = std::fmod(p.x + std::fabs(p.y - 80) * 2, 16.0f) < 8 ? Hex("#2F5D62") : Hex("#F2E6CE");
                return Plaster(p, col, seed);
            });
            break;
        case 4:  // Basic: bare mud wall with straw and cracks
            c.Cover([&](P p) {
                RGBA col = Plaster(p, Hex("#B58A5A"), seed);
                // Unequal divisors stretch the noise into upright flecks, and the high threshold
                // keeps only its peaks. The seed offsets here and for the cracks separate these
                // patterns from the plaster grain.
                const float straw = Noise(p.x / 2.0f, p.y / 9.0f, seed + 3, 0);
                if (straw > 0.86f) col = Mix(col, Hex("#E0C27A"), 0.6f);
                // Cracks follow the contour where the noise passes 0.5; the narrow band around it
                // makes them thin lines.
                const float crack = std::fabs(Fbm(p.x / 20, p.y / 20, seed + 7, 3, 0) - 0.5f);
                return crack < 0.012f ? Shade(col, 0.7f) : col;
            });
            break;
        case 5:  // Medium: smooth plaster with a painted stripe
            c.Cover([&](P p) { return Plaster(p, Hex("#EAD9B8"), seed); });
            c.Rect(0, 92, kWall, 8, Hex("#7A9E7E"));
            c.Rect(0, 102, kWall, 3, Hex("#C7823E"));
            break;
        case 6:  // Large: dressed stone with a carved frieze
            c.Cover([&](P p) { return Blocks(p, Hex("#D8C39C"), Hex("#A89172"), 4, seed); });
            Frieze(c, 0, 24, Hex("#C9AE82"), Hex("#8E6F46"), Hex("#7A5E3A"));
            break;
        case 7:  // VIP: rich tiles with gold
            StarTiles(c, Hex("#0E4D64"), Hex("#F3EEE2"), Hex("#D4AF37"), 32);
            c.Rect(0, 0, kWall, 5, Hex("#D4AF37"));
            c.Rect(0, kWall - 5, kWall, 5, Hex("#D4AF37"));
            break;
        default:  // Unlimited: white marble with gold arabesque lattice
            c.Cover([&](P p) {
                const float vein =
                    std::fabs(std::sin((p.x * 0.5f + p.y + 40 * Fbm(p.x / 32, p.y / 32, seed, 3, 4)) / 11.0f));
                // The eighth power narrows the veins: where the sine is 0 the vein colour is full,
                // at 0.2 it is down to about 0.17.
                return Shade(Mix(Hex("#F7F3EA"), Hex("#CFC6B8"), std::pow(1 - vein, 8.0f)), 1.0f);
            });
            for (float y = 0; y <= kWall; y += 64)
                for (float x = 0; x <= kWall; x += 64) {
                    const P ctr{x + 32, y + 32};
                    c.Fill(
                        x, y, x + 64, y + 64,
                        [=](P p) {
                            // The zero line of a diamond whose tips are 26 pixels from the centre,
                            // 6 short of the cell edge. The std::min on the next line joins it
                            // with a ring of radius 12. This sum grows faster than true distance
                            // across the slanted sides, so they come out thinner than the ring.
                            const float d = std::fabs(std::fabs(p.x - ctr.x) + std::fabs(p.y - ctr.y) - 26);
                            return std::min(d, std::fabs(shape::Circle(p, ctr, 12))) - 1.6f;
                        },
                        Hex("#C9A227"));
                    c.Star(ctr, 7, 3, 8, Hex("#E8C55A"));
                }
            break;
    }
    return {Indexed("Farm/Walls", i), c.ToTexture(), std::nullopt};
}

// ---- hangings -----------------------------------------------------------------------------

struct RugPattern {
    const char* field;
    const char* border;
    const char* motif;
    const char* accent;
    int design;  // 0 medallion, 1 kilim diamonds, 2 stripes, 3 lattice
};

Picture Hanging(int i) {
    static const RugPattern patterns[7] = {
        {"#8E1B1B", "#1F3A5F", "#E8C27A", "#F2E6CE", 0}, {"#C46A2B", "#2B2B2B", "#F2E6CE", "#2E5E4E", 1},
        {"#1F3A5F", "#B71C1C", "#E8C27A", "#F2E6CE", 2}, {"#2E5E4E", "#8E1B1B", "#E8C27A", "#F2E6CE", 3},
        {"#6A1B4D", "#E0A030", "#F2E6CE", "#1F3A5F", 0}, {"#E8D8B0", "#7A3E1D", "#B71C1C", "#1F3A5F", 1},
        {"#0E4D64", "#D4AF37", "#F2E6CE", "#8E1B1B", 3},
    };
    const RugPattern& s = patterns[i];
    const int w = 128, h = 160;
    const float top = 12, bottom = h - 12.0f;  // fringe beyond these
    Canvas c(w, h);
    const RGBA field = Hex(s.field), border = Hex(s.border), motif = Hex(s.motif), accent = Hex(s.accent);
    // Fringe.
    for (float x = 8; x < w - 8; x += 4) {
        // The threads reach 2 pixels into the woven area, and the weave painted afterwards covers
        // their inner ends.
        c.Line({x, 2}, {x + 0.5f, top + 2}, 1.6f, Hex("#EFE4CC"));
        c.Line({x, bottom - 2}, {x + 0.5f, float(h) - 2}, 1.6f, Hex("#EFE4CC"));
    }
    // Cover would otherwise paint over the fringe and the side margins.
    c.Clip(6, top, w - 12.0f, bottom - top);
    c.Cover([&](P p) {
        // Depth from the nearest side of the woven area; the smaller of the two also tells which
        // way the border runs.
        const float ex = std::min(p.x - 6, w - 6 - p.x), ey = std::min(p.y - top, bottom - p.y);
        const float edge = std::min(ex, ey);
        RGBA col = field;
        const float cx = w * 0.5f, cy = h * 0.5f;
        const float dx = std::fabs(p.x - cx), dy = std::fabs(p.y - cy);
        if (edge < 14) {
            col = border;
            // A running zigzag in the border.
            const float along = ex < ey ? p.y : p.x;
            // A wave 12 pixels long around depth 7. With its thickness it stays between depths 3.1
            // and 10.9, clear of the accent lines set next.
            if (std::fabs(edge - 7 - 3 * std::sin(along / 6.0f * kPi) * 0.8f) < 1.5f) col = motif;
            if (edge < 2.5f || std::fabs(edge - 12.5f) < 1.2f) col = accent;
        } else if (s.design == 0) {
            // A diamond 40 pixels wide and 56 high from its centre, coloured in rings: on the
            // middle row, 20 pixels out gives 0.5 and the border colour, 36 gives 0.9 and the
            // motif.
            const float d = dx / 40 + dy / 56;
            if (d < 1) col = d < 0.55f ? (d < 0.25f ? accent : border) : motif;
            if (std::fabs(d - 0.78f) < 0.03f) col = border;
            // In these corners d is above 1.5, so they cannot touch the medallion.
            if (dx > 30 && dy > 46) col = motif;  // corner pieces
        } else if (s.design == 1) {
            // Cells of 29 by 34 fit the 116 by 136 woven area exactly four times each way, so the
            // border cuts the diamonds evenly. The thresholds below go from large to small because
            // each later colour overwrites the one before.
            const float u = std::fabs(std::fmod(p.x - 6, 29.0f) - 14.5f),
                        v = std::fabs(std::fmod(p.y - top, 34.0f) - 17.0f);
            const float d = u / 14.5f + v / 17.0f;
            if (d < 0.8f) col = motif;
            if (d < 0.45f) col = accent;
            if (d < 0.2f) col = border;
        } else if (s.design == 2) {
            // Stripes of 12 pixels in a cycle of four: motif, field with short marks, accent,
            // plain field. At y 40 the band is 2, the accent.
            const int band = int((p.y - top) / 12.0f) % 4;
            col = band == 0 ? motif : band == 2 ? accent : field;
            if (band == 1 && std::fabs(std::fmod(p.x, 12.0f) - 6) < 2.5f) col = border;
        } else {
            // std::fmod keeps the sign of its input, so 480 is added to hold x - y above zero;
            // being 20 times 24, it does not move the lattice.
            const float u = std::fmod(p.x + p.y, 24.0f), v = std::fmod(p.x - p.y + 480, 24.0f);
            if (u < 2.5f || v < 2.5f) col = motif;
            const float a = std::fabs(std::fmod(p.x - 6, 24.0f) - 12) + std::fabs(std::fmod(p.y - top, 24.0f) - 12);
            if (a < 4) col = accent;
        }
        // Woven: knots and a gentle wear.
        const float knots = 0.95f + 0.05f * float((int(p.x / 2) + int(p.y / 2)) % 2);
        return Shade(col, knots * (0.9f + 0.12f * Fbm(p.x / 10, p.y / 10, 1200u + std::uint32_t(i), 3, 0)));
    });
    c.Unclip();
    return {Indexed("Farm/Hangings", i), c.ToTexture(), std::nullopt};
}

// ---- pots ---------------------------------------------------------------------------------

struct PotPattern {
    const char* body;
    // Metal pots get a highlight and a brighter lip; the others get the painted zigzag and a clay
    // grain.
    bool metal;
    // Half widths (fractions of 64 px) at heights 0 (rim) .. 1 (foot).
    std::vector<float> profile;
    const char* band;
};

float Profile(const std::vector<float>& prof, float t) {
    t = std::clamp(t, 0.0f, 1.0f) * float(prof.size() - 1);
    // Stopping at the last pair lets t = 1 read the final entry with f = 1; prof needs at least
    // two entries. For the first pot, t 0.5 falls halfway between 0.7 and 0.72 and gives 0.71, a
    // half width of about 45 pixels.
    const int i = std::min(int(t), int(prof.size()) - 2);
    const float f = t - float(i), s = f * f * (3 - 2 * f);
    return prof[std::size_t(i)] + (prof[std::size_t(i) + 1] - prof[std::size_t(i)]) * s;
}

Picture Pot(int i) {
    static const PotPattern patterns[7] = {
        {"#C1693C", false, {0.3f, 0.26f, 0.5f, 0.7f, 0.72f, 0.6f, 0.4f, 0.3f}, "#F2E6CE"},       // round clay jar
        {"#A4522D", false, {0.36f, 0.3f, 0.34f, 0.58f, 0.62f, 0.52f, 0.32f, 0.28f}, "#2B2B2B"},  // tall amphora
        {"#D9A066", false, {0.55f, 0.5f, 0.66f, 0.74f, 0.7f, 0.55f, 0.4f, 0.36f}, "#7A3E1D"},    // wide bowl pot
        {"#D4AF37", true, {0.2f, 0.16f, 0.2f, 0.5f, 0.66f, 0.6f, 0.34f, 0.4f}, "#8A6A1A"},       // brass ewer body
        {"#B87333", true, {0.42f, 0.36f, 0.46f, 0.62f, 0.64f, 0.54f, 0.4f, 0.44f}, "#6E3B12"},   // copper pot
        {"#8E4A2A", false, {0.24f, 0.2f, 0.4f, 0.56f, 0.6f, 0.58f, 0.46f, 0.3f}, "#E0A030"},     // water jar
        {"#E2C17A", true, {0.5f, 0.46f, 0.6f, 0.68f, 0.64f, 0.5f, 0.34f, 0.46f}, "#9C7A2A"},     // gold urn
    };
    // The row number matters beyond this table: the spout and handle below belong to index 3 and
    // must move with the ewer.
    const PotPattern& s = patterns[i];
    const int n = 128;
    Canvas c(n, n);
    const float top = 14, bot = 118, cx = 64;
    const RGBA body = Hex(s.body), band = Hex(s.band);
    // Shadow on the ground.
    c.Ellipse({cx + 4, bot + 2}, 40, 6, {0, 0, 0, 0.18f});
    c.Fill(
        0, top, float(n), bot,
        [&](P p) {
            const float t = (p.y - top) / (bot - top);
            const float hw = Profile(s.profile, t) * 64.0f;
            // Profile clamps its height and would go on past the rim and the foot; this cuts the
            // body flat at both ends.
            const float dy = std::max(top - p.y, p.y - bot);
            return std::max(std::fabs(p.x - cx) - hw, dy);
        },
        [&](P p) {
            const float t = (p.y - top) / (bot - top);
            const float hw = std::max(1.0f, Profile(s.profile, t) * 64.0f);
            const float u = std::clamp((p.x - cx) / hw, -1.0f, 1.0f);
            // Treats each row as a slice of a cylinder: nz is how far the surface faces the
            // viewer, 1 in the middle and 0 at the sides.
            const float nz = std::sqrt(std::max(0.0f, 1 - u * u));
            // Light from the upper left.
            const float diffuse = std::clamp(0.55f * nz - 0.35f * u + 0.35f, 0.0f, 1.0f);
            RGBA col = body;
            const bool inBand = (t > 0.34f && t < 0.38f) || (t > 0.62f && t < 0.65f);
            if (inBand) col = band;
            if (!s.metal && t > 0.44f && t < 0.56f) {
                // A painted zigzag between the bands.
                const float zig = std::fabs(std::fmod((u + 1) * 8, 2.0f) - 1);
                // Rescales the strip to 0..1 and compares it with a triangle wave of eight teeth.
                // Since u is relative to the width, the teeth spread and narrow with the pot.
                if (std::fabs((t - 0.44f) / 0.12f - zig) < 0.18f) col = band;
            }
            // Gives 1.125 in the middle and 0.45 at the right edge, the side away from the light.
            col = Shade(col, 0.45f + 0.75f * diffuse);
            if (s.metal) {
                // Peaks at u -0.45, near the brightest shading, and is gone a third of the half
                // width to either side. It is mixed in after the shading so that it is not
                // darkened.
                const float shine = std::pow(std::clamp(1 - std::fabs(u + 0.45f) * 3.0f, 0.0f, 1.0f), 3.0f);
                col = Mix(col, {1, 0.98f, 0.9f, 1}, shine * 0.8f);
            } else {
                col = Shade(col, 0.95f + 0.08f * Fbm(p.x / 5, p.y / 5, 1300u + std::uint32_t(i), 2, 0));
            }
            return col;
        });
    // Rim: a lip ellipse with a dark opening.
    const float rim = Profile(s.profile, 0) * 64.0f;
    c.Ellipse({cx, top}, rim + 3, 5, Shade(body, s.metal ? 1.1f : 0.95f));
    // Smaller than the lip beneath it, so a ring of the lip stays visible around the opening.
    c.Ellipse({cx, top}, rim - 1, 3, Shade(body, 0.35f));
    if (i == 3) {  // the ewer's spout and handle
        c.Fill(
            80, 30, 120, 80,
            [](P p) {
                return shape::Capsule(p, {92, 70}, {116, 34}, 3.5f);
            },
            Shade(body, 0.9f));
        // The box stops at x 50, short of the ring's right side at 59, which leaves the handle
        // open toward the body.
        c.Fill(
            10, 20, 50, 90,
            [](P p) {
                return std::fabs(shape::Ellipse(p, {38, 50}, 18, 26)) - 3;
            },
            Shade(body, 0.75f));
    }
    return {Indexed("Farm/Pots", i), c.ToTexture(), std::nullopt};
}

}  // namespace

// The counts must match the code above: an eighth hanging or pot would read past its table, while
// a tenth wall would fall to the default case and give another marble.
void MakeFarm(std::vector<Picture>& out) {
    for (int i = 0; i < 9; ++i) out.push_back(Wall(i));
    for (int i = 0; i < 7; ++i) out.push_back(Hanging(i));
    for (int i = 0; i < 7; ++i) out.push_back(Pot(i));
}

}  // namespace artgen
