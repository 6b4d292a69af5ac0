/*
 * Draws the UI canvases through a Renderer, lowest sorting order first. Draw gathers what widgets
 * impose on other objects (tints, slider rectangles, the field that owns a text) into maps, then
 * walks each canvas group's tree with parents before children, looking the maps up and narrowing
 * the clip on the way down. Layout is in canvas units with y up, and ToPixels turns it into pixels
 * with y down. Dropdown lists that are open are put aside during the walk and drawn after all
 * groups. Each graphic that was drawn is recorded in drawn_ with its visible pixels.
 */
#include "engine/render/CanvasRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UI.h"
#include "engine/world/Camera.h"

CanvasRenderer::CanvasRenderer(Renderer& renderer)
    : renderer_(renderer), worldViews_(std::make_unique<WorldRenderer>()) {}
// Defined here, where WorldRenderer is a complete type, because deleting through the unique_ptr
// needs that.
CanvasRenderer::~CanvasRenderer() = default;

// ---- geometry -----------------------------------------------------------------------------

PixelRect CanvasRenderer::ToPixels(const Rect& r, const CanvasFit& fit, Vector2 reference) {
    // The top edge in pixels comes from yMax. With a reference height of 600, scale 2 and no
    // offset, a rectangle at y = 100 that is 50 high starts at (600 - 150) * 2 = 900.
    return {fit.offset.x + r.x * fit.scale, fit.offset.y + (reference.y - r.yMax()) * fit.scale, r.width * fit.scale,
            r.height * fit.scale};
}

int CanvasRenderer::PixelFontSize(int fontSize, float ppu) {
    // Rounded to the nearest pixel, 14 at 1.5 giving 21, and never below 1, so a tiny scale still
    // asks for a usable font.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu)));
}

namespace {
// Canvas units between an input field's edge and its text.
constexpr float kFieldPadding = 10.0f;
FontRequest MakeFont(const std::string& family, int fontSize, Text::FontStyle style, float ppu) {
    FontRequest f;
    f.family = family;
    // A size of zero or less falls back to 14 canvas units.
    f.pixelSize = CanvasRenderer::PixelFontSize(fontSize > 0 ? fontSize : 14, ppu);
    f.bold = style == Text::FontStyle::Bold || style == Text::FontStyle::BoldAndItalic;
    f.italic = style == Text::FontStyle::Italic || style == Text::FontStyle::BoldAndItalic;
    return f;
}
}  // namespace

FontRequest CanvasRenderer::FontFor(const Text& text, float ppu) {
    return MakeFont(text.font, text.fontSize, text.fontStyle, ppu);
}

// The anchor counts row by row from the top left: 5 gives column 5 % 3 = 2, right, and row 5 / 3 =
// 1, middle. Values outside 0 to 8 are clamped to keep the table lookups in range.
void CanvasRenderer::Alignment(int anchor, TextHAlign& h, TextVAlign& v) {
    static constexpr TextHAlign hs[] = {TextHAlign::Left, TextHAlign::Center, TextHAlign::Right};
    static constexpr TextVAlign vs[] = {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom};
    anchor = std::clamp(anchor, 0, 8);
    h = hs[anchor % 3];
    v = vs[anchor / 3];
}

