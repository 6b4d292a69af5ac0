/*
 * Answers which cameras draw and which one leads, by searching the live objects on each call, so
 * no list has to be kept up to date.
 */
#include "engine/world/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : FindObjectsOfType<Camera>(false))
        if (c->isActiveAndEnabled() && !c->viewOnly) out.push_back(c);
    // The stable sort keeps cameras of equal depth in the order they were found.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// Depth plays no part here: a tagged camera at depth 0 is chosen over an untagged one at depth 1,
// where onTop picks the latter. Null when no camera qualifies.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>(false)) {
        if (!c->isActiveAndEnabled() || c->viewOnly) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Camera* Camera::onTop() {
    Camera* best = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>(false)) {
        if (!c->isActiveAndEnabled() || c->viewOnly) continue;
        // The strict comparison keeps the first camera found when depth and tag are equal.
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && c->CompareTag("MainCamera") && !best->CompareTag("MainCamera")))
            best = c;
    }
    return best;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("viewOnly", &Camera::viewOnly);
}
