/*
 * Turns rendered frames into PNG files in three layers. CaptureScene builds an offscreen renderer
 * and draws the scenes, Capture reads a renderer's pixels back, and SavePng encodes them to disk.
 * The layers hand the same optional error string down, so the step that fails writes the reason
 * and the callers only return false.
 */
#include "engine/render/Screenshot.h"

#include <algorithm>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/Texture2D.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderer.h"

namespace Screenshot {

bool SavePng(const Texture2D& pixels, const std::filesystem::path& file, std::string* error) {
    if (!pixels.IsValid()) {
        if (error) *error = "no pixels to save";
        return false;
    }
    // The surface borrows the pixel buffer without copying it, so `pixels` must outlive it. Rows
    // are four bytes a pixel: a 1280-wide frame has a pitch of 5120.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.pixels.data()), pixels.width,
                                                        pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    std::filesystem::path tmp = file;
    tmp += ".part";
    const bool ok = IMG_SavePNG(s, tmp.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) {
        if (error) *error = "cannot write " + file.string() + ": " + IMG_GetError();
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        if (error) *error = "cannot write " + file.string() + ": " + ec.message();
        // This overwrites `ec`, so the message above has to be built first.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool Capture(Renderer& renderer, const std::filesystem::path& file, std::string* error) {
    Texture2D frame;
    if (!renderer.ReadPixels(frame)) {
        if (error) *error = std::string("the ") + std::string(renderer.backendName()) + " renderer keeps no pixels";
        return false;
    }
    return SavePng(frame, file, error);
}

bool CaptureScene(const std::filesystem::path& file, Vector2 size, const std::filesystem::path& fontsDir,
                  std::string* error) {
    // Clamped before the cast, so a size of 0 x 20000 becomes 16 x 16384.
    const int w = static_cast<int>(std::clamp(size.x, 16.0f, 16384.0f));
    const int h = static_cast<int>(std::clamp(size.y, 16.0f, 16384.0f));
    auto renderer = SdlRenderer::CreateOffscreen(w, h, FontFiles::Find(fontsDir), error);
    if (!renderer) return false;
    FrameRenderer frame(*renderer);
    // A steady caret: the same state gives the same picture.
    frame.canvases().SetCaretBlink(false);
    frame.DrawFrame();
    return Capture(*renderer, file, error);
}

}  // namespace Screenshot
