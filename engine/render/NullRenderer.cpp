/*
 * Turns each draw call into a plain record that can be inspected after the frame. The drawing
 * methods fill in what they know and pass through one recorder, which adds the current clip and
 * counts the call. Text sizes come from arithmetic on the pixel size alone, so measuring and
 * recording agree.
 */
#include "engine/render/NullRenderer.h"

#include <limits>

void NullRenderer::BeginFrame(Color clear) {
    commands_.clear();
    clear_ = clear;
    clipped_ = false;
    // The frame count survives the reset; the other statistics start again each frame.
    const std::int64_t frames = stats_.frames + 1;
    stats_ = {};
    stats_.frames = frames;
}

void NullRenderer::SetClip(const PixelRect* clip) {
    clipped_ = clip != nullptr;
    clip_ = clip ? *clip : PixelRect{};
}

void NullRenderer::Record(Command c) {
    // Overwrites the placeholder clip fields the callers pass. The rectangle means something only
    // when clipped is true.
    c.clipped = clipped_;
    c.clip = clip_;
    ++stats_.drawCalls;
    commands_.push_back(std::move(c));
}

void NullRenderer::FillRect(const PixelRect& r, Color color) {
    Record({Kind::Fill, r, color, {}, false, {}, false, {}});
}

void NullRenderer::DrawTexture(const std::shared_ptr<Texture2D>&, const PixelRect&, const PixelRect& dest, Color tint) {
    Record({Kind::Texture, dest, tint, {}, false, {}, false, {}});
}

void NullRenderer::DrawGeometry(const std::shared_ptr<Texture2D>&, std::span<const RenderVertex> vertices,
                                std::span<const int> indices) {
    // Empty geometry is neither recorded nor counted.
    if (vertices.empty() || indices.empty()) return;
    // Starting from inverted extremes lets the first vertex set all four bounds.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const RenderVertex& v : vertices) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
    }
    Record({Kind::Geometry, {x0, y0, x1 - x0, y1 - y0}, vertices.front().color, {}, false, {}, false, {}});
}

FontMetrics NullRenderer::GetFontMetrics(const FontRequest& font, TextShaping::Script) {
    const float s = static_cast<float>(font.pixelSize);
    return {s * 0.8f, s * 0.2f, s * 1.2f};
}

float NullRenderer::MeasureRun(const FontRequest& font, const TextShaping::Run& run) {
    // Ten code points at pixel size 20 with advance 0.5 measure 100.
    return static_cast<float>(TextShaping::CodePointCount(run.utf8)) * advance * static_cast<float>(font.pixelSize);
}

void NullRenderer::DrawRun(const FontRequest& font, const TextShaping::Run& run, Vector2 topLeft, Color color) {
    const FontMetrics m = GetFontMetrics(font, run.script);
    ++stats_.textRunsDrawn;
    // The recorded height is ascent plus descent, without the extra line spacing: 20 for pixel
    // size 20, where the line height is 24.
    Record({Kind::TextRun,
            {topLeft.x, topLeft.y, MeasureRun(font, run), m.ascent + m.descent},
            color,
            run.utf8,
            run.direction == TextShaping::Direction::RightToLeft,
            run.script,
            false,
            {}});
}
