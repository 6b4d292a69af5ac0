// Menu pictures: sliced button, panel and input field (near white, so an Image's colour
// tints them), the desert backdrop, the title emblem and the icons.

#include <algorithm>
#include <cmath>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

// Paints the menu pictures by stacking shapes from back to front, typically a shadow, a base, a
// face and then highlights. Most shapes are distance functions that are negative inside, given to
// Canvas::Fill with a box and a colour or a per-pixel paint; max of two distances cuts one shape
// by another, and fabs minus a half width turns an outline into a ring. Dune shapes the hills of
// both the backdrop and the emblem, and CamelSilhouette supplies the emblem's camel. MakeUi calls
// the painters and appends their pictures, the stretchable ones with four border sizes.
constexpr float kPi = 3.14159265358979f;

Picture Button() {
    Canvas c(64, 64);
    // Drop shadow, a darker base that shows as the bevel's lower lip, then the face.
    c.RoundRect(2, 5, 60, 58, 18, {0, 0, 0, 0.22f});
    // The base ends at y 60 and the face at 54, so 6 pixels show as the lip; the shadow reaches
    // 63.
    c.RoundRect(2, 2, 60, 58, 18, Hex("#B9B2A8"));
    c.Fill(
        2, 2, 62, 54, [](P p) { return shape::RoundRect(p, 2, 2, 60, 52, 17); },
        [](P p) {
            const float t = (p.y - 2) / 52;
            return Mix(Hex("#FFFFFF"), Hex("#E4E0DA"), t);
        });
    // Top highlight.
    c.Fill(6, 5, 58, 24, [](P p) { return shape::RoundRect(p, 7, 5, 50, 18, 12); }, {1, 1, 1, 0.55f});
    // The borders exceed the corner radius of 18, so the rounded corners stay out of the stretched
    // middle.
    return {"UI/Button", c.ToTexture(), std::array<int, 4>{22, 24, 22, 22}};
}

Picture Panel() {
    Canvas c(64, 64);
    c.RoundRect(1, 3, 62, 61, 18, {0, 0, 0, 0.16f});
    // The face is inset by 2.5 pixels on all sides and its radius is 2.5 smaller, 15.5 against 18,
    // so the rim keeps an even width round the corners.
    c.RoundRect(1, 1, 62, 61, 18, Hex("#C9BBA4"));
    c.Fill(
        3, 3, 61, 60, [](P p) { return shape::RoundRect(p, 3.5f, 3.5f, 57, 56, 15.5f); },
        [](P p) { return Mix(Hex("#FFFFFF"), Hex("#F1ECE4"), (p.y - 3) / 56); });
    return {"UI/Panel", c.ToTexture(), std::array<int, 4>{22, 22, 22, 22}};
}

Picture InputField() {
    Canvas c(64, 64);
    // The rim comes from two nested shapes: the white one is inset by 2 and its radius is 2
    // smaller.
    c.RoundRect(1, 1, 62, 62, 12, Hex("#B8AE9F"));
    c.RoundRect(3, 3, 58, 58, 10, Hex("#FFFFFF"));
    // A soft inner shadow along the top, as if the field were set into the panel.
    c.Fill(
        3, 3, 61, 14, [](P p) { return std::max(shape::RoundRect(p, 3, 3, 58, 58, 10), p.y - 12); },
        [](P p) {
            // Opacity falls from 0.16 at y 3 to 0 at y 12, just where the shape is cut off, so the
            // shadow ends without a visible line.
            return RGBA{0.35f, 0.28f, 0.2f, 0.16f * (1 - (p.y - 3) / 9)};
        });
    return {"UI/InputField", c.ToTexture(), std::array<int, 4>{14, 14, 14, 14}};
}

