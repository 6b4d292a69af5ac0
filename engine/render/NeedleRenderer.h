#pragma once
// The swinging needles of the on-screen controls (start-tap dials, the whip timing bar):
// canvas objects driven by an Animation that turns them about z. Canvas drawing keeps to
// upright rectangles, so this pass draws them turned: each needle as a bar from the middle
// of its rectangle, as long as the rectangle is tall, at the angle its animation has set,
// over a dial face (a half disc with ticks) when the needle's parent shows no graphic of
// its own.
//
//   NeedleRenderer needles;
//   frame.AddWorldPass(&world);
//   frame.AddWorldPass(&needles);   // after the world, under the canvases
//
// Implemented: the above, letterboxed like the canvases. Missing: sprites for needle and
// face, sorting among several canvases (drawn in scene order).

#include "engine/core/Math.h"
#include "engine/render/FrameRenderer.h"

class NeedleRenderer final : public RenderPass {
public:
    Color needle{0.95f, 0.15f, 0.1f, 1};
    Color face{0.1f, 0.08f, 0.06f, 0.55f};
    Color tick{1, 1, 1, 0.85f};

    void Draw(Renderer& renderer) override;
    int drawnNeedles() const { return drawn_; }

private:
    int drawn_ = 0;
};
