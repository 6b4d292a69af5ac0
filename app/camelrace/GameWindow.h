#pragma once
// The game in a desktop window: the main loop around the engine, and the flags that choose
// how it draws.
//
//   GameWindowOptions window;                   // filled by AddWindowFlags
//   ... start-up loads the first scene into `engine` ...
//   return RunGameWindow(engine, window);       // until the player quits
//
// Without a display it prints one line pointing to `xvfb-run` and to the headless mode and
// returns 1; it never crashes.

#include <memory>
#include <string>

namespace CLI {
class App;
}
class Engine;
class Settings;
class SdlWindow;
struct WindowOptions;

struct GameWindowOptions {
    std::string videoDriver;  // --video: empty for SDL's choice, "offscreen" for none
    bool software = false;    // --software-render
    int width = 0;            // --window-size WxH; 0: the setting or 1280x720
    int height = 0;
    long frames = 0;         // --frames: stop after this many (0: run until quit)
    std::string screenshot;  // --screenshot FILE: written after the last frame
    bool noAudio = false;    // --no-audio (or the setting audio.enabled = false)
};

// Adds --video, --software-render, --window-size, --frames, --screenshot and --no-audio to
// `app`.
void AddWindowFlags(CLI::App& app, GameWindowOptions& options);
// The window options from the flags over the settings (window.width, window.height,
// render.software, render.vsync, render.fonts_dir).
WindowOptions MakeWindowOptions(const GameWindowOptions& options, const Settings& settings);
// Opens the window and runs `engine` until quit; returns the exit code.
int RunGameWindow(Engine& engine, const GameWindowOptions& options);

// What the game adds to a window while it runs: the world and dial passes under the canvases,
// the graphics choice each frame, sound (with `audio`), the back key raising the exit dialog,
// the desktop's file chooser and browser. RunGameWindow makes one; a test driving a window of
// its own makes one to play the game as the window does.
class GameWindowWiring {
public:
    GameWindowWiring(Engine& engine, SdlWindow& window, bool audio);
    ~GameWindowWiring();
    GameWindowWiring(const GameWindowWiring&) = delete;
    GameWindowWiring& operator=(const GameWindowWiring&) = delete;

private:
    struct Parts;
    SdlWindow& window_;
    std::unique_ptr<Parts> parts_;
};