// The height of a dune line at x: a few slow sines.
float Dune(float x, float base, float amp, float phase, float freq) {
    return base - amp * (0.6f * std::sin(x * freq + phase) + 0.3f * std::sin(x * freq * 2.3f + phase * 1.7f) +
                         0.1f * std::sin(x * freq * 5.1f + phase * 0.3f));
}

Picture Background() {
    const int w = 640, h = 360;
    Canvas c(w, h);
    const P sun{470, 150};
    c.Cover([&](P p) {
        // The sky turns from blue to pale by row 121, which is 0.55 of 220, and to warm sand by
        // row 220.
        const float t = p.y / 220.0f;
        RGBA sky = t < 0.55f ? Mix(Hex("#6FA8DC"), Hex("#BFD9EC"), t / 0.55f)
                             : Mix(Hex("#BFD9EC"), Hex("#F9D9A8"), (t - 0.55f) / 0.45f);
        // Falls off with distance from the sun: 1 at its centre and about 0.37 at 90 pixels.
        const float glow = std::exp(-std::hypot(p.x - sun.x, p.y - sun.y) / 90.0f);
        return Mix(sky, Hex("#FFF1C9"), glow * 0.8f);
    });
    c.Circle(sun, 26, Hex("#FFF6DC"));
    // Faint clouds.
    for (int i = 0; i < 4; ++i) {
        const float cx = 80.0f + i * 150.0f, cy = 50.0f + (i % 2) * 30.0f;
        // The ellipses are 18 pixels apart but reach 26 to each side, so their overlaps build up
        // into a denser middle.
        for (int k = 0; k < 4; ++k) c.Ellipse({cx + k * 18.0f, cy - (k % 2) * 6.0f}, 26, 10, {1, 1, 1, 0.28f});
    }
    struct Layer {
        float base, amp, phase, freq;
        const char* light;
        const char* dark;
    };
    // Ordered from far to near. Each layer fills everything below its ridge, so a later one covers
    // the foot of the one before, and reordering would hide the distant dunes.
    const Layer layers[] = {
        {214, 14, 0.5f, 0.012f, "#E7C08A", "#D6A46C"},
        {246, 20, 2.1f, 0.009f, "#E9B676", "#CF935A"},
        {284, 26, 4.0f, 0.007f, "#EDB46C", "#C98446"},
        {330, 24, 1.2f, 0.006f, "#F2C07A", "#D08A48"},
    };
    for (const Layer& L : layers) {
        // The value is the height above or below the ridge, negative below it. That is not the
        // true distance, but the slopes are gentle enough for it to serve as one.
        c.Fill(
            0, 0, float(w), float(h), [&](P p) { return Dune(p.x, L.base, L.amp, L.phase, L.freq) - p.y; },
            [&](P p) {
                // Lit on the slopes facing the sun, shaded on the far ones.
                const float slope =
                    Dune(p.x + 2, L.base, L.amp, L.phase, L.freq) - Dune(p.x - 2, L.base, L.amp, L.phase, L.freq);
                const float lit = std::clamp(0.5f - slope * 0.35f, 0.0f, 1.0f);
                // Grows from 0 on the ridge to 1 at 60 pixels below it; the cap keeps the
                // darkening to 6 percent.
                const float depth = (p.y - Dune(p.x, L.base, L.amp, L.phase, L.freq)) / 60.0f;
                return Shade(Mix(Hex(L.dark), Hex(L.light), lit), 1.0f - 0.06f * std::min(1.0f, depth));
            });
    }
    // A small caravan on the middle ridge, and a palm.
    for (int i = 0; i < 3; ++i) {
        // Repeats the numbers of the second layer so that the feet follow its ridge. Change both
        // together, or the camels float or sink.
        const float x = 150.0f + i * 22.0f, y = Dune(x, 246, 20, 2.1f, 0.009f) - 1;
        const RGBA s = {0.45f, 0.3f, 0.22f, 0.7f};
        c.Ellipse({x, y - 9}, 7, 4, s);
        c.Circle({x - 1, y - 13}, 3.5f, s);
        c.Line({x + 6, y - 10}, {x + 10, y - 17}, 2.2f, s);
        c.Ellipse({x + 11, y - 18}, 3, 1.8f, s);
        c.Line({x - 5, y - 7}, {x - 5, y}, 1.5f, s);
        c.Line({x + 5, y - 7}, {x + 5, y}, 1.5f, s);
    }
    // Uses the third layer's numbers in the same way; the extra 4 sinks the trunk's foot into the
    // sand.
    const P palm{560, Dune(560, 284, 26, 4.0f, 0.007f) + 4};
    c.Fill(
        540, palm.y - 90, 580, palm.y,
        [&](P p) {
            // t is 0 at the foot and 1 at 80 pixels up. The trunk leans right with its square
            // while its half width shrinks from 3.5 to 2.3.
            const float t = (palm.y - p.y) / 80;
            return std::fabs(p.x - (palm.x + 8 * t * t)) - 3.5f + t * 1.2f;
        },
        Hex("#6B4A2E"));
    // Matches the trunk's middle line at t 1, so a change to its lean or height has to be made
    // here too.
    const P crown{palm.x + 8, palm.y - 80};
    // Fronds: drooping arcs, thick at the crown and thin at the tip, drawn as a chain of
    // tapering segments.
    for (int i = 0; i < 7; ++i) {
        // The angles run from -165 to -15 degrees in steps of 25, a fan centred on straight up.
        // The middle frond is 46 long and the outer ones 37.
        const float a = (-165.0f + float(i) * 25.0f) * kPi / 180;
        const float len = 46.0f - std::fabs(float(i) - 3) * 3;
        P prev = crown;
        for (int k = 1; k <= 12; ++k) {
            const float t = float(k) / 12;
            // The drop grows with the square of t, so it bends mostly the tip. The upright frond
            // rises about 10 pixels and ends about 6 above the crown.
            const P next{crown.x + std::cos(a) * len * t, crown.y + std::sin(a) * len * t * 0.7f + 26 * t * t};
            const float r = 4.5f * (1 - t) + 1.0f;
            // The margin of 6 must exceed the thickest radius, about 5.1 on the first segment, or
            // the box would clip the frond.
            c.Fill(
                std::min(prev.x, next.x) - 6, std::min(prev.y, next.y) - 6, std::max(prev.x, next.x) + 6,
                std::max(prev.y, next.y) + 6, [=](P p) { return shape::Capsule(p, prev, next, r); },
                Mix(Hex("#4E8F45"), Hex("#2F6A33"), float(i % 2)));
            prev = next;
        }
    }
    // Drawn after the fronds to cover the point where they meet.
    c.Circle(crown, 4, Hex("#5A3E26"));
    return {"UI/Background", c.ToTexture(), std::nullopt};
}

