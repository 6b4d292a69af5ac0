#pragma once
// The root of a UI tree, its draw order, and the fit of the canvas into a window.
//
// The canvas is laid out at its reference resolution (1280 x 720 by default); the renderer
// scales it uniformly into the window and letterboxes the rest (`CanvasScaler::Fit`),
// and input turns window points back into canvas points with the same numbers.

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

class Canvas : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;          // higher draws later (on top) and is hit first
    bool overrideSorting = false;  // a nested canvas with its own order
    Vector2 referenceResolution{1280.0f, 720.0f};

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    static void Reflect(TypeBuilder<Canvas>& t);
};

struct CanvasFit {
    float scale = 1.0f;  // window pixels per canvas unit
    Vector2 offset;      // window position of the canvas's top-left corner
    Vector2 size;        // canvas size in window pixels
};

namespace CanvasScaler {
// Uniform scale that fits `reference` into `screen`, centred (bars on two sides).
CanvasFit Fit(Vector2 screen, Vector2 reference);
// Window point (origin top-left, y down) to canvas point (origin bottom-left, y up).
Vector2 ScreenToCanvas(Vector2 screenPoint, Vector2 screen, Vector2 reference);
Vector2 CanvasToScreen(Vector2 canvasPoint, Vector2 screen, Vector2 reference);
}  // namespace CanvasScaler
