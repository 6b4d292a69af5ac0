// Country flags: the stripe, band, crescent and star flags in their real layout, drawn
// simply; flags with detailed emblems as faithful simplifications that read at icon size.

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

constexpr float kPi = 3.14159265358979f;

// The box a flag is drawn in; coordinates below are fractions of it.
struct Box {
    // Held by reference, so a nested box, such as the one Australia makes for its Union corner,
    // paints on the same canvas, which must outlive the box.
    Canvas& c;
    float x, y, w, h;
    P at(float u, float v) const { return {x + u * w, y + v * h}; }
    void Rect(float u, float v, float du, float dv, RGBA col) const {
        c.Rect(x + u * w, y + v * h, du * w, dv * h, col);
    }
    // Taken by value because the fractions are overwritten with pixel positions before the canvas
    // call; the caller's points stay as they were.
    void Poly(std::vector<P> uv, RGBA col) const {
        for (P& p : uv) p = at(p.x, p.y);
        c.Polygon(uv, col);
    }
    // Sizes given as a fraction of the height keep discs round on any aspect.
    void Disc(float u, float v, float r, RGBA col) const { c.Circle(at(u, v), r * h, col); }
    // The inner radius is a share of the outer one, so the star keeps its shape when r changes: r
    // 0.11 with ratio 0.4 in a box 64 pixels high gives radii of 7.04 and about 2.8 pixels. With y
    // running down, the default rotation of -90 degrees points up.
    void Star(float u, float v, float r, RGBA col, int points = 5, float innerRatio = 0.4f, float rot = -90) const {
        c.Star(at(u, v), r * h, r * h * innerRatio, points, col, rot);
    }
    // Only the centre follows the box's width; the shift du, dv and both radii scale with the
    // height alone, so the crescent is not stretched on a wide flag.
    void Crescent(float u, float v, float r, float du, float dv, float r2, RGBA col) const {
        c.Crescent(at(u, v), r * h, {du * h, dv * h}, r2 * h, col);
    }
    // Weights are relative and their sum must be above zero: {1, 2, 1} totals 4, so the bands
    // start at 0, 0.25 and 0.75. The total is taken first because each share depends on it.
    void HBands(std::initializer_list<std::pair<float, RGBA>> bands) const {
        float total = 0, at = 0;
        for (const auto& b : bands) total += b.first;
        for (const auto& b : bands) {
            // The extra 0.002 runs each band slightly under the next, which is painted over it, so
            // no background shows through where two edges meet between pixels. The last band
            // passes the box by the same amount, and the clip set in DrawFlag trims it.
            Rect(0, at / total, 1, b.first / total + 0.002f, b.second);
            at += b.first;
        }
    }
    // The same sums as HBands turned on their side, with the first band at the hoist.
    void VBands(std::initializer_list<std::pair<float, RGBA>> bands) const {
        float total = 0, at = 0;
        for (const auto& b : bands) total += b.first;
        for (const auto& b : bands) {
            Rect(at / total, 0, b.first / total + 0.002f, 1, b.second);
            at += b.first;
        }
    }
    void Diagonal(P a, P b, float thick, RGBA col) const { c.Line(at(a.x, a.y), at(b.x, b.y), thick * h, col); }
};

const RGBA kWhite = Hex("#FFFFFF");
const RGBA kBlack = Hex("#111111");
const RGBA kRed = Hex("#CE1126");
const RGBA kGreen = Hex("#007A3D");

// A serrated edge: the hoist colour reaches into the fly in `teeth` triangles.
void Serrated(const Box& b, float base, float depth, int teeth, RGBA hoist) {
    // The outline follows the top edge, zigzags down the line at `base` and closes along the
    // hoist. With 5 teeth the first runs from v 0 to 0.2 with its tip at 0.1; Bahrain's base of
    // 0.25 and depth of 0.12 put that tip at u 0.37. The field must be painted first, since only
    // the hoist part is filled here.
    std::vector<P> pts{{0, 0}, {base, 0}};
    for (int i = 0; i < teeth; ++i) {
        const float v0 = float(i) / float(teeth), v1 = float(i + 1) / float(teeth);
        pts.push_back({base + depth, (v0 + v1) * 0.5f});
        pts.push_back({base, v1});
    }
    pts.push_back({0, 1});
    b.Poly(pts, hoist);
}