namespace {

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// Null when the object has a plain transform. DrawObject then draws nothing for the object itself
// but still visits its children.
const RectTransform* RectOf(const GameObject& go) { return dynamic_cast<const RectTransform*>(&go.transform()); }

// A sprite's region in texture pixels, rows from the top.
PixelRect SpriteSource(const Sprite& s) {
    // Sprite rectangles count from the bottom: in a texture 256 high, one at y = 0 that is 64 high
    // starts at row 192. The texture must not be null.
    const float texH = static_cast<float>(s.texture->height);
    return {s.rect.x, texH - (s.rect.y + s.rect.height), s.rect.width, s.rect.height};
}

// The part of the unit square inside a wedge around `centre` (unit-square coordinates,
// v up), as a fan: centre first, then boundary points in sweep order. Angles in degrees,
// counter-clockwise from +u; a negative sweep runs clockwise.
std::vector<Vector2> Wedge(Vector2 centre, float startDeg, float sweepDeg) {
    std::vector<Vector2> pts{centre};
    // Follows a ray from the centre to the nearest side of the square. Only sides the ray heads
    // towards are considered, which also avoids dividing by almost zero. From the middle at 45
    // degrees, t is 0.707 and the point is (1, 1); a centre on a side with the ray pointing
    // outwards gives t = 0 and stays put.
    const auto boundary = [&](float deg) {
        const float a = deg * Mathf::Deg2Rad;
        const Vector2 d{std::cos(a), std::sin(a)};
        float t = 1e9f;
        if (d.x > 1e-6f) t = std::min(t, (1 - centre.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -centre.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (1 - centre.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -centre.y / d.y);
        if (t > 1e8f) t = 0;
        return Vector2{Mathf::Clamp01(centre.x + d.x * t), Mathf::Clamp01(centre.y + d.y * t)};
    };
    struct Corner {
        float progress;
        Vector2 p;
    };
    std::vector<Corner> corners;
    const float span = std::fabs(sweepDeg);
    // Corners inside the sweep become fan points of their own; without them the fan would cut
    // straight across from one side to the next.
    for (Vector2 c : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}}) {
        const Vector2 d = c - centre;
        // A centre lying on a corner, as in a quarter fill, has no direction to that corner and
        // needs no second point there.
        if (d.sqrMagnitude() < 1e-10f) continue;
        const float ang = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        float progress = sweepDeg >= 0 ? ang - startDeg : startDeg - ang;
        // Brings the angle into 0 to 360 whatever its sign: -90 becomes 270.
        progress = std::fmod(std::fmod(progress, 360.0f) + 360.0f, 360.0f);
        // A corner right at the start or the end is left out, because boundary already supplies
        // that point.
        if (progress > 1e-3f && progress < span - 1e-3f) corners.push_back({progress, c});
    }
    // The corners were collected in a fixed order, but the triangles need them in the order the
    // sweep meets them.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.progress < b.progress; });
    pts.push_back(boundary(startDeg));
    for (const Corner& c : corners) pts.push_back(c.p);
    pts.push_back(boundary(startDeg + sweepDeg));
    return pts;
}

}  // namespace

// ---- frame --------------------------------------------------------------------------------

struct CanvasRenderer::Group {
    // The canvas this group is walked for; DrawObject compares against it to tell the group's own
    // canvas from a nested one that has a group to itself.
    Canvas* canvas;
    CanvasFit fit;
    // The root canvas's reference size, whose height turns y over in ToPixels.
    Vector2 reference;
    PixelRect area;
};

// Passes a clip on only when it differs from the last one, which saves a backend call for each
// graphic under the same mask. The renderer gets the address of the member, not of the argument,
// so the rectangle outlives this call.
void CanvasRenderer::ApplyClip(const PixelRect& clip) {
    if (clipSet_ && clip.x == clip_.x && clip.y == clip_.y && clip.w == clip_.w && clip.h == clip_.h) return;
    clip_ = clip;
    clipSet_ = true;
    renderer_.SetClip(&clip_);
}

