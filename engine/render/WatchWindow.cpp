#include "engine/render/WatchWindow.h"

#include <thread>

#include <SDL.h>

std::unique_ptr<WatchWindow> WatchWindow::Open(const WindowOptions& options, std::string* error) {
    auto window = SdlWindow::Open(options, error);
    if (!window) return nullptr;
    std::unique_ptr<WatchWindow> w(new WatchWindow());
    w->window_ = std::move(window);
    // Without a screen to look at there is nothing to wait for.
    w->paced_ = options.videoDriver != "offscreen";
    return w;
}

bool WatchWindow::Frame(float gameSeconds) {
    if (closed_) return false;
    SdlInput& input = window_->input();
    input.SetScreenSize(window_->windowSize());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            closed_ = true;
            return false;
        }
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) input.SetScreenSize(window_->windowSize());
            continue;
        }
        input.HandleEvent(e);
    }
    input.Update();
    using Clock = std::chrono::steady_clock;
    if (paced_) {
        const auto now = Clock::now();
        const auto step =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(std::max(0.0f, gameSeconds)));
        // After a stall (a drag of the window) start afresh rather than rush to catch up.
        if (due_ == Clock::time_point{} || now - due_ > std::chrono::milliseconds(250)) due_ = now;
        due_ += step;
        // Behind real time (a renderer slower than the frame rate): leave this frame
        // undrawn, so the race keeps its real pace and the picture its smoothness as far
        // as the machine allows; at least every fifth frame is drawn.
        if (now > due_ && skipped_ < 4) {
            ++skipped_;
            return true;
        }
    }
    skipped_ = 0;
    window_->frame().DrawFrame();
    window_->renderer().Present();
    if (paced_ && due_ > Clock::now()) std::this_thread::sleep_until(due_);
    return true;
}