// Paints back to front: field, white diagonals, red diagonals, white cross, red cross. Each red is
// narrower than the white beneath it, which leaves the white borders.
void UnionFlag(const Box& b) {
    const RGBA blue = Hex("#012169"), red = Hex("#C8102E");
    // The thick diagonals run from corner to corner and would spill over the edges. On Australia's
    // flag the spill would land on the field beside the Union corner, where a clip to the whole
    // flag cannot stop it.
    b.c.Clip(b.x, b.y, b.w, b.h);
    b.Rect(0, 0, 1, 1, blue);
    b.Diagonal({0, 0}, {1, 1}, 0.2f, kWhite);
    b.Diagonal({1, 0}, {0, 1}, 0.2f, kWhite);
    // Both white diagonals are down before either red one; otherwise the second white would cut
    // across the first red where they meet.
    b.Diagonal({0, 0}, {1, 1}, 0.07f, red);
    b.Diagonal({1, 0}, {0, 1}, 0.07f, red);
    // Horizontal sizes are fractions of the width, so h / w converts a fraction of the height and
    // both arms come out equally thick. On 96 by 64 pixels, 0.2 becomes 0.133 of 96, or 12.8
    // pixels, the same as 0.2 of 64.
    b.Rect(0.5f - 0.1f * b.h / b.w, 0, 0.2f * b.h / b.w, 1, kWhite);
    b.Rect(0, 0.4f, 1, 0.2f, kWhite);
    b.Rect(0.5f - 0.06f * b.h / b.w, 0, 0.12f * b.h / b.w, 1, red);
    b.Rect(0, 0.44f, 1, 0.12f, red);
    b.c.Unclip();
}

void StarsAndStripes(const Box& b) {
    const RGBA red = Hex("#B22234"), blue = Hex("#3C3B6E");
    for (int i = 0; i < 13; ++i) b.Rect(0, float(i) / 13, 1, 1.0f / 13 + 0.002f, i % 2 ? kWhite : red);
    // The canton ends at 7/13, the lower edge of the seventh stripe, so it meets a stripe boundary
    // at any size.
    b.Rect(0, 0, 0.4f, 7.0f / 13, blue);
    // Fewer, larger stars than the real 50 so they stay stars at flag-icon size.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < (row % 2 ? 5 : 6); ++col) {
            // Even rows hold six stars at half steps and odd rows five at whole steps, so the rows
            // interlock: the first star is at u 0.033 in row 0 and 0.067 in row 1. That makes 28
            // stars.
            const float u = 0.4f * (float(col) + (row % 2 ? 1.0f : 0.5f)) / 6.0f;
            const float v = (7.0f / 13) * (float(row) + 0.5f) / 5.0f;
            b.Star(u, v, 0.035f, kWhite);
        }
}

void Chakra(const Box& b, float u, float v, float r) {
    const RGBA navy = Hex("#06038D");
    const P c = b.at(u, v);
    // The ring's width follows the radius but is held to at least a pixel so it does not fade at
    // icon size. In a flag 64 pixels high, India's r of 0.14 gives R 8.96 and a ring about 1.25
    // pixels wide.
    const float R = r * b.h, th = std::max(1.0f, R * 0.14f);
    // The distance is taken to a circle half a stroke inside R, made absolute and reduced by half
    // a stroke. It is negative only within the ring, whose outer edge therefore falls on R, inside
    // the filled square.
    b.c.Fill(
        c.x - R, c.y - R, c.x + R, c.y + R,
        [=](P p) { return std::fabs(shape::Circle(p, c, R - th * 0.5f)) - th * 0.5f; }, navy);
    // Each line is a full diameter, so twelve of them, 15 degrees apart over half a turn, give 24
    // spokes.
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * kPi / 12.0f;
        b.c.Line({c.x - std::cos(a) * R, c.y - std::sin(a) * R}, {c.x + std::cos(a) * R, c.y + std::sin(a) * R},
                 std::max(0.8f, R * 0.08f), navy);
    }
    b.c.Circle(c, R * 0.2f, navy);
}

