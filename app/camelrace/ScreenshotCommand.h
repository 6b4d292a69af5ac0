#pragma once
// `camelrace screenshot FILE`: loads a scene, runs a few frames headless and writes what
// the window would show to a PNG, with SDL's offscreen video driver and the software
// renderer (no display needed).
//
//   camelrace screenshot menu.png --scene Menu --frames 30 --window-size 1280x720

#include <functional>
#include <string>

#include "app/camelrace/GameWindow.h"

namespace CLI {
class App;
}

struct ScreenshotOptions {
    std::string file;
    std::string scene = "Menu";  // scene name, or a build index
    GameWindowOptions window;    // --video defaults to offscreen here; --frames to 2
};

// Adds the subcommand to `app`; `options` must outlive the parse.
CLI::App* AddScreenshotCommand(CLI::App& app, ScreenshotOptions& options);
// Runs it: `registerComponents` registers the game's component types before the scene
// loads (the UI's are registered here). Returns 0, or 1 with one line on stderr.
int RunScreenshot(const ScreenshotOptions& options, const std::function<void()>& registerComponents = {});
