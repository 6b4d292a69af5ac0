// The dialog characters: a jockey, a camel herder, a trainer and a smiling camel. Cartoon
// style: soft shapes with a dark warm outline and light from above.

#include <algorithm>
#include <cmath>

#include "tools/artgen/ArtGen.h"
#include "tools/artgen/Canvas.h"

namespace artgen {

namespace {

// Paints four cartoon portraits, each a function that fills its own 256 by 256 Canvas and returns
// it as a named Picture. Shapes are signed distances, negative inside: std::max intersects two of
// them, a minus sign turns one inside out, and subtracting a number grows it. Later strokes cover
// earlier ones, so the portraits go from back to front and the call order decides what hides what.
// Small helpers supply the shared ink outline, shading and features, and MakeCharacters appends
// the results in a fixed order.
constexpr int kSize = 256;
const RGBA kInk = Hex("#3A2418");
// Used by the jockey alone; the herder and the trainer give their skin colours inline and do not
// follow a change here.
const RGBA kSkin = Hex("#C98E62");

// A shape with an outline and a top-lit gradient between y0 and y1.
void Part(Canvas& c, const Sdf& sdf, RGBA col, float y0, float y1, float outline = 3.5f) {
    // Subtracting the outline width grows the shape by that many pixels; the body painted next
    // covers all but this rim.
    c.Fill(
        0, 0, kSize, kSize, [&](P p) { return sdf(p) - outline; }, kInk);
    c.Fill(0, 0, kSize, kSize, sdf, [=](P p) {
        // The std::max avoids dividing by zero when y0 equals y1, and the clamp holds the end
        // tones beyond them. Brightness falls from 1.12 at y0 to 0.87 at y1: a torso from 170 to
        // 256 gets 0.995 at y 213.
        const float t = std::clamp((p.y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f);
        return Shade(col, 1.12f - 0.25f * t);
    });
}

void Eyes(Canvas& c, P l, P r, float size) {
    for (P e : {l, r}) {
        c.Ellipse(e, size, size * 1.25f, kInk);
        c.Circle({e.x - size * 0.3f, e.y - size * 0.4f}, size * 0.35f, Hex("#FFFFFF"));
    }
}

void Smile(Canvas& c, P centre, float w, float thick) {
    c.Fill(
        centre.x - w - thick, centre.y - w, centre.x + w + thick, centre.y + w,
        [=](P p) {
            // A ring of radius w centred 0.6 w above the given point, of which the next line keeps
            // the lower arc. With centre y 140 and w 16 the circle sits at y 130.4, the arc
            // bottoms out at 146.4 and all above 136 is cut.
            const float ring = std::fabs(shape::Circle(p, {centre.x, centre.y - w * 0.6f}, w)) - thick * 0.5f;
            return std::max(ring, centre.y - w * 0.25f - p.y);
        },
        kInk);
}

void Cheeks(Canvas& c, P l, P r, float size) {
    // The alpha of 0.35 lets the skin show through, so the face must be painted first.
    c.Ellipse(l, size, size * 0.6f, {0.95f, 0.45f, 0.4f, 0.35f});
    c.Ellipse(r, size, size * 0.6f, {0.95f, 0.45f, 0.4f, 0.35f});
}

// Shoulders and chest filling the bottom of the frame.
Sdf Torso(float top, float halfWidth) {
    // Runs 40 pixels past the bottom edge, which keeps the lower outline and most of the lower
    // corner rounding out of the picture. Captures by value because the returned function outlives
    // the arguments.
    return [=](P p) { return shape::RoundRect(p, 128 - halfWidth, top, halfWidth * 2, 256 - top + 40, 60); };
}

Picture Jockey() {
    Canvas c(kSize, kSize);
    const RGBA silk = Hex("#C8102E"), trim = Hex("#F6C343");
    Part(c, Torso(170, 88), silk, 170, 256);
    // Silks: a gold chevron and collar.
    c.Fill(
        40, 170, 216, 256,
        [](P p) {
            // Zero along an upside-down V with its tip at (128, 196), falling 0.6 pixels for each
            // pixel sideways. The rounded box on the next line has the torso's left, top and
            // width, so the gold stays on the silks.
            const float v = std::fabs(p.x - 128) * 0.6f + 196 - p.y;
            return std::max(std::fabs(v) - 9, shape::RoundRect(p, 40, 170, 176, 90, 60));
        },
        trim);
    Part(
        c, [](P p) { return shape::RoundRect(p, 108, 150, 40, 34, 10); }, kSkin, 150, 184, 3);
    Part(
        c,
        [](P p) {
            return shape::Circle(p, {128, 112}, 54);
        },
        kSkin, 60, 166);
    // Helmet in the silk colours with a peak.
    Part(
        c,
        [](P p) {
            // Keeps the part of the disc above y 92; the peak, from 86 to 98, later hides this
            // flat edge.
            return std::max(shape::Circle(p, {128, 104}, 60), p.y - 92);
        },
        silk, 44, 92);
    c.Fill(
        60, 40, 196, 100,
        [](P p) {
            // Three conditions meet here: inside the helmet by 2 pixels, above its lower edge, and
            // within 10 pixels of the middle.
            return std::max(std::max(shape::Circle(p, {128, 104}, 58), p.y - 90), std::fabs(p.x - 128) - 10);
        },
        trim);
    Part(
        c, [](P p) { return shape::RoundRect(p, 74, 86, 108, 12, 6); }, Shade(silk, 0.8f), 86, 98, 3);
    // Goggles up on the helmet.
    c.RoundRect(92, 64, 72, 16, 8, Hex("#2B2B2B"));
    c.Ellipse({110, 72}, 11, 6, Hex("#7EC8E3"));
    c.Ellipse({146, 72}, 11, 6, Hex("#7EC8E3"));
    Eyes(c, {108, 118}, {148, 118}, 6);
    Cheeks(c, {96, 134}, {160, 134}, 9);
    Smile(c, {128, 140}, 16, 4.5f);
    return {"Characters/Char1", c.ToTexture(), std::nullopt};
}

Picture Herder() {
    Canvas c(kSize, kSize);
    // A crook staff behind him.
    c.Line({212, 250}, {212, 70}, 12, kInk);
    // Half as wide as the ink line beneath, which leaves an outline on both sides.
    c.Line({212, 250}, {212, 70}, 6, Hex("#8B5A2B"));
    c.Fill(
        180, 40, 240, 90,
        [](P p) {
            // The upper half of a ring of radius 16; its right end, at x 212, lands on the staff.
            return std::max(std::fabs(shape::Circle(p, {196, 72}, 16)) - 3, p.y - 74);
        },
        Hex("#8B5A2B"));
    Part(c, Torso(168, 86), Hex("#F4F1EA"), 168, 256);  // thobe
    c.Line({128, 178}, {128, 240}, 3, Hex("#CFC8BA"));
    Part(
        c,
        [](P p) {
            return shape::Circle(p, {128, 118}, 50);
        },
        Hex("#B98058"), 70, 168);
    // Beard.
    Part(
        c,
        [](P p) {
            return std::max(shape::Circle(p, {128, 128}, 48), 132 - p.y);
        },
        Hex("#4A3428"), 130, 176, 2);
    // A smaller disc of skin painted again over the beard, which leaves a crescent of it from y
    // 158 to 176 at the chin.
    Part(
        c,
        [](P p) {
            return shape::Circle(p, {128, 118}, 40);
        },
        Hex("#B98058"), 80, 158, 0.5f);
    // Headscarf: red and white check, falling to the shoulders.
    const Sdf scarf = [](P p) {
        const float hood = shape::SmoothUnion(shape::Circle(p, {128, 98}, 60),
                                              shape::Polygon(p, {{68, 100}, {188, 100}, {204, 200}, {52, 200}}), 10);
        // The negated box cuts the face opening out of the hood, low enough to leave the beard in
        // view.
        return std::max(hood, -shape::RoundRect(p, 84, 88, 88, 100, 36));
    };
    // Part shades a single colour, so the checked cloth does its ink pass by hand. The grown shape
    // also rims the face opening.
    c.Fill(
        0, 0, kSize, kSize, [&](P p) { return scarf(p) - 3.5f; }, kInk);
    c.Fill(0, 0, kSize, kSize, scarf, [](P p) {
        const bool check = (int(p.x / 8) + int(p.y / 8)) % 2 == 0;
        const bool line = std::fmod(p.x, 16.0f) < 3 || std::fmod(p.y, 16.0f) < 3;
        return Shade(line ? Hex("#C62828") : (check ? Hex("#FFFFFF") : Hex("#F0E6E6")),
                     1.05f - 0.2f * (p.y - 40) / 160);
    });
    // Agal: the black cord ring.
    Part(
        c,
        [](P p) {
            return std::fabs(shape::Ellipse(p, {128, 62}, 52, 12)) - 5;
        },
        Hex("#222222"), 50, 74, 1.5f);
    Eyes(c, {110, 116}, {146, 116}, 5.5f);
    c.Line({100, 102}, {118, 100}, 4, kInk);
    c.Line({138, 100}, {156, 102}, 4, kInk);
    Cheeks(c, {98, 132}, {158, 132}, 8);
    c.Fill(
        108, 134, 148, 160,
        [](P p) {
            return std::max(shape::Circle(p, {128, 138}, 14), 140 - p.y);
        },
        Hex("#FFFFFF"));
    return {"Characters/Char2", c.ToTexture(), std::nullopt};
}

Picture Trainer() {
    Canvas c(kSize, kSize);
    Part(c, Torso(172, 90), Hex("#2E7D6B"), 172, 256);  // polo shirt
    c.Polygon({{108, 172}, {148, 172}, {128, 204}}, Hex("#F2E6CE"));
    // A whistle on a cord.
    c.Line({108, 176}, {128, 214}, 2.5f, Hex("#F6C343"));
    c.Line({148, 176}, {128, 214}, 2.5f, Hex("#F6C343"));
    // Covers the point (128, 214) where the two cords meet.
    Part(
        c, [](P p) { return shape::RoundRect(p, 120, 210, 22, 12, 5); }, Hex("#C0C6CC"), 210, 222, 2);
    // Clipboard in the corner.
    Part(
        c, [](P p) { return shape::RoundRect(p, 176, 168, 58, 78, 6); }, Hex("#A9774A"), 168, 246);
    c.RoundRect(184, 182, 42, 58, 3, Hex("#FFFFFF"));
    for (int i = 0; i < 4; ++i) c.Line({190, 194.0f + i * 11}, {220, 194.0f + i * 11}, 2.5f, Hex("#9AA5B1"));
    c.RoundRect(196, 162, 18, 10, 3, Hex("#8E9AA6"));
    Part(
        c,
        [](P p) {
            return shape::Circle(p, {124, 116}, 52);
        },
        Hex("#E0B48A"), 64, 168);
    // Cap with a long peak, turned slightly.
    Part(
        c,
        [](P p) {
            return std::max(shape::Circle(p, {124, 100}, 54), p.y - 86);
        },
        Hex("#F2A900"), 46, 86);
    Part(
        c,
        [](P p) {
            // Centred 26 pixels right of the cap, which turns the peak sideways, and tall enough
            // to hide the cap's flat edge at y 86.
            return shape::Ellipse(p, {150, 88}, 52, 11);
        },
        Hex("#D48E00"), 78, 100, 3);
    c.Circle({124, 50}, 5, Hex("#D48E00"));
    Eyes(c, {106, 118}, {144, 118}, 6);
    c.Line({96, 104}, {114, 102}, 4, kInk);
    c.Line({136, 102}, {154, 104}, 4, kInk);
    Cheeks(c, {94, 134}, {156, 134}, 9);
    Smile(c, {126, 140}, 15, 4.5f);
    // Moustache.
    c.Fill(
        100, 128, 152, 142,
        [](P p) {
            // Painted after the smile to cover the upper ends of its arc; the smooth union rounds
            // the notch between the halves.
            return shape::SmoothUnion(shape::Ellipse(p, {116, 134}, 12, 5), shape::Ellipse(p, {136, 134}, 12, 5), 4);
        },
        Hex("#5A3C2A"));
    return {"Characters/Char3", c.ToTexture(), std::nullopt};
}

Picture Camel() {
    Canvas c(kSize, kSize);
    const RGBA fur = Hex("#D9A867"), muzzle = Hex("#F0D3A2");
    // Neck.
    Part(
        c, [](P p) { return shape::RoundRect(p, 84, 150, 88, 140, 40); }, fur, 150, 256);
    // Ears.
    Part(
        c,
        [](P p) {
            return shape::Ellipse(p, {70, 62}, 14, 22);
        },
        Shade(fur, 0.9f), 40, 84);
    Part(
        c,
        [](P p) {
            return shape::Ellipse(p, {186, 62}, 14, 22);
        },
        Shade(fur, 0.9f), 40, 84);
    // Head and the long muzzle.
    const Sdf head = [](P p) {
        // One joined shape, so the outline runs round skull and muzzle together with no ink line
        // between them. Painted after the ears, it hides their roots.
        return shape::SmoothUnion(shape::Ellipse(p, {128, 96}, 64, 54), shape::Ellipse(p, {128, 152}, 52, 42), 20);
    };
    Part(c, head, fur, 40, 196);
    c.Ellipse({70, 62}, 6, 12, Hex("#B07A52"));
    c.Ellipse({186, 62}, 6, 12, Hex("#B07A52"));
    c.Fill(
        0, 0, kSize, kSize,
        [](P p) {
            return shape::Ellipse(p, {128, 160}, 46, 34);
        },
        muzzle);
    // Tuft of hair on top.
    for (int i = 0; i < 5; ++i) c.Circle({104.0f + i * 12, 46.0f - (i % 2) * 4}, 12, Shade(fur, 0.85f));
    // Sleepy, friendly eyes with long lashes.
    Eyes(c, {102, 104}, {154, 104}, 8);
    c.Fill(
        84, 86, 120, 100,
        [](P p) {
            // The top of a ring around the eye, cut at y 98, reads as a heavy lid. The second eye
            // repeats it 52 pixels to the right.
            return std::max(std::fabs(shape::Circle(p, {102, 106}, 14)) - 2.5f, p.y - 98);
        },
        kInk);
    c.Fill(
        136, 86, 172, 100,
        [](P p) {
            return std::max(std::fabs(shape::Circle(p, {154, 106}, 14)) - 2.5f, p.y - 98);
        },
        kInk);
    // Nostrils and the big smile.
    c.Ellipse({112, 146}, 6, 3.5f, Shade(muzzle, 0.5f));
    c.Ellipse({144, 146}, 6, 3.5f, Shade(muzzle, 0.5f));
    Smile(c, {128, 172}, 24, 5);
    c.Fill(
        110, 172, 146, 186,
        [](P p) {
            return std::max(shape::Circle(p, {128, 164}, 22), 176 - p.y);
        },
        Hex("#FFFFFF"));
    Cheeks(c, {88, 150}, {168, 150}, 10);
    // A tasselled halter, a touch of racing colour.
    c.Line({82, 132}, {174, 132}, 5, Hex("#C62828"));
    c.Circle({128, 132}, 6, Hex("#F6C343"));
    return {"Characters/Char4", c.ToTexture(), std::nullopt};
}

}  // namespace

// Appends without clearing, so pictures already in the list stay.
void MakeCharacters(std::vector<Picture>& out) {
    out.push_back(Jockey());
    out.push_back(Herder());
    out.push_back(Trainer());
    out.push_back(Camel());
}

}  // namespace artgen
