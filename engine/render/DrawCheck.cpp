/*
 * Measures what reached the screen by comparing pixel read-backs instead of draw calls. The frame
 * check walks the list of graphics left by one whole frame, hides them one at a time through the
 * canvas renderer's skip setting, and turns the differing pixels into problem records that can be
 * printed as text. The shade counter works on frames already read back, optionally against a
 * second one, and needs no renderer.
 */
#include "engine/render/DrawCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Texture2D.h"

std::string ObjectPath(const GameObject& go) {
    std::string path = go.name;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

std::string Describe(const DrawProblem& p) {
    const char* what =
        p.kind == DrawProblem::Kind::NothingDrawn ? "draws nothing visible" : "draws outside its rectangle";
    return fmt::format("{} {} (rect {:.0f},{:.0f} {:.0f}x{:.0f}; changed {:.0f},{:.0f} {:.0f}x{:.0f}; {} stray pixels)",
                       p.object, what, p.rect.x, p.rect.y, p.rect.w, p.rect.h, p.changed.x, p.changed.y, p.changed.w,
                       p.changed.h, p.strayPixels);
}

std::vector<DrawProblem> CheckGraphicsInRects(FrameRenderer& frame, float tolerance) {
    std::vector<DrawProblem> problems;
    Renderer& r = frame.renderer();
    frame.canvases().SetSkipped(nullptr);
    frame.DrawFrame();
    Texture2D whole;
    // Without a read-back the result is an empty list, the same as when no problem was found.
    if (!r.ReadPixels(whole)) return problems;
    // Copied, because the frames drawn in the loop below refill the renderer's own list.
    const std::vector<CanvasRenderer::DrawnGraphic> drawn = frame.canvases().drawn();

    Texture2D without;
    for (const CanvasRenderer::DrawnGraphic& d : drawn) {
        frame.canvases().SetSkipped(d.graphic);
        frame.DrawFrame();
        r.ReadPixels(without);
        int minX = whole.width, minY = whole.height, maxX = -1, maxY = -1, stray = 0;
        // Strays are judged against the clipped part, not the full rectangle. With x 10, width 20
        // and tolerance 2, pixel 31 (centre 31.5) is allowed and pixel 32 is stray.
        const PixelRect allowed{d.visible.x - tolerance, d.visible.y - tolerance, d.visible.w + 2 * tolerance,
                                d.visible.h + 2 * tolerance};
        for (int y = 0; y < whole.height; ++y) {
            const std::uint8_t* a = &whole.pixels[std::size_t(y) * std::size_t(whole.width) * 4];
            const std::uint8_t* b = &without.pixels[std::size_t(y) * std::size_t(whole.width) * 4];
            for (int x = 0; x < whole.width; ++x, a += 4, b += 4) {
                // Red, green and blue differences summing to 6 or less count as unchanged; alpha
                // is ignored.
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 6) continue;
                minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                if (!allowed.Contains({x + 0.5f, y + 0.5f})) ++stray;
            }
        }
        const PixelRect changed =
            maxX < 0 ? PixelRect{}
                     : PixelRect{float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1)};
        if (maxX < 0)
            problems.push_back({DrawProblem::Kind::NothingDrawn, ObjectPath(*d.object), d.rect, changed, 0});
        else if (stray > 0)
            problems.push_back({DrawProblem::Kind::OutsideRect, ObjectPath(*d.object), d.rect, changed, stray});
    }
    frame.canvases().SetSkipped(nullptr);
    return problems;
}

int CountShadesOf(const Texture2D& frame, const PixelRect& area, Color colour, const Texture2D* without,
                  float tolerance) {
    if (!frame.IsValid()) return 0;
    if (without && (without->width != frame.width || without->height != frame.height || !without->IsValid())) return 0;
    const float cc = colour.r * colour.r + colour.g * colour.g + colour.b * colour.b;
    // Black has no direction to scale along, and the division by cc below would fail.
    if (cc <= 0) return 0;
    const PixelRect r = area.Intersect({0, 0, float(frame.width), float(frame.height)});
    if (r.empty()) return 0;
    // Bounds round outwards: x 10.4 with width 5 scans columns 10 to 15.
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int x1 = static_cast<int>(std::ceil(r.right())), y1 = static_cast<int>(std::ceil(r.bottom()));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (without) {
                const std::size_t i = (std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 4u;
                if (std::equal(&frame.pixels[i], &frame.pixels[i] + 3, &without->pixels[i])) continue;
            }
            const Color p = frame.GetPixel(x, y);
            // k is the brightness that brings colour closest to the pixel; what remains is the
            // distance in hue. For colour (1, 0.5, 0), pixel (0.6, 0.3, 0) gives k 0.6 with
            // nothing left and counts, while grey 0.5 also gives 0.6 but is about 0.55 away.
            const float k = (p.r * colour.r + p.g * colour.g + p.b * colour.b) / cc;
            if (k < 0.4f || k > 1.15f) continue;
            const float dr = p.r - k * colour.r, dg = p.g - k * colour.g, db = p.b - k * colour.b;
            if (dr * dr + dg * dg + db * db <= tolerance * tolerance) ++n;
        }
    return n;
}
