/*
 * Runs the registered passes, then the canvases, over one cleared frame.
 */
#include "engine/render/FrameRenderer.h"

#include <algorithm>

void FrameRenderer::AddWorldPass(RenderPass* pass) {
    // Null and repeated passes are ignored, so a pass draws once per frame.
    if (pass && std::find(worldPasses_.begin(), worldPasses_.end(), pass) == worldPasses_.end())
        worldPasses_.push_back(pass);
}

void FrameRenderer::RemoveWorldPass(RenderPass* pass) {
    worldPasses_.erase(std::remove(worldPasses_.begin(), worldPasses_.end(), pass), worldPasses_.end());
}

void FrameRenderer::DrawFrame() {
    renderer_.BeginFrame(clearColor);
    for (RenderPass* p : worldPasses_) {
        // A clip left by one pass must not cut the next.
        renderer_.SetClip(nullptr);
        p->Draw(renderer_);
    }
    renderer_.SetClip(nullptr);
    canvases_.Draw();
}
