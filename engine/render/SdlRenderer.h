#pragma once
// The SDL2 backend: SDL's 2D renderer for shapes and pictures, SDL2_ttf (with HarfBuzz)
// for text, one shaped run at a time.
//
//   FontFiles fonts = FontFiles::Find(settingsDir, &error);          // Noto Sans + Naskh
//   auto r = SdlRenderer::CreateOffscreen(1280, 720, fonts, &error);  // tests, screenshots
//   auto w = SdlRenderer::CreateForWindow(window, {.software = false}, fonts, &error);
//
// Text runs are rasterised once in white and tinted when drawn, and kept in a cache keyed
// by face, size, direction, script and text, so a frame that shows the same labels as the
// last one rasterises nothing; entries unused for a few seconds of frames are dropped.
// Pictures are uploaded once per Texture2D while it lives. A large picture drawn scaled or
// tinted the same way two frames running (a backdrop) is kept at its drawn size with the
// tint applied, and a translucent fill of the same rectangle drawn straight after it (a
// screen's tint) is baked into that copy too, so the software renderer copies it instead
// of scaling, tinting and blending each pixel every frame. Opaque pictures are drawn
// without blending, which the software renderer does row by row. On the software renderer
// triangles of one colour or one tinted picture each, and translucent rectangles, are filled
// straight into its picture span by span (SpanRaster.h), with the pixels SDL would give
// them; SDL draws the rest (colours varying across a triangle, other renderers).
//
// Missing fonts are not fatal: the text is skipped and one error line says which file to
// install or which setting to change.
//
// Implemented: every Renderer call, window and in-memory (software) targets, output size
// following the window, text and picture caches (scaled and tinted copies included),
// anti-aliased or plain text.
// Missing: render targets, colour emoji, font fallback beyond the two default faces.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;

// The font files the default faces come from.
struct FontFiles {
    std::filesystem::path latinRegular, latinBold, latinItalic, latinBoldItalic;
    std::filesystem::path arabicRegular, arabicBold;

    bool complete() const { return !latinRegular.empty() && !arabicRegular.empty(); }
    // Looks in `overrideDir` (when not empty) and then in the usual system folders for the
    // Noto faces (fonts-noto-core). Missing faces stay empty and are named in `missing`.
    static FontFiles Find(const std::filesystem::path& overrideDir = {}, std::string* missing = nullptr);
};

struct SdlRendererOptions {
    bool software = false;      // windows only: SDL's software renderer instead of the GPU
    bool vsync = true;          // windows only
    bool antialiasText = true;  // blended (anti-aliased) or solid text
    // Frames an unused text run or picture stays in its cache.
    int cacheFrames = 180;
};

class SdlRenderer final : public Renderer {
public:
    // Draws into `window` (SDL video must be initialised). Null with `error` on failure.
    static std::unique_ptr<SdlRenderer> CreateForWindow(SDL_Window* window, const SdlRendererOptions& options,
                                                        const FontFiles& fonts, std::string* error);
    // Draws into memory with the software renderer: needs no video driver at all.
    static std::unique_ptr<SdlRenderer> CreateOffscreen(int width, int height, const FontFiles& fonts,
                                                        std::string* error, const SdlRendererOptions& options = {});
    ~SdlRenderer() override;

    std::string_view backendName() const override;
    Vector2 outputSize() const override;
    void BeginFrame(Color clear) override;
    void SetClip(const PixelRect* clip) override;
    void FillRect(const PixelRect& r, Color color) override;
    void DrawTexture(const std::shared_ptr<Texture2D>& texture, const PixelRect& source, const PixelRect& dest,
                     Color tint) override;
    void DrawGeometry(const std::shared_ptr<Texture2D>& texture, std::span<const RenderVertex> vertices,
                      std::span<const int> indices) override;
    void InvalidateTexture(const Texture2D& texture) override;
    FontMetrics GetFontMetrics(const FontRequest& font, TextShaping::Script script) override;
    float MeasureRun(const FontRequest& font, const TextShaping::Run& run) override;
    void DrawRun(const FontRequest& font, const TextShaping::Run& run, Vector2 topLeft, Color color) override;
    bool ArabicFontHas(char32_t c) override;
    bool ReadPixels(Texture2D& out) override;
    void Present() override;
    const RenderStats& stats() const override;

    void SetAntialiasText(bool on);
    // Drops every cached text run (benchmarks measure the cold cost with it).
    void ClearTextCache();
    std::size_t textCacheSize() const;
    // Whether SDL2_ttf shapes with HarfBuzz here (right-to-left and Arabic joining need it).
    bool shapingAvailable() const;
    SDL_Renderer* sdlRenderer() const;

private:
    struct Impl;
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
