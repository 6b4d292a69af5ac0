#pragma once
// A backend that keeps no pixels: headless runs draw through it at no cost, and layout
// tests read back what each frame asked for (`commands()`).
//
// Text is measured with a fixed advance (`advance` x pixel size per code point), so text
// layout is the same on every machine and needs no fonts.
//
// Implemented: every Renderer call, recorded with its clip. Missing: pixels (ReadPixels
// gives false).

#include <vector>

#include "engine/render/Renderer.h"

class NullRenderer final : public Renderer {
public:
    enum class Kind { Fill, Texture, Geometry, TextRun };
    struct Command {
        Kind kind;
        PixelRect rect;  // destination (geometry: bounds of its vertices)
        Color color;
        std::string text;  // text runs
        bool rightToLeft = false;
        TextShaping::Script script = TextShaping::Script::Latin;
        bool clipped = false;
        PixelRect clip;
    };

    explicit NullRenderer(Vector2 size = {1280, 720}) : size_(size) {}
    void SetOutputSize(Vector2 size) { size_ = size; }
    float advance = 0.5f;

    std::string_view backendName() const override { return "null"; }
    Vector2 outputSize() const override { return size_; }
    void BeginFrame(Color clear) override;
    void SetClip(const PixelRect* clip) override;
    void FillRect(const PixelRect& r, Color color) override;
    void DrawTexture(const std::shared_ptr<Texture2D>& texture, const PixelRect& source, const PixelRect& dest,
                     Color tint) override;
    void DrawGeometry(const std::shared_ptr<Texture2D>& texture, std::span<const RenderVertex> vertices,
                      std::span<const int> indices) override;
    void InvalidateTexture(const Texture2D&) override {}
    FontMetrics GetFontMetrics(const FontRequest& font, TextShaping::Script script) override;
    float MeasureRun(const FontRequest& font, const TextShaping::Run& run) override;
    void DrawRun(const FontRequest& font, const TextShaping::Run& run, Vector2 topLeft, Color color) override;
    bool ArabicFontHas(char32_t) override { return true; }
    bool ReadPixels(Texture2D&) override { return false; }
    void Present() override {}
    const RenderStats& stats() const override { return stats_; }

    const std::vector<Command>& commands() const { return commands_; }
    Color clearColor() const { return clear_; }

private:
    void Record(Command c);
    Vector2 size_;
    Color clear_;
    bool clipped_ = false;
    PixelRect clip_;
    std::vector<Command> commands_;
    RenderStats stats_;
};
