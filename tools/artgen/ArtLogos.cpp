// The six team-logo shapes, 128x128 on a clear background: a shield, a crescent and star, an
// eight-pointed star, a camel, a palm and a cut gem. Each is near white with a dark rim and
// grey inner lines, so the colour the player picks tints it (the editor, the menu, the
// profile and the saddle cloth all multiply by it) and its detail still reads in any colour.

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

constexpr int kSize = 128;
constexpr float kRim = 3.5f;  // the dark edge, in pixels
constexpr float kPi = 3.14159265358979f;

const RGBA kRimColour{0.3f, 0.3f, 0.3f, 1};
const RGBA kLineColour{0.64f, 0.64f, 0.64f, 1};

// The shape with its rim and a face lit from the top, then the shape's own inner lines
// (`lines`: a distance, drawn where it is inside and the face is).
Picture Emblem(int index, const Sdf& outline, const Sdf& lines) {
    Canvas c(kSize, kSize);
    const float n = float(kSize);
    c.Fill(0, 0, n, n, outline, kRimColour);
    c.Fill(
        0, 0, n, n, [&](P p) { return outline(p) + kRim; },
        [](P p) {
            return Mix(RGBA{1, 1, 1, 1}, RGBA{0.86f, 0.86f, 0.86f, 1}, p.y / kSize);
        });
    if (lines)
        c.Fill(
            0, 0, n, n, [&](P p) { return std::max(outline(p) + kRim + 2.5f, lines(p)); }, kLineColour);
    return {"Logos/" + std::to_string(index), c.ToTexture(), std::nullopt};
}

// A point of the quadratic curve a-b-c at t.
P Bezier(P a, P b, P c, float t) {
    const float u = 1 - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
}

float Segment(P p, P a, P b, float width) { return shape::Capsule(p, a, b, width * 0.5f); }

Picture Shield() {
    // Straight shoulders, sides that round into a point.
    std::vector<P> pts{{18, 14}, {64, 22}, {110, 14}, {110, 60}};
    for (int i = 1; i <= 8; ++i) pts.push_back(Bezier({110, 60}, {108, 100}, {64, 120}, i / 8.0f));
    for (int i = 1; i < 8; ++i) pts.push_back(Bezier({64, 120}, {20, 100}, {18, 60}, i / 8.0f));
    pts.push_back({18, 60});
    const std::vector<P> chevron{{18, 54}, {64, 80}, {110, 54}, {110, 70}, {64, 96}, {18, 70}};
    return Emblem(
        0, [pts](P p) { return shape::Polygon(p, pts); },
        [chevron](P p) { return std::fabs(shape::Polygon(p, chevron)) - 1.6f; });
}

Picture CrescentAndStar() {
    const auto crescent = [](P p) { return std::max(shape::Circle(p, {58, 66}, 52), -shape::Circle(p, {80, 56}, 42)); };
    const std::vector<P> star = shape::StarPoints({88, 60}, 24, 10.5f, 5, -72);
    return Emblem(
        1, [=](P p) { return std::min(crescent(p), shape::Polygon(p, star)); },
        // A thin line following the crescent's outer edge.
        [=](P p) {
            return std::max(std::fabs(shape::Circle(p, {58, 66}, 42)) - 1.4f, crescent(p) + 10);
        });
}

Picture EightPointedStar() {
    const auto square = [](float rotationDeg, float half) {
        std::vector<P> pts;
        for (int k = 0; k < 4; ++k) {
            const float a = (rotationDeg + 90.0f * k) * kPi / 180.0f;
            pts.push_back({64 + std::cos(a) * half, 64 + std::sin(a) * half});
        }
        return pts;
    };
    const std::vector<P> a = square(0, 60), b = square(45, 60);
    return Emblem(
        2, [=](P p) { return std::min(shape::Polygon(p, a), shape::Polygon(p, b)); },
        [](P p) {
            return std::min(std::fabs(shape::Circle(p, {64, 64}, 24)) - 1.8f,
                            std::fabs(shape::Circle(p, {64, 64}, 14)) - 1.2f);
        });
}

