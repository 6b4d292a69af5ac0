/*
 * Collects the dials and needles of all canvases into one vertex and index list and submits them
 * as a single untextured draw. Each animated rectangle is mapped to pixels with the same fit as
 * the canvases, then turned into triangles around its middle. Shapes are appended back to front,
 * so face, ticks, bar and hub must keep their order.
 */
#include "engine/render/NeedleRenderer.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/CanvasRenderer.h"
#include "engine/ui/UI.h"
#include "engine/world/Animation.h"

namespace {

void Fan(std::vector<RenderVertex>& v, std::vector<int>& idx, Vector2 c, float r0, float r1, float a0, float a1,
         int steps, Color col) {
    // A ring sector from angle a0 to a1 (radians, 0 = up, clockwise on screen), radii r0..r1.
    const int base = static_cast<int>(v.size());
    if (r0 <= 0) {
        // A plain fan from the middle: no zero-area triangles for the rasteriser to trip on.
        v.push_back({c, col, {}});
        for (int i = 0; i <= steps; ++i) {
            const float a = a0 + (a1 - a0) * i / steps;
            v.push_back({c + Vector2{std::sin(a), -std::cos(a)} * r1, col, {}});
        }
        // The rim has steps + 1 points, so the last triangle's base + 2 + i still exists.
        for (int i = 0; i < steps; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 2 + i});
        return;
    }
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * i / steps;
        const Vector2 dir{std::sin(a), -std::cos(a)};
        v.push_back({c + dir * r0, col, {}});
        v.push_back({c + dir * r1, col, {}});
    }
    for (int i = 0; i < steps; ++i) {
        const int k = base + 2 * i;
        // Vertices come in pairs, inner then outer: k and k + 1 lie at one angle, k + 2 and k + 3
        // at the next, and two triangles fill the quad between them.
        idx.insert(idx.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
}

}  // namespace

void NeedleRenderer::Draw(Renderer& renderer) {
    drawn_ = 0;
    std::vector<RenderVertex> v;
    std::vector<int> idx;
    for (Animation* anim : FindObjectsOfType<Animation>()) {
        const GameObject& go = anim->gameObject();
        const auto* rt = dynamic_cast<const RectTransform*>(&go.transform());
        if (!rt || go.GetComponent<Graphic>()) continue;  // not a canvas needle, or drawn as a graphic already
        const Canvas* canvas = go.GetComponentInParent<Canvas>();
        if (!canvas || !canvas->enabled()) continue;
        // The fit comes from the root canvas's reference resolution, even for a needle in a nested
        // canvas.
        const Canvas* root = canvas->rootCanvas() ? canvas->rootCanvas() : canvas;
        const Vector2 reference = root->referenceResolution;
        const CanvasFit fit = CanvasScaler::Fit(renderer.outputSize(), reference);
        const PixelRect px = CanvasRenderer::ToPixels(rt->GetCanvasRect(), fit, reference);
        if (px.empty()) continue;
        const Vector2 hinge{px.x + px.w * 0.5f, px.y + px.h * 0.5f};
        // At least one pixel to each side, so a thin rectangle still gives a visible bar.
        const float length = px.h, half = std::max(1.0f, px.w * 0.5f);

        const Transform* parent = go.transform().parent();
        const bool bareParent = parent && !parent->gameObject().GetComponent<Graphic>();
        if (bareParent) {
            const float r = length * 1.1f;
            Fan(v, idx, hinge, 0, r, -Mathf::PI / 2, Mathf::PI / 2, 24, face);
            // Five ticks, at -90, -45, 0, 45 and 90 degrees. For a needle of length 100 the face
            // radius is 110 and the ticks run from 90.2 to 107.8.
            for (int k = -2; k <= 2; ++k) {
                const float a = k * Mathf::PI / 4;
                Fan(v, idx, hinge, r * 0.82f, r * 0.98f, a - 0.02f, a + 0.02f, 1, tick);
            }
        }
        // The animation turns the needle about z, counter-clockwise as seen; the screen's y
        // points down, so the angle flips.
        const float a = -go.transform().localEulerAngles().z * Mathf::Deg2Rad;
        // A z of 30 degrees gives a = -30 and along = (-0.5, -0.87), which points up and left.
        const Vector2 along{std::sin(a), -std::cos(a)}, across{-along.y, along.x};
        const int base = static_cast<int>(v.size());
        v.push_back({hinge - across * half, needle, {}});
        v.push_back({hinge + across * half, needle, {}});
        // The tip keeps 40% of the width at the hinge.
        v.push_back({hinge + across * (half * 0.4f) + along * length, needle, {}});
        v.push_back({hinge - across * (half * 0.4f) + along * length, needle, {}});
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        // A full disc wider than the bar rounds off its square end at the hinge.
        Fan(v, idx, hinge, 0, half * 1.6f, 0, 2 * Mathf::PI, 12, needle);
        ++drawn_;
    }
    if (!idx.empty()) renderer.DrawGeometry(nullptr, v, idx);
}