Picture Logo() {
    const int n = 256;
    Canvas c(n, n);
    const P ctr{128, 128};
    c.Circle({128, 134}, 118, {0, 0, 0, 0.2f});
    // Radius 120 here and 104 for the picture inside leave a gold ring 16 pixels wide.
    c.Fill(
        0, 0, float(n), float(n), [&](P p) { return shape::Circle(p, ctr, 120); },
        [&](P p) { return Mix(Hex("#F6D46B"), Hex("#B8862B"), (p.y - 8) / 240); });
    c.Fill(
        0, 0, float(n), float(n), [&](P p) { return shape::Circle(p, ctr, 104); },
        [&](P p) {
            // 24 is the top of the inner disc and 208 its height. The sky reaches its palest at
            // 0.6 of the way down and stays so.
            const float t = (p.y - 24) / 208;
            return t < 0.6f ? Mix(Hex("#FF9E57"), Hex("#FFD88A"), t / 0.6f) : Hex("#FFD88A");
        });
    c.Circle({150, 104}, 30, Hex("#FFF4D6"));  // the sun
    // Dunes in the lower part, cut to the disc.
    c.Fill(
        24, 140, 232, 232,
        [&](P p) { return std::max(shape::Circle(p, ctr, 104), Dune(p.x, 176, 10, 1.0f, 0.03f) - p.y); },
        Hex("#D98C3E"));
    c.Fill(
        24, 150, 232, 232,
        [&](P p) { return std::max(shape::Circle(p, ctr, 104), Dune(p.x, 200, 8, 3.0f, 0.025f) - p.y); },
        Hex("#B8682A"));
    // The camel, in deep brown with a light rim.
    const P o{112, 140};
    // Subtracting 3 grows the outline by about 3 pixels, so the dark camel drawn next leaves a
    // light rim. The box must hold the grown shape: at scale 1.15 the feet with their rim reach
    // about 198 of its 200.
    c.Fill(
        30, 60, 226, 200, [&](P p) { return CamelSilhouette(p, o, 1.15f) - 3; }, Hex("#FFF1D0"));
    c.Fill(
        30, 60, 226, 200, [&](P p) { return CamelSilhouette(p, o, 1.15f); }, Hex("#4A2714"));
    // Ring detail: a thin inner line.
    c.Fill(
        0, 0, float(n), float(n), [&](P p) { return std::fabs(shape::Circle(p, ctr, 112)) - 1.5f; }, Hex("#8C5E1C"));
    c.Star({128, 18}, 9, 4, 5, Hex("#FFF4D6"));
    return {"UI/Logo", c.ToTexture(), std::nullopt};
}