void CanvasRenderer::Draw() {
    // The maps are keyed by plain pointers to scene objects, so they are rebuilt for each Draw and
    // entries of destroyed objects do not linger.
    drawn_.clear();
    tints_.clear();
    fieldOfText_.clear();
    sliderRects_.clear();
    openLists_.clear();
    // The previous Draw ended with the clip removed, so the first ApplyClip must reach the
    // renderer even if its rectangle equals the old one.
    clipSet_ = false;

    // Tints are filed under the graphic they colour, which may belong to another object; a
    // selectable without a target tints its own Image. If two share a graphic, the later one found
    // wins.
    for (Selectable* s : FindObjectsOfType<Selectable>()) {
        if (!s->isActiveAndEnabled()) continue;
        const Graphic* target = s->targetGraphic.Get();
        if (!target) target = s->gameObject().GetComponent<Image>();
        if (target) tints_[target] = s->currentTint();
    }
    fieldBoxOf_.clear();
    // Lets DrawText find the field behind a text, and with it the focus, selection and caret.
    for (InputField* f : FindObjectsOfType<InputField>())
        if (f->isActiveAndEnabled())
            if (const Text* t = f->textComponent.Get()) fieldOfText_[t] = f;
    for (Slider* s : FindObjectsOfType<Slider>()) {
        if (!s->isActiveAndEnabled()) continue;
        const float n = s->normalizedValue();
        const bool horizontal =
            s->direction == Slider::Direction::LeftToRight || s->direction == Slider::Direction::RightToLeft;
        const bool reversed =
            s->direction == Slider::Direction::RightToLeft || s->direction == Slider::Direction::TopToBottom;
        // Fill and handle move within their parent's rectangle. Without a RectTransform as parent,
        // their own rectangle serves as the area.
        const auto areaOf = [](const RectTransform& rt) {
            const auto* parent = dynamic_cast<const RectTransform*>(rt.parent());
            return parent ? parent->GetCanvasRect() : rt.GetCanvasRect();
        };
        if (RectTransform* fill = s->fillRect.Get()) {
            Rect a = areaOf(*fill);
            // In an area 200 wide at x = 0, a value of 0.25 makes the fill 50 wide, starting at 0,
            // or at 150 when the direction is reversed.
            if (horizontal) {
                const float w = a.width * n;
                a = Rect(reversed ? a.xMax() - w : a.x, a.y, w, a.height);
            } else {
                const float h = a.height * n;
                a = Rect(a.x, reversed ? a.yMax() - h : a.y, a.width, h);
            }
            // Replaces the rectangle only where this object's own graphics are drawn; its children
            // and its clipping keep the normal layout.
            sliderRects_[&fill->gameObject()] = a;
        }
        if (RectTransform* handle = s->handleRect.Get()) {
            const Rect a = areaOf(*handle);
            // The handle keeps its size and its position across the track. Only its centre is
            // moved along, so at the ends half of it reaches past the area.
            Rect h = handle->GetCanvasRect();
            const float t = reversed ? 1 - n : n;
            if (horizontal)
                h.x = a.x + a.width * t - h.width * 0.5f;
            else
                h.y = a.y + a.height * t - h.height * 0.5f;
            sliderRects_[&handle->gameObject()] = h;
        }
    }

    std::vector<Canvas*> groups;
    // A nested canvas that does not override sorting gets no group and is drawn as part of the
    // canvas around it.
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting)) groups.push_back(c);
    // Stable, so canvases with equal sorting order keep the order in which they were found.
    std::stable_sort(groups.begin(), groups.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : groups) DrawGroup(*c);
    DrawOpenLists();
    // Also makes the renderer let go of the pointer to clip_ and leaves later drawing unclipped.
    renderer_.SetClip(nullptr);
}

void CanvasRenderer::DrawGroup(Canvas& canvas) {
    Group g;
    g.canvas = &canvas;
    // Taken from the root even for a nested canvas, so that all groups under one root share the
    // same coordinates.
    g.reference = canvas.rootCanvas()->referenceResolution;
    g.fit = CanvasScaler::Fit(renderer_.outputSize(), g.reference);
    if (g.fit.scale <= 0) return;
    g.area = {g.fit.offset.x, g.fit.offset.y, g.fit.size.x, g.fit.size.y};
    // The clip starts again from the whole canvas area, so a nested canvas with its own sorting is
    // not cut by masks of the objects above it.
    DrawObject(canvas.gameObject(), g, g.area);
}

