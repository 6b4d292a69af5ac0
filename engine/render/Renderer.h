#pragma once
// The drawing backend interface: what a frame of the game needs from a graphics API.
//
// Two backends implement it:
//   SdlRenderer   SDL2's renderer (accelerated in a window, software for screenshots and
//                 tests), text through SDL2_ttf with HarfBuzz shaping.
//   NullRenderer  draws nothing and records what it was asked to draw, for headless runs
//                 and layout tests; measures text with a fixed advance.
//
// Everything above this interface (CanvasRenderer, TextLayout) is backend-independent.
// Coordinates are output pixels: origin top-left, y down.
//
// Implemented (both): clear, clip, filled rectangles, textures with tint, coloured and
// textured triangle lists, text runs (measure, metrics, draw), frame statistics.
// Implemented (SDL only): reading the frame back (screenshots), present.
// Missing: blend modes other than alpha, render targets, shaders.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/platform/TextShaping.h"

struct Texture2D;

// Output pixels, origin top-left, y down.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool empty() const { return !(w > 0 && h > 0); }
    PixelRect Intersect(const PixelRect& o) const {
        const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const float x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
};

struct RenderVertex {
    Vector2 position;  // pixels
    Color color = Color::white();
    Vector2 uv;  // 0..1 over the texture, v down
};

// Which face a text asks for. The backend picks the file by script (Noto Sans for Latin,
// Noto Naskh Arabic for Arabic) unless `family` names a font of the game's own.
struct FontRequest {
    std::string family;  // empty: the default UI fonts
    int pixelSize = 14;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

struct FontMetrics {
    float ascent = 0;    // pixels above the baseline
    float descent = 0;   // pixels below it (positive)
    float lineSkip = 0;  // baseline to baseline
};

struct RenderStats {
    std::int64_t frames = 0;
    std::int64_t drawCalls = 0;         // this frame
    std::int64_t textRunsRendered = 0;  // runs rasterised this frame (cache misses)
    std::int64_t textRunsDrawn = 0;     // runs drawn this frame
    std::int64_t textureUploads = 0;    // this frame
};

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual std::string_view backendName() const = 0;
    // Size of what a frame covers, in pixels.
    virtual Vector2 outputSize() const = 0;

    // Starts a frame: clears to `clear`, resets the clip and this frame's statistics.
    virtual void BeginFrame(Color clear) = 0;
    // Later drawing is limited to `clip` (null: the whole output).
    virtual void SetClip(const PixelRect* clip) = 0;
    virtual void FillRect(const PixelRect& r, Color color) = 0;
    // `source` in texture pixels, rows from the top (the whole texture when empty). The
    // backend keeps an uploaded copy per texture while the texture lives; after changing a
    // texture's pixels in place, call InvalidateTexture.
    virtual void DrawTexture(const std::shared_ptr<Texture2D>& texture, const PixelRect& source, const PixelRect& dest,
                             Color tint) = 0;
    // Triangles (three indices each); `texture` may be null for plain colour.
    virtual void DrawGeometry(const std::shared_ptr<Texture2D>& texture, std::span<const RenderVertex> vertices,
                              std::span<const int> indices) = 0;
    virtual void InvalidateTexture(const Texture2D& texture) = 0;

    virtual FontMetrics GetFontMetrics(const FontRequest& font, TextShaping::Script script) = 0;
    // Advance width of a shaped run.
    virtual float MeasureRun(const FontRequest& font, const TextShaping::Run& run) = 0;
    // Draws a run with its top-left (the font's ascent line) at `topLeft`.
    virtual void DrawRun(const FontRequest& font, const TextShaping::Run& run, Vector2 topLeft, Color color) = 0;
    // Whether the Arabic face has a glyph (spaces and signs next to Arabic letters use it
    // when it does).
    virtual bool ArabicFontHas(char32_t c) = 0;

    // The frame drawn so far as RGBA pixels; false when the backend keeps no pixels.
    virtual bool ReadPixels(Texture2D& out) = 0;
    // Shows the frame (a window backend swaps buffers); ends the frame.
    virtual void Present() = 0;

    virtual const RenderStats& stats() const = 0;

    // Helper: a rectangle's outline, `thickness` pixels wide, inside the rectangle.
    void DrawOutline(const PixelRect& r, Color color, float thickness = 1.0f) {
        FillRect({r.x, r.y, r.w, thickness}, color);
        FillRect({r.x, r.bottom() - thickness, r.w, thickness}, color);
        FillRect({r.x, r.y + thickness, thickness, r.h - 2 * thickness}, color);
        FillRect({r.right() - thickness, r.y + thickness, thickness, r.h - 2 * thickness}, color);
    }
};