Picture Coin() {
    Canvas c(64, 64);
    c.Circle({32, 34}, 28, {0, 0, 0, 0.2f});
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return shape::Circle(p, {32, 32}, 28);
        },
        [](P p) { return Mix(Hex("#FFE27A"), Hex("#D99A1E"), (p.y - 4) / 56); });
    // The gradient runs the other way from the rim's, dark at the top and light below, which makes
    // the middle look sunk.
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return shape::Circle(p, {32, 32}, 21);
        },
        [](P p) { return Mix(Hex("#E8A92A"), Hex("#FFD65A"), (p.y - 11) / 42); });
    c.Star({32, 33}, 12, 5.5f, 5, Hex("#FFF1B0"));
    c.Ellipse({22, 18}, 7, 4, {1, 1, 1, 0.5f});
    return {"Icons/Coin", c.ToTexture(), std::nullopt};
}

Picture Gem() {
    Canvas c(64, 64);
    const std::vector<P> outline{{18, 12}, {46, 12}, {58, 26}, {32, 58}, {6, 26}};
    c.Polygon({{18, 14}, {46, 14}, {58, 28}, {32, 60}, {6, 28}}, {0, 0, 0, 0.2f});
    // A full base lies under the facets, so no gap can show at their seams. The upper right corner
    // has no facet of its own and keeps this colour.
    c.Polygon(outline, Hex("#1E88E5"));
    c.Polygon({{18, 12}, {46, 12}, {40, 26}, {24, 26}}, Hex("#64B5F6"));
    c.Polygon({{6, 26}, {24, 26}, {32, 58}}, Hex("#1565C0"));
    c.Polygon({{40, 26}, {58, 26}, {32, 58}}, Hex("#0D47A1"));
    c.Polygon({{24, 26}, {40, 26}, {32, 58}}, Hex("#42A5F5"));
    c.Polygon({{18, 12}, {24, 26}, {6, 26}}, Hex("#90CAF9"));
    c.Star({22, 18}, 5, 1.5f, 4, {1, 1, 1, 0.9f}, 0);
    return {"Icons/Gem", c.ToTexture(), std::nullopt};
}