void CanvasRenderer::DrawObject(GameObject& go, const Group& g, const PixelRect& parentClip) {
    // An inactive object ends the walk for everything beneath it.
    if (!go.activeInHierarchy()) return;
    if (Canvas* c = go.GetComponent<Canvas>(); c && c != g.canvas && c->overrideSorting)
        return;  // drawn as its own group
    const RectTransform* rt = RectOf(go);
    PixelRect clip = parentClip;
    bool clips = false;
    if (auto* m = go.GetComponent<RectMask2D>(); m && m->enabled()) clips = true;
    // A viewport does not know its ScrollRect, so the ancestors are searched for one that names
    // this rectangle. If rt is null and an ancestor has no viewport, the two nulls match as well,
    // which is why the clip below also asks for rt.
    for (Transform* t = go.transform().parent(); t && !clips; t = t->parent())
        if (auto* s = t->gameObject().GetComponent<ScrollRect>();
            s && s->isActiveAndEnabled() && s->viewport.Get() == rt)
            clips = true;
    // Without a viewport, the ScrollRect clips to its own rectangle.
    if (auto* s = go.GetComponent<ScrollRect>(); s && s->isActiveAndEnabled() && !s->viewport) clips = true;
    // Intersecting with the parent's clip means a nested mask can narrow the visible area but
    // never widen it.
    if (clips && rt) clip = clip.Intersect(ToPixels(rt->GetCanvasRect(), g.fit, g.reference));
    PixelRect childClip = clip;
    // An input field clips its text and placeholder to its inside, a padding in from its
    // edges, so a long entry or placeholder never spills over the frame.
    if (auto* f = go.GetComponent<InputField>(); f && f->isActiveAndEnabled() && rt) {
        const PixelRect field = ToPixels(rt->GetCanvasRect(), g.fit, g.reference);
        // The padding is held to a quarter of the width: a field 20 pixels wide at scale 1 gets 5
        // on each side instead of 10, leaving 10 for the text.
        const float pad = std::min(kFieldPadding * g.fit.scale, field.w * 0.25f);
        const PixelRect inside{field.x + pad, field.y, std::max(0.0f, field.w - 2 * pad), field.h};
        // DrawText lays the two texts out in this box. It is stored before the children are
        // visited, so texts below the field find it; the field's own frame keeps the wider clip.
        for (const Graphic* gr :
             {static_cast<const Graphic*>(f->textComponent.Get()), static_cast<const Graphic*>(f->placeholder.Get())})
            if (gr) fieldBoxOf_[gr] = inside;
        childClip = clip.Intersect(inside);
    }

    const float alpha = CanvasGroup::EffectiveAlpha(go);
    // Pixels per canvas unit for this object, including its own vertical scale; font sizes, sliced
    // borders and the caret width follow it.
    const float ppu = g.fit.scale * (rt ? rt->CanvasScale().y : 1.0f);
    // Skips only the object's own graphics. The children are still walked and judged by their own
    // alpha and clip.
    if (rt && alpha > 0 && !clip.empty()) {
        Rect canvasRect = rt->GetCanvasRect();
        if (auto it = sliderRects_.find(&go); it != sliderRects_.end()) canvasRect = it->second;
        const PixelRect px = ToPixels(canvasRect, g.fit, g.reference);
        for (Graphic* gr : go.GetComponents<Graphic>()) {
            if (!gr->enabled() || gr == skipped_) continue;
            Color color = gr->color;
            // The tint multiplies the graphic's colour, so white leaves it unchanged.
            if (auto it = tints_.find(gr); it != tints_.end()) color = color * it->second;
            color = WithAlpha(color, alpha);
            // A graphic clipped away completely is neither drawn nor recorded. Past this test px
            // has a positive size, which the aspect division in DrawImage relies on.
            const PixelRect visible = px.Intersect(clip);
            if (color.a <= 0 || visible.empty()) continue;
            ApplyClip(clip);
            // Stays true for images, which have no result to report; a graphic of an unknown type,
            // an empty text or a view without a camera is not recorded.
            bool drew = true;
            if (auto* img = dynamic_cast<Image*>(gr))
                DrawImage(*img, px, color, ppu);
            else if (auto* raw = dynamic_cast<RawImage*>(gr))
                DrawRawImage(*raw, px, color);
            else if (auto* view = dynamic_cast<WorldView*>(gr))
                drew = DrawWorldView(*view, px, visible);
            else if (auto* text = dynamic_cast<Text*>(gr))
                drew = DrawText(*text, px, color, ppu);
            else
                drew = false;
            if (drew) drawn_.push_back({gr, &go, px, visible});
        }
    }
    // The group's data ends with DrawGroup, so the fit, the reference size and the alpha are
    // copied for DrawOpenLists.
    if (auto* d = go.GetComponent<Dropdown>(); d && d->isActiveAndEnabled() && d->IsExpanded())
        openLists_.push_back({d, g.fit, g.reference, alpha});

    Transform& t = go.transform();
    // Later siblings are drawn over earlier ones. The children get childClip, which inside an
    // input field is narrower than the clip used above.
    for (int i = 0; i < t.childCount(); ++i) DrawObject(t.GetChild(i)->gameObject(), g, childClip);
}

// ---- widgets ------------------------------------------------------------------------------