// An outlined pentagram (Morocco): the star ring less a smaller star.
void Pentagram(const Box& b, float u, float v, float r, RGBA col) {
    const P c = b.at(u, v);
    const float R = r * b.h;
    // 0.382 is the inner radius ratio of a regular pentagram, at which the edges line up into five
    // straight strokes.
    const std::vector<P> outer = shape::StarPoints(c, R, R * 0.382f, 5);
    const float t = std::max(1.0f, R * 0.09f);
    // The absolute distance to the star's edge less half of t is negative only in a line centred
    // on the outline, so the middle of the star keeps the field colour.
    b.c.Fill(
        c.x - R, c.y - R, c.x + R, c.y + R, [=](P p) { return std::fabs(shape::Polygon(p, outer)) - t * 0.5f; }, col);
}

// A white scimitar under a line of script, the way the green Saudi flag reads from afar.
void ScriptAndSword(const Box& b) {
    // The script as a flowing baseline with letters rising from it.
    for (int i = 0; i < 40; ++i) {
        // Forty segments of 0.015 cover u from 0.2 to 0.8. Both ends of a segment use the same
        // wave, so each one starts where the last one ended.
        const float u0 = 0.2f + 0.015f * float(i), u1 = u0 + 0.015f;
        const auto v = [](float u) { return 0.5f + 0.03f * std::sin(u * 40.0f); };
        b.Diagonal({u0, v(u0)}, {u1, v(u1)}, 0.035f, kWhite);
    }
    for (int i = 0; i < 8; ++i) {
        const float u = 0.24f + 0.07f * float(i);
        // The index varies the letter heights while the other arguments stay constant, so the
        // strokes look uneven yet come out the same on each run.
        const float top = 0.24f + 0.1f * Hash01(std::uint32_t(i), 3, 7);
        b.Diagonal({u, top}, {u + 0.02f, 0.5f + 0.03f * std::sin(u * 40.0f)}, 0.035f, kWhite);
        // Strokes 1, 4 and 7 get a dot, placed below the baseline, which swings only between 0.47
        // and 0.53.
        if (i % 3 == 1) b.Disc(u + 0.035f, 0.58f, 0.022f, kWhite);
    }
    // The sword under it, point towards the hoist.
    b.Diagonal({0.3f, 0.72f}, {0.74f, 0.72f}, 0.045f, kWhite);
    // The tip continues the blade from u 0.3 to 0.22; the two lines after it are the crossguard
    // and the thicker grip.
    b.Poly({{0.3f, 0.68f}, {0.22f, 0.72f}, {0.3f, 0.76f}}, kWhite);
    b.Diagonal({0.74f, 0.64f}, {0.74f, 0.8f}, 0.04f, kWhite);
    b.Diagonal({0.74f, 0.72f}, {0.8f, 0.72f}, 0.06f, kWhite);
}

void RacingEmblem(const Box& b) {
    // The made-up racing team's colours: royal purple and gold, a running camel's hump
    // line over a gold chevron.
    const RGBA purple = Hex("#4B1F7A"), gold = Hex("#E8B935");
    b.Rect(0, 0, 1, 1, purple);
    // The lower edge repeats the upper one 0.16 further down, which keeps the chevron equally deep
    // along its length.
    b.Poly({{0, 0.62f}, {0.5f, 0.36f}, {1, 0.62f}, {1, 0.78f}, {0.5f, 0.52f}, {0, 0.78f}}, gold);
    b.Disc(0.5f, 0.26f, 0.14f, gold);
    // Purple over gold leaves a ring 0.05 of the height wide, and the star's radius of 0.07 keeps
    // it clear of the ring's inner edge at 0.09.
    b.Disc(0.5f, 0.26f, 0.09f, purple);
    b.Star(0.5f, 0.26f, 0.07f, gold);
    b.Rect(0, 0.9f, 1, 0.1f, gold);
}

using FlagFn = void (*)(const Box&);

