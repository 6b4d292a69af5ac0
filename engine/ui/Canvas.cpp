/*
 * Finds the outermost canvas above a nested one, converts points between window and canvas space,
 * and folds the CanvasGroup settings above an object into one answer. Both point conversions take
 * their scale and offset from Fit, so for positive sizes one undoes the other. The three group
 * queries share ForGroups, which climbs from the object towards the root.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* found = const_cast<Canvas*>(this);
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

CanvasFit CanvasScaler::Fit(Vector2 screen, Vector2 reference) {
    CanvasFit fit;
    // A size that is zero or negative, such as a minimised window, yields the default scale of 1,
    // so ScreenToCanvas does not divide by zero.
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return fit;
    // A 1600 x 1000 window and a 1280 x 720 reference give min(1.25, 1.39) = 1.25, a size of 1600
    // x 900 and an offset of (0, 50): bars above and below.
    fit.scale = std::min(screen.x / reference.x, screen.y / reference.y);
    fit.size = reference * fit.scale;
    fit.offset = {(screen.x - fit.size.x) * 0.5f, (screen.y - fit.size.y) * 0.5f};
    return fit;
}

Vector2 CanvasScaler::ScreenToCanvas(Vector2 p, Vector2 screen, Vector2 reference) {
    const CanvasFit fit = Fit(screen, reference);
    if (fit.scale <= 0) return {};
    return {(p.x - fit.offset.x) / fit.scale, reference.y - (p.y - fit.offset.y) / fit.scale};
}

Vector2 CanvasScaler::CanvasToScreen(Vector2 c, Vector2 screen, Vector2 reference) {
    const CanvasFit fit = Fit(screen, reference);
    return {fit.offset.x + c.x * fit.scale, fit.offset.y + (reference.y - c.y) * fit.scale};
}

namespace {
template <typename F>
void ForGroups(const GameObject& go, F f) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            f(*g);
            // The flag cuts off ancestors only; other enabled groups on this same object still
            // apply.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& go) {
    float a = 1.0f;
    ForGroups(go, [&](const CanvasGroup& g) { a *= Mathf::Clamp01(g.alpha); });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}
