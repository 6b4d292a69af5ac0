/*
 * Draws one scene without a visible window and saves the last frame as a PNG. AddScreenshotCommand
 * presets the window options and binds flags to them; RunScreenshot registers components, asks for
 * the scene, runs the frames in a hidden window and saves once the scene is known to have loaded.
 */
#include "app/camelrace/ScreenshotCommand.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Settings.h"
#include "engine/render/SdlWindow.h"
#include "engine/ui/UI.h"

CLI::App* AddScreenshotCommand(CLI::App& app, ScreenshotOptions& o) {
    CLI::App* cmd = app.add_subcommand("screenshot", "Draw a scene headless and write the frame to a PNG file");
    cmd->add_option("file", o.file, "PNG file to write")->required();
    cmd->add_option("--scene", o.scene, "Scene name or build index (default: Menu)");
    // Set before the window flags are added, so that values given on the command line replace
    // these.
    o.window.videoDriver = "offscreen";
    o.window.frames = 2;
    AddWindowFlags(*cmd, o.window);
    return cmd;
}

int RunScreenshot(const ScreenshotOptions& o, const std::function<void()>& registerComponents) {
    Engine engine;
    RegisterUiComponents();
    if (registerComponents) registerComponents();
    bool loaded = false;
    // Subscribed before the load is requested, so that a load finishing at once is noticed too.
    Subscription onLoad = SceneManager::sceneLoaded.Subscribe([&](Scene, LoadSceneMode) { loaded = true; });
    const bool byIndex = !o.scene.empty() &&
                         std::all_of(o.scene.begin(), o.scene.end(), [](unsigned char c) { return std::isdigit(c); });
    // One to three digits are a build index, which keeps std::stoi in range: "12" loads index 12,
    // "2024" is looked up as a name.
    if (byIndex && o.scene.size() < 4)
        SceneManager::LoadScene(std::stoi(o.scene));
    else
        SceneManager::LoadScene(o.scene);
    std::string error;
    WindowOptions w = MakeWindowOptions(o.window, Settings::Global());
    w.hidden = true;
    auto window = SdlWindow::Open(w, &error);
    if (!window) {
        std::cerr << error << '\n';
        return 1;
    }
    // A fixed step, so the same scene gives the same picture.
    for (long i = 0; i < std::max(1L, o.window.frames); ++i) window->RunFrame(engine, 1.0f / 60.0f);
    if (!loaded) {
        std::cerr << "camelrace screenshot: scene \"" << o.scene << "\" did not load (see the log)\n";
        return 1;
    }
    if (!window->SaveScreenshot(o.file, &error)) {
        std::cerr << "camelrace screenshot: " << error << '\n';
        return 1;
    }
    std::cout << o.file << '\n';
    engine.Shutdown();
    return 0;
}