// The lambdas capture nothing, so they convert to plain function pointers, and the table is built
// once, on the first call. Entries paint back to front, so the order of calls in each one matters,
// and they leave the sheen to DrawFlag. Keys match exactly, case included.
const std::map<std::string, FlagFn>& Flags() {
    static const std::map<std::string, FlagFn> flags = {
        {"UAE",
         [](const Box& b) {
             b.HBands({{1, Hex("#00732F")}, {1, kWhite}, {1, kBlack}});
             b.Rect(0, 0, 0.25f, 1, Hex("#FF0000"));
         }},
        {"KSA",
         [](const Box& b) {
             b.Rect(0, 0, 1, 1, Hex("#006C35"));
             ScriptAndSword(b);
         }},
        {"Bahrain",
         [](const Box& b) {
             b.Rect(0, 0, 1, 1, kRed);
             Serrated(b, 0.25f, 0.12f, 5, kWhite);
         }},
        {"Qatar",
         [](const Box& b) {
             b.Rect(0, 0, 1, 1, Hex("#8A1538"));
             Serrated(b, 0.3f, 0.1f, 9, kWhite);
         }},
        {"Kuwait",
         [](const Box& b) {
             b.HBands({{1, Hex("#007A3D")}, {1, kWhite}, {1, kRed}});
             // The short side spans v 1/3 to 2/3, the height of the white band, so the slanted
             // edges end at the band's borders.
             b.Poly({{0, 0}, {0.25f, 1.0f / 3}, {0.25f, 2.0f / 3}, {0, 1}}, kBlack);
         }},
        {"Oman",
         [](const Box& b) {
             const RGBA red = Hex("#DB161B");
             b.Rect(0, 0, 1, 1, red);
             // White and green start right of the hoist bar and cover the outer thirds, leaving
             // the red field visible as the bar and the middle third.
             b.Rect(0.28f, 0, 0.72f, 1.0f / 3, kWhite);
             b.Rect(0.28f, 2.0f / 3, 0.72f, 1.0f / 3, Hex("#008000"));
             // The emblem, simplified: crossed swords under a dagger.
             b.Diagonal({0.05f, 0.08f}, {0.22f, 0.3f}, 0.03f, kWhite);
             b.Diagonal({0.22f, 0.08f}, {0.05f, 0.3f}, 0.03f, kWhite);
             b.Diagonal({0.135f, 0.06f}, {0.135f, 0.3f}, 0.04f, kWhite);
         }},
        {"Egypt",
         [](const Box& b) {
             b.HBands({{1, kRed}, {1, kWhite}, {1, kBlack}});
             const RGBA gold = Hex("#C09300");
             b.Poly({{0.44f, 0.4f}, {0.56f, 0.4f}, {0.55f, 0.6f}, {0.5f, 0.64f}, {0.45f, 0.6f}}, gold);
             b.Disc(0.5f, 0.37f, 0.045f, gold);
             b.Poly({{0.44f, 0.42f}, {0.36f, 0.54f}, {0.45f, 0.52f}}, gold);
             b.Poly({{0.56f, 0.42f}, {0.64f, 0.54f}, {0.55f, 0.52f}}, gold);
         }},
        {"Iraq",
         [](const Box& b) {
             b.HBands({{1, kRed}, {1, kWhite}, {1, kBlack}});
             const RGBA green = Hex("#007A3D");
             // The green words, as a row of strokes.
             for (int i = 0; i < 7; ++i) {
                 const float u = 0.3f + 0.066f * float(i);
                 // Odd strokes start lower, at 0.44 instead of 0.4; all end at 0.6, where the line
                 // after the loop joins them.
                 b.Diagonal({u, 0.4f + (i % 2 ? 0.04f : 0)}, {u, 0.6f}, 0.04f, green);
             }
             b.Diagonal({0.28f, 0.6f}, {0.72f, 0.6f}, 0.04f, green);
         }},
        {"Jordan",
         [](const Box& b) {
             b.HBands({{1, kBlack}, {1, kWhite}, {1, kGreen}});
             b.Poly({{0, 0}, {0.5f, 0.5f}, {0, 1}}, kRed);
             // At u 0.17 the triangle spans v 0.17 to 0.83, which leaves ample room around the
             // star.
             b.Star(0.17f, 0.5f, 0.085f, kWhite, 7, 0.5f);
         }},
        {"Palestine",
         [](const Box& b) {
             b.HBands({{1, kBlack}, {1, kWhite}, {1, Hex("#009736")}});
             b.Poly({{0, 0}, {0.42f, 0.5f}, {0, 1}}, Hex("#EE2A35"));
         }},
        {"Lebanon",
         [](const Box& b) {
             // These weights put the white band between v 0.25 and 0.75, and the tree's crown,
             // from 0.28 to 0.72, fits inside it.
             b.HBands({{1, Hex("#ED1C24")}, {2, kWhite}, {1, Hex("#ED1C24")}});
             const RGBA cedar = Hex("#00A651");
             b.Poly({{0.5f, 0.28f},
                     {0.6f, 0.45f},
                     {0.55f, 0.45f},
                     {0.65f, 0.6f},
                     {0.58f, 0.6f},
                     {0.68f, 0.72f},
                     {0.32f, 0.72f},
                     {0.42f, 0.6f},
                     {0.35f, 0.6f},
                     {0.45f, 0.45f},
                     {0.4f, 0.45f}},
                    cedar);
             b.Rect(0.48f, 0.7f, 0.04f, 0.06f, Hex("#7A4A1E"));
         }},
        {"Syria",
         [](const Box& b) {
             b.HBands({{1, kRed}, {1, kWhite}, {1, kBlack}});
             b.Star(0.35f, 0.5f, 0.11f, kGreen, 5, 0.4f);
             b.Star(0.65f, 0.5f, 0.11f, kGreen, 5, 0.4f);
         }},
        {"Yemen",
         [](const Box& b) {
             b.HBands({{1, kRed}, {1, kWhite}, {1, kBlack}});
         }},
        {"Sudan",
         [](const Box& b) {
             b.HBands({{1, Hex("#D21034")}, {1, kWhite}, {1, kBlack}});
             b.Poly({{0, 0}, {0.36f, 0.5f}, {0, 1}}, kGreen);
         }},
        {"Morocco",
         [](const Box& b) {
             b.Rect(0, 0, 1, 1, Hex("#C1272D"));
             Pentagram(b, 0.5f, 0.52f, 0.3f, Hex("#006233"));
         }},
        {"Algeria",
         [](const Box& b) {
             // The two equal bands meet at u 0.5, which is also the crescent's centre, so the
             // emblem straddles both colours.
             b.VBands({{1, Hex("#006633")}, {1, kWhite}});
             const RGBA red = Hex("#D21034");
             b.Crescent(0.5f, 0.5f, 0.27f, 0.07f, 0, 0.22f, red);
             b.Star(0.57f, 0.5f, 0.11f, red, 5, 0.4f, 180);
         }},
        {"Tunisia",
         [](const Box& b) {
             const RGBA red = Hex("#E70013");
             b.Rect(0, 0, 1, 1, red);
             b.Disc(0.5f, 0.5f, 0.25f, kWhite);
             b.Crescent(0.49f, 0.5f, 0.19f, 0.05f, 0, 0.155f, red);
             b.Star(0.53f, 0.5f, 0.09f, red, 5, 0.4f, 180);
         }},
        {"Libya",
         [](const Box& b) {
             b.HBands({{1, Hex("#E70013")}, {2, kBlack}, {1, Hex("#239E46")}});
             b.Crescent(0.47f, 0.5f, 0.17f, 0.05f, 0, 0.14f, kWhite);
             b.Star(0.55f, 0.5f, 0.07f, kWhite, 5, 0.4f, 180);
         }},
        {"India",
         [](const Box& b) {
             b.HBands({{1, Hex("#FF9933")}, {1, kWhite}, {1, Hex("#138808")}});
             Chakra(b, 0.5f, 0.5f, 0.14f);
         }},
        {"Pakistan",
         [](const Box& b) {
             const RGBA green = Hex("#01411C");
             b.Rect(0, 0, 1, 1, green);
             b.Rect(0, 0, 0.25f, 1, kWhite);
             // The negative dv makes the shift go up as well as towards the fly, the side where
             // the star sits.
             b.Crescent(0.62f, 0.52f, 0.28f, 0.08f, -0.06f, 0.24f, kWhite);
             b.Star(0.72f, 0.4f, 0.09f, kWhite, 5, 0.4f, -60);
         }},
        {"UK", [](const Box& b) { UnionFlag(b); }},
        {"USA", [](const Box& b) { StarsAndStripes(b); }},
        {"Australia",
         [](const Box& b) {
             b.Rect(0, 0, 1, 1, Hex("#00008B"));
             // Halving both width and height keeps the aspect ratio of the whole flag. The field
             // has to be down first, and the stars that follow all lie outside this corner.
             UnionFlag({b.c, b.x, b.y, b.w * 0.5f, b.h * 0.5f});
             b.Star(0.25f, 0.75f, 0.14f, kWhite, 7, 0.45f);
             b.Star(0.75f, 0.82f, 0.07f, kWhite, 7, 0.45f);
             b.Star(0.62f, 0.45f, 0.07f, kWhite, 7, 0.45f);
             b.Star(0.75f, 0.2f, 0.07f, kWhite, 7, 0.45f);
             b.Star(0.87f, 0.4f, 0.07f, kWhite, 7, 0.45f);
             b.Star(0.81f, 0.56f, 0.04f, kWhite, 5, 0.45f);
         }},
        {"France",
         [](const Box& b) {
             b.VBands({{1, Hex("#0055A4")}, {1, kWhite}, {1, Hex("#EF4135")}});
         }},
        {"Germany",
         [](const Box& b) {
             b.HBands({{1, Hex("#000000")}, {1, Hex("#DD0000")}, {1, Hex("#FFCE00")}});
         }},
        {"ZofiraRacing", [](const Box& b) { RacingEmblem(b); }},
    };
    return flags;
}

}  // namespace