Picture Camel() {
    const P o{54, 64};
    const float s = 1.08f;
    return Emblem(
        // Filled out a little, so that legs and neck keep a face inside the rim.
        3, [=](P p) { return CamelSilhouette(p, o, s) - 3.0f; },
        // The saddle cloth over its back, and the eye.
        [=](P p) {
            const P q{(p.x - o.x) / s, (p.y - o.y) / s};
            const float cloth = std::fabs(shape::RoundRect(q, -16, -8, 28, 18, 4)) - 1.3f;
            return std::min(cloth * s, shape::Circle(q, {50, -34}, 2.2f) * s);
        });
}

Picture Palm() {
    const P crown{68, 46};
    // The trunk leans a little and narrows toward the crown.
    const P base{56, 122}, bend{54, 84};
    // Fronds: angle (degrees, 0 to the right, y down), length, droop.
    const float fronds[][3] = {{-172, 50, 26}, {-128, 42, 14}, {-84, 34, 4}, {-44, 44, 14}, {-4, 50, 26}};
    const auto frond = [=](P p, const float* f) {
        const float a = f[0] * kPi / 180.0f;
        float d = 1e9f;
        P prev = crown;
        for (int i = 1; i <= 8; ++i) {
            const float t = i / 8.0f;
            const P next{crown.x + std::cos(a) * f[1] * t, crown.y + std::sin(a) * f[1] * t + f[2] * t * t};
            // Widest halfway out, as a leaf is.
            d = std::min(d, Segment(p, prev, next, 5.0f + 15.0f * std::sin(kPi * (t - 1.0f / 12.0f))));
            prev = next;
        }
        return d;
    };
    const auto outline = [=](P p) {
        float d = 1e9f;
        for (int i = 0; i < 8; ++i) {
            const P a = Bezier(base, bend, crown, i / 8.0f), b = Bezier(base, bend, crown, (i + 1) / 8.0f);
            d = std::min(d, Segment(p, a, b, 18.0f - 6.0f * i / 8.0f));
        }
        for (const auto& f : fronds) d = shape::SmoothUnion(d, frond(p, f), 3);
        d = std::min(d, shape::Circle(p, {62, 54}, 6.5f));  // dates under the crown
        return std::min(d, shape::Circle(p, {74, 55}, 6.5f));
    };
    return Emblem(4, outline, [=](P p) {
        // Rings up the trunk.
        float d = 1e9f;
        for (int i = 1; i < 6; ++i) {
            const P c = Bezier(base, bend, crown, i / 7.0f);
            d = std::min(d, Segment(p, {c.x - 9, c.y - 1}, {c.x + 9, c.y + 1}, 2.2f));
        }
        return d;
    });
}

Picture Gem() {
    const std::vector<P> outline{{38, 20}, {90, 20}, {116, 48}, {64, 118}, {12, 48}};
    // The girdle and the facets meeting at the table and the point.
    const P girdleL{12, 48}, girdleR{116, 48}, tableL{38, 20}, tableR{90, 20}, point{64, 118};
    const P m1{48, 48}, m2{80, 48}, top{64, 20};
    return Emblem(
        5, [=](P p) { return shape::Polygon(p, outline); },
        [=](P p) {
            const float w = 2.6f;
            float d = Segment(p, girdleL, girdleR, w);
            for (auto [a, b] : {std::pair{tableL, m1}, {m1, top}, {top, m2}, {m2, tableR}, {m1, point}, {m2, point}})
                d = std::min(d, Segment(p, a, b, w));
            return d;
        });
}

}  // namespace

void MakeLogos(std::vector<Picture>& out) {
    out.push_back(Shield());
    out.push_back(CrescentAndStar());
    out.push_back(EightPointedStar());
    out.push_back(Camel());
    out.push_back(Palm());
    out.push_back(Gem());
}

}  // namespace artgen