void CanvasRenderer::DrawImage(const Image& img, const PixelRect& rect, Color color, float scale) {
    const Sprite* sprite = img.sprite.get();
    // If any of this is missing, the image becomes a plain coloured rectangle; the fills below
    // work the same way for both.
    const bool textured =
        sprite && sprite->texture && sprite->texture->IsValid() && sprite->rect.width > 0 && sprite->rect.height > 0;
    // A sliced picture stretches to its rectangle by design, so it ignores preserveAspect.
    if (img.type == Image::Type::Sliced && textured && sprite->border.any()) {
        DrawSliced(*sprite, rect, color, scale);
        return;
    }
    PixelRect px = rect;
    if (img.preserveAspect && textured) {
        const float aspect = sprite->rect.width / sprite->rect.height;
        // A square sprite in a rectangle of 200 by 100 has the smaller aspect, so it is drawn 100
        // wide and moved in by 50; a relatively wider sprite loses height instead.
        if (px.w / px.h > aspect) {
            const float w = px.h * aspect;
            px = {px.x + (px.w - w) * 0.5f, px.y, w, px.h};
        } else {
            const float h = px.w / aspect;
            px = {px.x, px.y + (px.h - h) * 0.5f, px.w, h};
        }
    }
    const PixelRect src = textured ? SpriteSource(*sprite) : PixelRect{};
    const auto draw = [&](const PixelRect& dest, const PixelRect& source) {
        if (textured)
            renderer_.DrawTexture(sprite->texture, source, dest, color);
        else
            renderer_.FillRect(dest, color);
    };
    if (img.type != Image::Type::Filled) {
        draw(px, src);
        return;
    }
    const float f = img.fillAmount();
    if (f <= 0) return;
    switch (img.fillMethod) {
        // Destination and source are cut by the same fraction, so the picture is uncovered rather
        // than squeezed. At 0.25 from the right, a 200 pixel wide rectangle draws its last 50
        // pixels with the last quarter of the sprite.
        case Image::FillMethod::Horizontal: {
            const bool fromRight = img.fillOrigin == 1;
            const PixelRect d{fromRight ? px.right() - px.w * f : px.x, px.y, px.w * f, px.h};
            const PixelRect s{fromRight ? src.right() - src.w * f : src.x, src.y, src.w * f, src.h};
            draw(d, s);
            return;
        }
        case Image::FillMethod::Vertical: {
            const bool fromTop = img.fillOrigin == 1;
            // Pixel rows run downwards, so a fill from the bottom starts at the bottom edge less
            // the filled height.
            const PixelRect d{px.x, fromTop ? px.y : px.bottom() - px.h * f, px.w, px.h * f};
            const PixelRect s{src.x, fromTop ? src.y : src.bottom() - src.h * f, src.w, src.h * f};
            draw(d, s);
            return;
        }
        default:
            break;
    }
    // A complete radial fill is just the whole rectangle and needs no fan.
    if (f >= 1) {
        draw(px, src);
        return;
    }
    // Radial fills: a fan over the part of the rectangle the sweep covers.
    Vector2 centre{0.5f, 0.5f};
    float spanLo = 0, spanHi = 360;
    // The origin indexes tables of four, so it is clamped first.
    const int o = std::clamp(img.fillOrigin, 0, 3);
    if (img.fillMethod == Image::FillMethod::Radial90) {
        // The corner the quarter turns about, from the bottom left clockwise. Each low angle is
        // chosen so that the 90 degrees above it lie inside the square: at the top left they run
        // from -90 to 0.
        static constexpr std::array<Vector2, 4> c{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
        static constexpr std::array<float, 4> lo{0, -90, 180, 90};
        centre = c[static_cast<std::size_t>(o)];
        spanLo = lo[static_cast<std::size_t>(o)];
        spanHi = spanLo + 90;
    } else if (img.fillMethod == Image::FillMethod::Radial180) {
        // The middle of the bottom, left, top and right side in turn; from each low angle, 180
        // degrees sweep the inside of the square.
        static constexpr std::array<Vector2, 4> c{{{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}}};
        static constexpr std::array<float, 4> lo{0, -90, 180, 90};
        centre = c[static_cast<std::size_t>(o)];
        spanLo = lo[static_cast<std::size_t>(o)];
        spanHi = spanLo + 180;
    } else {
        // The starting directions are down, right, up and left, with the centre staying in the
        // middle.
        static constexpr std::array<float, 4> start{-90, 0, 90, 180};
        spanLo = start[static_cast<std::size_t>(o)];
        spanHi = spanLo + 360;
    }
    const float span = spanHi - spanLo;
    // A quarter or half fill has to start from the other end of its span when it runs clockwise,
    // to stay inside the square. A full circle starts at the same angle in both directions.
    const float startDeg =
        img.fillMethod == Image::FillMethod::Radial360 ? spanLo : (img.fillClockwise ? spanHi : spanLo);
    // A clockwise full circle from the top at 0.25 starts at 90 and sweeps -90, giving the fan
    // (0.5, 0.5), (0.5, 1), (1, 1), (1, 0.5), which is the upper right quarter.
    const float sweep = (img.fillClockwise ? -1.0f : 1.0f) * span * f;
    const std::vector<Vector2> fan = Wedge(centre, startDeg, sweep);

    std::vector<RenderVertex> verts;
    verts.reserve(fan.size());
    const float tw = textured ? static_cast<float>(sprite->texture->width) : 1.0f;
    const float th = textured ? static_cast<float>(sprite->texture->height) : 1.0f;
    for (Vector2 p : fan) {
        RenderVertex v;
        // Fan points have v upwards while pixels and texture rows count downwards, so both the
        // position and the texture coordinate turn v over.
        v.position = {px.x + p.x * px.w, px.bottom() - p.y * px.h};
        v.color = color;
        if (textured) v.uv = {(src.x + p.x * src.w) / tw, (src.y + (1 - p.y) * src.h) / th};
        verts.push_back(v);
    }
    std::vector<int> idx;
    // Every triangle shares the centre, vertex 0: four points give 0, 1, 2 and 0, 2, 3.
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    renderer_.DrawGeometry(textured ? sprite->texture : nullptr, verts, idx);
}

void CanvasRenderer::DrawSliced(const Sprite& sprite, const PixelRect& px, Color color, float scale) {
    const PixelRect src = SpriteSource(sprite);
    const Sprite::Border& b = sprite.border;
    // Corners keep their texture size times the canvas scale (a sprite with more pixels per
    // unit draws them smaller); when the rectangle is too small for two corners side by
    // side, both shrink in proportion so they still meet.
    const float k = scale * 100.0f / (sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f);
    float left = b.left * k, right = b.right * k, top = b.top * k, bottom = b.bottom * k;
    // Borders of 30 and 10 in a width of 20 are halved to 15 and 5, and the middle column
    // vanishes. Height is treated separately, so corners may be squashed in one direction only.
    if (left + right > px.w && left + right > 0) {
        const float f = px.w / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > px.h && top + bottom > 0) {
        const float f = px.h / (top + bottom);
        top *= f;
        bottom *= f;
    }
    // Every grid line on a whole pixel, so each piece has a whole position and size and
    // neighbours share their edge: a backend may cut a rectangle's position and size to
    // whole pixels apart (SDL's software renderer drops both fractions), and a piece at
    // x = 10.5, 9.5 wide would then cover 10..18 and leave column 19 empty before the middle
    // at 20. The outer lines fall on the pixel the picture's edge lies in, where such a
    // backend draws a picture's edges; the inner ones are kept in order between them, so
    // pieces never overlap (a translucent picture would show the overlap darker).
    const auto lines = [](float lo, float inner0, float inner1, float hi, float out[4]) {
        out[0] = std::floor(lo);
        out[3] = std::max(out[0], std::floor(hi));
        out[1] = std::clamp(std::round(inner0), out[0], out[3]);
        out[2] = std::clamp(std::round(inner1), out[1], out[3]);
    };
    float xs[4], ys[4];
    lines(px.x, px.x + left, px.right() - right, px.right(), xs);
    lines(px.y, px.y + top, px.bottom() - bottom, px.bottom(), ys);
    // The source grid uses the borders unscaled, so a shrunken corner still shows its whole part
    // of the texture.
    const float us[4] = {src.x, src.x + b.left, src.right() - b.right, src.right()};
    const float vs[4] = {src.y, src.y + b.top, src.bottom() - b.bottom, src.bottom()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const PixelRect dest{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            const PixelRect source{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
            // An empty source would mean "the whole texture" to the backend.
            if (dest.empty() || source.empty()) continue;
            renderer_.DrawTexture(sprite.texture, source, dest, color);
        }
}

void CanvasRenderer::DrawRawImage(const RawImage& img, const PixelRect& px, Color color) {
    const Texture2D* tex = img.texture.get();
    // Without a usable texture the rectangle is filled with the plain colour.
    if (!tex || !tex->IsValid()) {
        renderer_.FillRect(px, color);
        return;
    }
    const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    const Rect uv = img.uvRect;
    // A uvRect reaching outside 0 to 1 is cut off, not repeated, and what remains is stretched
    // over the whole rectangle.
    const float u0 = Mathf::Clamp01(uv.x), u1 = Mathf::Clamp01(uv.xMax());
    const float v0 = Mathf::Clamp01(uv.y), v1 = Mathf::Clamp01(uv.yMax());
    if (u1 <= u0 || v1 <= v0) return;
    // v counts from the bottom, so the first source row comes from v1: a uvRect covering v from
    // 0.5 to 1 takes the upper half, starting at row 0.
    renderer_.DrawTexture(img.texture, {u0 * w, (1 - v1) * h, (u1 - u0) * w, (v1 - v0) * h}, px, color);
}

bool CanvasRenderer::DrawWorldView(const WorldView& view, const PixelRect& px, const PixelRect& visible) {
    const GameObject* camObj = view.camera.Get();
    const Camera* cam = camObj ? camObj->GetComponent<Camera>() : nullptr;
    if (!cam || !cam->isActiveAndEnabled()) return false;
    // The world's geometry reaches past the rectangle (a guard band around the view): the
    // clip keeps it inside.
    ApplyClip(visible);
    // Gets the full rectangle, with the clip doing the cutting. The narrower clip needs no undoing
    // here, since each graphic applies its own before it is drawn.
    worldViews_->DrawView(renderer_, *cam, px, view.subject.Get(), view.sky);
    return true;
}

bool CanvasRenderer::DrawText(const Text& text, const PixelRect& px, Color color, float ppu) {
    const InputField* field = nullptr;
    if (auto it = fieldOfText_.find(&text); it != fieldOfText_.end()) field = it->second;
    const bool focused = field && field->isFocused();
    // A focused field goes on even when empty, so that its caret can be shown.
    if (text.text.empty() && !focused) return false;

    TextLayoutParams p;
    p.font = FontFor(text, ppu);
    p.box = px;
    Alignment(static_cast<int>(text.alignment), p.hAlign, p.vAlign);
    p.wrap = text.wordWrap;
    p.lineSpacing = text.lineSpacing;
    p.rightToLeft = text.isRightToLeftText;
    p.keepAlignment = text.alignmentMirrored;
    if (text.baseDirection != Text::BaseDirection::Auto)
        p.direction = text.baseDirection == Text::BaseDirection::RightToLeft ? TextShaping::Direction::RightToLeft
                                                                             : TextShaping::Direction::LeftToRight;
    // A field's text and placeholder keep inside its padding.
    if (auto it = fieldBoxOf_.find(&text); it != fieldBoxOf_.end()) p.box = px.Intersect(it->second);
    const TextLayoutResult layout = LayoutText(renderer_, text.text, p);

    // The anchor may lie after the focus when the selection was made backwards, hence the minimum
    // and maximum. Positions count code points while lines hold byte ranges: in UTF-8, position 1
    // in "éa" is byte 2.
    if (focused && field->hasSelection()) {
        const int a = std::min(field->selectionAnchorPosition(), field->selectionFocusPosition());
        const int b = std::max(field->selectionAnchorPosition(), field->selectionFocusPosition());
        const std::size_t ba = TextShaping::ByteOffsetOfCodePoint(text.text, static_cast<std::size_t>(a));
        const std::size_t bb = TextShaping::ByteOffsetOfCodePoint(text.text, static_cast<std::size_t>(b));
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const LaidOutLine& line = layout.lines[i];
            const std::size_t s = std::max(ba, line.begin), e = std::min(bb, line.end);
            if (s >= e) continue;
            const float x0 = OffsetX(renderer_, text.text, layout, p.font, i, s);
            const float x1 = OffsetX(renderer_, text.text, layout, p.font, i, e);
            // In right-to-left text the later byte can lie further left, so the smaller x is the
            // start. The band is filled before the text is drawn, which keeps the letters on top.
            renderer_.FillRect({std::min(x0, x1), line.top, std::fabs(x1 - x0), line.height},
                               {0.66f, 0.81f, 1.0f, 0.75f * color.a});
        }
    }
    DrawTextLayout(renderer_, layout, p.font, color);
    if (focused) {
        // Shown for the first half of every second of unscaled time, or steadily when blinking is
        // switched off.
        const bool on = !caretBlink_ || std::fmod(Time::unscaledTime, 1.0f) < 0.5f;
        if (on && !layout.lines.empty()) {
            const std::size_t at =
                TextShaping::ByteOffsetOfCodePoint(text.text, static_cast<std::size_t>(field->caretPosition()));
            const CaretPlace c = CaretPosition(renderer_, text.text, layout, p.font, at);
            // Keeps a negative line number from indexing before the first line.
            const LaidOutLine& line = layout.lines[static_cast<std::size_t>(std::max(0, c.line))];
            const float w = std::max(1.0f, std::round(ppu * 2.0f));
            // Keeps the caret inside the text's rectangle when the entry is longer than it. The
            // inner maximum holds the upper bound at or above the lower one, as std::clamp
            // requires, even if the rectangle is narrower than the caret.
            const float x = std::clamp(c.x, px.x, std::max(px.x, px.right() - w));
            renderer_.FillRect({x, line.top, w, line.height}, color);
        }
    }
    return true;
}

// Runs after all groups, using the values DrawObject saved. The lists are not added to drawn_.
void CanvasRenderer::DrawOpenLists() {
    for (const OpenList& o : openLists_) {
        const Dropdown& d = *o.dropdown;
        // The list is drawn over every canvas: clip only to the canvas area.
        ApplyClip({o.fit.offset.x, o.fit.offset.y, o.fit.size.x, o.fit.size.y});
        const PixelRect list = ToPixels(d.ListCanvasRect(), o.fit, o.reference);
        // Rows look like the caption (a list without one gets dark text sized to its rows).
        const Text* caption = d.captionText.Get();
        struct {
            std::string font;
            int fontSize;
            Text::FontStyle fontStyle = Text::FontStyle::Normal;
            Color color = Color::black();
            // Without a caption the font size is half the row height but at least 10: rows of 30
            // give 15.
            bool isRightToLeftText = false;
        } style{{}, std::max(10, static_cast<int>(d.itemHeight * 0.5f))};
        if (caption) {
            style.font = caption->font;
            style.fontSize = caption->fontSize;
            style.fontStyle = caption->fontStyle;
            style.color = caption->color;
            style.isRightToLeftText = caption->isRightToLeftText;
        }
        renderer_.FillRect(list, WithAlpha(Color::white(), o.alpha));
        renderer_.DrawOutline(list, WithAlpha({0.55f, 0.55f, 0.55f, 1}, o.alpha),
                              std::max(1.0f, std::round(o.fit.scale)));
        const FontRequest font = MakeFont(style.font, style.fontSize, style.fontStyle, o.fit.scale);
        const float pad = 10.0f * o.fit.scale;
        for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
            const PixelRect row = ToPixels(d.ItemCanvasRect(i), o.fit, o.reference);
            if (i == d.value()) {
                // Inset by two canvas units on each side, which is why four come off the width and
                // the height.
                const PixelRect mark{row.x + 2 * o.fit.scale, row.y + 2 * o.fit.scale, row.w - 4 * o.fit.scale,
                                     row.h - 4 * o.fit.scale};
                renderer_.FillRect(mark, WithAlpha({0.80f, 0.88f, 1.0f, 1}, o.alpha));
            }
            TextLayoutParams p;
            p.font = font;
            // Leaves ten canvas units free at either end; a row too narrow for that gets a width
            // of zero, not a negative one.
            p.box = {row.x + pad, row.y, std::max(0.0f, row.w - 2 * pad), row.h};
            p.hAlign = TextHAlign::Left;  // the row's start: mirrored for right-to-left rows
            p.vAlign = TextVAlign::Middle;
            p.wrap = false;
            p.rightToLeft = style.isRightToLeftText;
            DrawTextLayout(renderer_, LayoutText(renderer_, d.options[static_cast<std::size_t>(i)].text, p), font,
                           WithAlpha(style.color, o.alpha));
        }
    }
}
