#pragma once
// One frame of the game on a backend: clear, the world passes, then every canvas on top.
//
//   FrameRenderer frame(renderer);
//   frame.AddWorldPass(&raceView);   // the race's 2.5D view plugs in here
//   frame.DrawFrame();               // between Engine::Tick's end of frame and Present
//
// World passes draw whatever lies behind the UI (the race track, camels, cameras); they are
// not owned and must outlive their registration.

#include <vector>

#include "engine/render/CanvasRenderer.h"

class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void Draw(Renderer& renderer) = 0;
};

class FrameRenderer {
public:
    explicit FrameRenderer(Renderer& renderer) : renderer_(renderer), canvases_(renderer) {}

    Color clearColor = Color::black();  // also the letterbox bars

    void AddWorldPass(RenderPass* pass);
    void RemoveWorldPass(RenderPass* pass);
    // Clears, draws the world passes in the order they were added, then the canvases. Does
    // not present.
    void DrawFrame();

    Renderer& renderer() { return renderer_; }
    CanvasRenderer& canvases() { return canvases_; }

private:
    Renderer& renderer_;
    CanvasRenderer canvases_;
    std::vector<RenderPass*> worldPasses_;
};
