/*
 * Opens an SDL window with its renderer, frame drawer and input, then drives the engine through
 * them. Open builds the parts in dependency order and the destructor takes them down in reverse.
 * In the main loop, Run times each frame and calls RunFrame, which drains SDL events, ticks the
 * engine, then draws and presents. The event pump sets asleep_, which RunFrame reads to skip
 * drawing and Run reads to choose how to wait. Show and SaveScreenshot draw without ticking.
 */
#include "engine/render/SdlWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Screenshot.h"

namespace {
// How long a hidden window's loop sleeps between frames.
constexpr int kAsleepWaitMs = 100;
// Frames in a row shorter than half a refresh before vsync counts as not waiting.
constexpr int kFastFramesToCap = 30;
}  // namespace

std::string NoDisplayMessage(const std::string& reason) {
    return "camelrace: no display to open a window on (" + reason +
           "); run it under `xvfb-run -a camelrace`, or headless with `camelrace script ...` "
           "(`--video offscreen` draws without a display)";
}

// A cheap test that needs no SDL. A named driver passes here unchecked, as does a DISPLAY that is
// set but dead; Open meets those failures when SDL starts its video.
bool SdlWindow::CanOpen(const std::string& videoDriver, std::string* error) {
    if (videoDriver.empty() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (error) *error = NoDisplayMessage("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return false;
    }
    return true;
}

// An early return destroys the half-built window, and the destructor releases only what was
// reached.
std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string* error) {
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->options_ = options;
    const bool offscreen = options.videoDriver == "offscreen";
    // SDL picks its video driver during initialisation, so this hint has to be set before
    // SDL_InitSubSystem.
    if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
    // The input reads touches as finger events and the mouse as mouse events: neither is
    // made from the other, so nothing is pressed twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (!CanOpen(options.videoDriver, error)) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = NoDisplayMessage(SDL_GetError());
        return nullptr;
    }
    // Set only after success, so the destructor never quits a subsystem this window did not start.
    w->videoStarted_ = true;
    if (!offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        spdlog::warn("render: game controllers are unavailable: {}", SDL_GetError());

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, options.width), std::max(1, options.height), flags);
    if (!w->window_) {
        if (error) *error = NoDisplayMessage(SDL_GetError());
        return nullptr;
    }
    std::string missing;
    const FontFiles fonts = FontFiles::Find(options.fontsDir, &missing);
    if (!missing.empty())
        spdlog::error("render: fonts not found: {}(install fonts-noto-core or set render.fonts_dir)", missing);
    SdlRendererOptions ro;
    ro.software = options.software || offscreen;
    ro.vsync = options.vsync;
    w->renderer_ = SdlRenderer::CreateForWindow(w->window_, ro, fonts, error);
    if (!w->renderer_) return nullptr;
    w->frame_ = std::make_unique<FrameRenderer>(*w->renderer_);
    // The backend name is tested too, in case the renderer obtained is a software one although
    // none was requested.
    w->vsyncPaces_ = options.vsync && !ro.software && w->renderer_->backendName().find("software") == std::string::npos;
    w->input_.SetScreenSize(w->windowSize());
    spdlog::info("render: {}x{} window, {} renderer", options.width, options.height, w->renderer_->backendName());
    return w;
}

// The frame drawer was built on a reference to the renderer, and the renderer draws into the
// window, so they go in that order, with SDL's video last.
SdlWindow::~SdlWindow() {
    frame_.reset();
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// The size is in window coordinates, which can differ from output pixels on a high-DPI display.
Vector2 SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlWindow::PumpEvents(Engine& engine) {
    input_.SetScreenSize(windowSize());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            // The rest of the queue and the current frame still run; Run sees the request at its
            // next loop test.
            Application::Quit(0);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // Hiding can arrive as more than one event, so the flag lets only the first
                    // pause the engine; resuming below is guarded likewise.
                    if (!asleep_) engine.SetApplicationPaused(true);
                    asleep_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                    if (asleep_) engine.SetApplicationPaused(false);
                    asleep_ = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    input_.SetScreenSize(windowSize());
                    break;
                default:
                    break;
            }
            continue;
        }
        input_.HandleEvent(e);
    }
    input_.Update();
}

// Events come first so the tick sees this frame's input. A sleeping window still ticks.
void SdlWindow::RunFrame(Engine& engine, float dt) {
    PumpEvents(engine);
    engine.Tick(dt);
    if (asleep_) return;  // nobody can see it
    frame_->DrawFrame();
    renderer_->Present();
}

int SdlWindow::Run(Engine& engine, long maxFrames) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float dt = 1.0f / 60.0f;
    // The least time a capped frame takes: 60 a second gives 16666 microseconds, and zero turns
    // the cap off.
    const auto budget =
        options_.maxFps > 0 ? std::chrono::microseconds(1000000 / options_.maxFps) : std::chrono::microseconds(0);
    // A frame far shorter than the display's refresh means vsync did not wait.
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    // Half a refresh: at 60 Hz, 500000 / 60 = 8333 microseconds.
    const auto tooFast = std::chrono::microseconds(500000 / refresh);
    for (long n = 0; !Application::isQuitRequested() && (maxFrames <= 0 || n < maxFrames); ++n) {
        const auto start = Clock::now();
        RunFrame(engine, dt);
        // The null event pointer leaves the waking event queued, so the next PumpEvents handles
        // it.
        if (asleep_) {
            // A few frames a second keep the game's timers and connections going; any event
            // (the window coming back) wakes the loop at once.
            SDL_WaitEventTimeout(nullptr, kAsleepWaitMs);
        } else {
            const auto spent = Clock::now() - start;
            if (vsyncPaces_) {
                // One frame of normal length restarts the count, so a short burst does not switch
                // to the cap. Once switched, the loop never returns to vsync pacing.
                fastFrames_ = spent < tooFast ? fastFrames_ + 1 : 0;
                if (fastFrames_ >= kFastFramesToCap) {
                    vsyncPaces_ = false;
                    spdlog::info("render: vsync does not hold the frames back here; capping at {} a second",
                                 options_.maxFps);
                }
            }
            // Sleeping until a point counted from the frame's start includes the work done: 5 ms
            // of a 16.7 ms budget leaves about 11.7 ms.
            if (!vsyncPaces_ && budget.count() > 0 && spent < budget) std::this_thread::sleep_until(start + budget);
        }
        const auto now = Clock::now();
        // Measured after the wait, so dt covers the whole loop. With a limit of 0.1, a 0.5 s stall
        // advances the game by 0.1 s and the rest is dropped.
        dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, options_.maxDeltaTime);
        last = now;
    }
    return Application::exitCode();
}

void SdlWindow::Show() {
    // Pumping first moves pending system events into SDL's queue, so the flush discards them too,
    // close requests included.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    frame_->DrawFrame();
    renderer_->Present();
}

bool SdlWindow::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    frame_->DrawFrame();
    // Read before Present, because the back buffer's contents are not dependable once presented.
    const bool ok = Screenshot::Capture(*renderer_, file, error);
    renderer_->Present();
    return ok;
}

bool SdlWindow::SetClipboardText(const std::string& text, std::string* error) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}
