#pragma once
// The desktop window and its main loop: SDL events -> input -> Engine::Tick -> draw ->
// present, with the real frame time, clamped.
//
//   std::string error;
//   auto window = SdlWindow::Open({.title = "Camel Race"}, &error);
//   if (!window) { std::cerr << error << '\n'; return 1; }   // one line, says what to do
//   return window->Run(engine);                              // until Application::Quit
//
// With `videoDriver = "offscreen"` no display is needed (SDL's offscreen driver and the
// software renderer): screenshots and tests use that.
//
// Implemented: window (resizable, high-DPI aware), accelerated or software renderer, vsync,
// and a frame cap (`maxFps`) whenever vsync is off or turns out not to wait (frames come
// much faster than the display refreshes: a virtual display, some drivers); quit on close;
// while minimised or hidden the game is paused, nothing is drawn and the loop sleeps
// between a few frames a second; screenshots of the current frame.
// Missing: full-screen toggle, frame interpolation, several windows.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/FrameRenderer.h"
#include "engine/render/SdlInput.h"
#include "engine/render/SdlRenderer.h"

class Engine;

struct WindowOptions {
    std::string title = "Camel Race";
    int width = 1280;
    int height = 720;
    std::string videoDriver;  // empty: SDL's choice (x11, wayland); "offscreen" for none
    bool software = false;    // the software renderer (always with the offscreen driver)
    bool vsync = true;
    int maxFps = 60;  // the cap when vsync does not pace the frames; 0: none
    bool hidden = false;
    float maxDeltaTime = 0.1f;       // a longer frame (a drag of the window) counts as this
    std::filesystem::path fontsDir;  // empty: the system's Noto fonts
};

class SdlWindow {
public:
    // Null with a one-line `error` (naming xvfb-run and the headless mode when there is no
    // display).
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string* error);
    // False with Open's one-line `error` when plainly no window can be opened (no display
    // and no offscreen driver asked for), so a program can say so before it starts anything.
    static bool CanOpen(const std::string& videoDriver, std::string* error);
    // Puts text on the desktop's clipboard (while a window is open); false with `error`.
    static bool SetClipboardText(const std::string& text, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // One frame with `dt` seconds.
    void RunFrame(Engine& engine, float dt);
    // Frames until Application::Quit (or the window closes) or `maxFrames` (0: no limit);
    // returns Application::exitCode().
    int Run(Engine& engine, long maxFrames = 0);
    // Draws and shows the current state, taking no input (events are drained, not
    // handled): for runs that a script drives rather than a player.
    void Show();
    // Draws the current state and writes it to `file` as PNG.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

    // Whether the loop holds frames to maxFps (vsync off, or found not to wait).
    bool capped() const { return !vsyncPaces_; }
    // Minimised or hidden: nothing is drawn.
    bool asleep() const { return asleep_; }

    SdlRenderer& renderer() { return *renderer_; }
    FrameRenderer& frame() { return *frame_; }
    SdlInput& input() { return input_; }
    Vector2 windowSize() const;

private:
    SdlWindow() = default;
    void PumpEvents(Engine& engine);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<FrameRenderer> frame_;
    SdlInput input_;
    bool videoStarted_ = false;
    bool vsyncPaces_ = false;
    bool asleep_ = false;
    int fastFrames_ = 0;  // frames in a row far shorter than a refresh
};

// The line shown when no window can be opened.
std::string NoDisplayMessage(const std::string& reason);