Picture Trophy() {
    Canvas c(64, 64);
    const RGBA gold = Hex("#F2B632");
    // Lightest at x 26, a little left of the cup's middle at 32, so the light seems to come from
    // the left.
    const Paint shine = [](P p) { return Mix(Hex("#FFE07A"), Hex("#C98A12"), std::fabs(p.x - 26) / 22); };
    // The handles are full rings, drawn before the cup so that it covers their inner halves.
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return std::fabs(shape::Circle(p, {14, 22}, 8)) - 2.5f;
        },
        Shade(gold, 0.85f));
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return std::fabs(shape::Circle(p, {50, 22}, 8)) - 2.5f;
        },
        Shade(gold, 0.85f));
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return std::max(shape::Circle(p, {32, 14}, 20), 10 - p.y);
        },
        shine);
    // Starts at y 32 while the bowl reaches 34, so stem and bowl overlap without a gap.
    c.Rect(28, 32, 8, 12, Shade(gold, 0.8f));
    c.RoundRect(18, 44, 28, 6, 2, gold);
    c.RoundRect(14, 50, 36, 10, 3, Hex("#8B5A2B"));
    c.Star({32, 20}, 7, 3, 5, Hex("#FFF4C0"));
    return {"Icons/Trophy", c.ToTexture(), std::nullopt};
}

Picture Settings() {
    Canvas c(64, 64);
    const Sdf gear = [](P p) {
        const float a = std::atan2(p.y - 32, p.x - 32);
        const float r = std::hypot(p.x - 32, p.y - 32);
        // cos of 8 times the angle gives eight teeth. Multiplying by 3 and clamping flattens tops
        // and gaps, so the rim switches between radius 27 and 19 with short flanks.
        const float tooth = std::clamp(std::cos(a * 8) * 3.0f, -1.0f, 1.0f);
        // The larger of the two distances keeps what is inside the rim and outside the hole of
        // radius 11.
        return std::max(r - (23 + 4 * tooth), 11 - r);
    };
    // Evaluating the gear at y - 2 moves the shape down by 2, which gives the shadow.
    c.Fill(0, 0, 64, 64, [&](P p) { return gear({p.x, p.y - 2}); }, {0, 0, 0, 0.2f});
    c.Fill(0, 0, 64, 64, gear, [](P p) { return Mix(Hex("#B0BEC5"), Hex("#607D8B"), (p.y - 4) / 56); });
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return std::fabs(shape::Circle(p, {32, 32}, 15)) - 1;
        },
        Hex("#455A64"));
    return {"Icons/Settings", c.ToTexture(), std::nullopt};
}

Picture Back() {
    Canvas c(64, 64);
    c.Circle({32, 34}, 28, {0, 0, 0, 0.2f});
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return shape::Circle(p, {32, 32}, 28);
        },
        [](P p) { return Mix(Hex("#FFB74D"), Hex("#E65100"), (p.y - 4) / 56); });
    c.Polygon({{14, 32}, {32, 15}, {32, 25}, {48, 25}, {48, 39}, {32, 39}, {32, 49}}, Hex("#FFFFFF"));
    return {"Icons/Back", c.ToTexture(), std::nullopt};
}

// The leaderboard's first three: a medal on its ribbon and a row background, in gold,
// silver and bronze.
struct Metal {
    const char* name;
    const char* light;
    const char* dark;
};
// Ordered by place, so place 1 is entry 0. Medal and RowBackground do not check the range and need
// 1 to 3.
constexpr Metal kMetals[] = {
    {"Gold", "#FFE27A", "#C98A12"}, {"Silver", "#F4F6F8", "#9AA4AD"}, {"Bronze", "#F2B38A", "#A0522D"}};