const std::vector<std::string>& FlagNames() {
    // Kept apart from the table in Flags(), so a new flag needs an entry in both: MakeFlags adds a
    // picture for each name here even if DrawFlag does not know it. "ZofiraRacing" can be drawn
    // but is not listed, so it gets no picture of its own.
    static const std::vector<std::string> names = {
        "UAE",     "KSA",      "Bahrain", "Kuwait",    "Oman",      "Qatar",   "Egypt",   "Iraq",  "Jordan",
        "Lebanon", "Syria",    "Yemen",   "Palestine", "Morocco",   "Algeria", "Tunisia", "Libya", "Sudan",
        "India",   "Pakistan", "UK",      "USA",       "Australia", "France",  "Germany"};
    return names;
}

bool DrawFlag(Canvas& c, const std::string& name, float x, float y, float w, float h) {
    const auto& flags = Flags();
    auto it = flags.find(name);
    // An unknown name returns before the canvas or its clip is touched.
    if (it == flags.end()) return false;
    c.Clip(x, y, w, h);
    it->second(Box{c, x, y, w, h});
    // A flag function may have ended with Unclip, as UnionFlag does, so the box is set as the clip
    // again before the sheen.
    c.Clip(x, y, w, h);
    // A soft cloth sheen, so flags look printed on fabric rather than flat.
    c.Fill(
        x, y, x + w, y + h, [](P) { return -1.0f; },
        [=](P p) {
            // The sheen varies only across the width, through 1.3 waves. Above 0.5 it lightens
            // with white, below it darkens with black, and the opacity grows with the distance
            // from 0.5 up to 0.08. At the left edge the wave is about 0.78, which gives white at
            // about 0.045.
            const float t = (p.x - x) / w;
            const float wave = 0.5f + 0.5f * std::sin(t * 2 * kPi * 1.3f + 0.6f);
            return RGBA{wave > 0.5f ? 1.0f : 0.0f, wave > 0.5f ? 1.0f : 0.0f, wave > 0.5f ? 1.0f : 0.0f,
                        std::fabs(wave - 0.5f) * 0.16f};
        });
    c.Unclip();
    return true;
}

void MakeFlags(std::vector<Picture>& out) {
    for (const std::string& name : FlagNames()) {
        Canvas c(96, 64);
        DrawFlag(c, name, 0, 0, 96, 64);
        // No border is given, so WriteAll writes only the PNG for a flag, without a sidecar.
        out.push_back({"Countries/" + name, c.ToTexture(), std::nullopt});
    }
}

}  // namespace artgen
