#pragma once
// A window that shows frames something else ticks: a runner that calls Engine::Tick itself
// (a scripted race) hooks Frame() into the engine's end of frame, and the window draws each
// frame, reads its events and holds the frames to real time.
//
//   auto watch = WatchWindow::Open(options, &error);          // null with one line
//   watch->frame().AddWorldPass(&world);
//   auto hook = engine.AddEndOfFrameHook([&] { watch->Frame(step); });
//
// Closing the window stops the drawing and the pacing; the runner goes on at full speed.
//
// Implemented: drawing, presenting, events to the input (the pointer held for free look),
// quit on close, pacing to `gameSeconds` of real time per frame (frames the renderer cannot
// keep up with are left undrawn, up to four in a row). Missing: pause, speed-up.

#include <chrono>
#include <memory>
#include <string>

#include "engine/render/SdlWindow.h"

class WatchWindow {
public:
    static std::unique_ptr<WatchWindow> Open(const WindowOptions& options, std::string* error);

    // Draws and shows the current state, then waits until `gameSeconds` more of real time
    // have passed since the last frame; when real time is already ahead, skips the drawing.
    // False once the window was closed.
    bool Frame(float gameSeconds);
    bool closed() const { return closed_; }

    FrameRenderer& frame() { return window_->frame(); }
    SdlWindow& window() { return *window_; }

private:
    std::unique_ptr<SdlWindow> window_;
    bool closed_ = false;
    bool paced_ = true;
    int skipped_ = 0;  // frames in a row left undrawn to keep up
    std::chrono::steady_clock::time_point due_{};
};