Picture Medal(int place) {
    const Metal& m = kMetals[place - 1];
    Canvas c(64, 64);
    c.Polygon({{18, 2}, {30, 2}, {36, 30}, {24, 30}}, Hex("#C62828"));
    c.Polygon({{34, 2}, {46, 2}, {40, 30}, {28, 30}}, Hex("#1565C0"));
    c.Circle({32, 42}, 20, {0, 0, 0, 0.2f});
    // The disc spans y 20 to 60 and is drawn after the ribbons, so it hides their ends at y 30.
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return shape::Circle(p, {32, 40}, 20);
        },
        [&](P p) { return Mix(Hex(m.light), Hex(m.dark), (p.y - 20) / 40); });
    c.Fill(
        0, 0, 64, 64,
        [](P p) {
            return std::fabs(shape::Circle(p, {32, 40}, 15)) - 1.2f;
        },
        Shade(Hex(m.dark), 0.9f));
    c.Star({32, 41}, 10, 4.5f, 5, Hex(m.light));
    return {"UI/Medal" + std::to_string(place), c.ToTexture(), std::nullopt};
}

Picture RowBackground(int place) {
    const Metal& m = kMetals[place - 1];
    Canvas c(64, 64);
    c.RoundRect(1, 3, 62, 61, 14, {0, 0, 0, 0.16f});
    c.RoundRect(1, 1, 62, 61, 14, Hex(m.dark));
    // The lower end goes just 35 percent of the way to the dark metal, so the row stays paler than
    // its rim.
    c.Fill(
        3, 3, 61, 60, [](P p) { return shape::RoundRect(p, 3.5f, 3.5f, 57, 56, 12); },
        [&](P p) { return Mix(Hex(m.light), Mix(Hex(m.light), Hex(m.dark), 0.35f), (p.y - 3) / 56); });
    // Named after the metal, while the medals are named by number: place 1 yields UI/Medal1 and
    // UI/RowGold.
    return {std::string("UI/Row") + m.name, c.ToTexture(), std::array<int, 4>{18, 18, 18, 18}};
}

}  // namespace

// Returns the distance from p to a camel whose body is centred on o, negative inside. Logo calls
// it above this definition, so the declaration has to come from a header.
float CamelSilhouette(P p, P o, float s) {
    // Works in the camel's own units, where the feet lie about 48 below the centre. s must not be
    // zero.
    const P q{(p.x - o.x) / s, (p.y - o.y) / s};
    float d = shape::Ellipse(q, {0, 0}, 34, 16);                              // body
    // SmoothUnion rounds the joints of hump, neck and head, while the plain min used for legs and
    // tail keeps their joints sharp.
    d = shape::SmoothUnion(d, shape::Ellipse(q, {-4, -14}, 16, 14), 8);       // hump
    d = shape::SmoothUnion(d, shape::Capsule(q, {26, -4}, {42, -30}, 7), 6);  // neck
    d = shape::SmoothUnion(d, shape::Ellipse(q, {48, -32}, 11, 6.5f), 4);     // head
    d = std::min(d, shape::Capsule(q, {-24, 8}, {-30, 44}, 3.8f));            // legs
    d = std::min(d, shape::Capsule(q, {-14, 8}, {-8, 44}, 3.8f));
    d = std::min(d, shape::Capsule(q, {18, 8}, {24, 44}, 3.8f));
    d = std::min(d, shape::Capsule(q, {26, 8}, {36, 42}, 3.8f));
    d = std::min(d, shape::Capsule(q, {-32, -2}, {-40, 16}, 2));  // tail
    // Scaling back turns the distance into canvas pixels again, so that an offset such as the 3 in
    // Logo means pixels at any size.
    return d * s;
}

void MakeUi(std::vector<Picture>& out) {
    out.push_back(Button());
    out.push_back(Panel());
    out.push_back(InputField());
    out.push_back(Background());
    out.push_back(Logo());
    out.push_back(Coin());
    out.push_back(Gem());
    out.push_back(Trophy());
    out.push_back(Settings());
    // Places count from 1, as the painters expect, and each medal is followed by its row.
    for (int place = 1; place <= 3; ++place) {
        out.push_back(Medal(place));
        out.push_back(RowBackground(place));
    }
    out.push_back(Back());
}

}  // namespace artgen
