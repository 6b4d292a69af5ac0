#include "app/camelrace/GameWindow.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/DesktopPhotoPicker.h"
#include "engine/platform/Settings.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/SdlAudio.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlWindow.h"
#include "engine/render/WorldRenderer.h"
#include "game/shell/AdsManager.h"
#include "game/shell/ShellUi.h"
#include "game/shell/SoundManager.h"

namespace {
// Hands a page to the desktop's opener (xdg-open), as its own process with the address as
// its one argument and no shell between; only web addresses and the game's own pages (the
// file:// addresses ShellUi::PageUrl makes).
void OpenInBrowser(const std::string& url) {
    if (!ShellUi::IsWebAddress(url) && url.rfind("file://", 0) != 0) {
        spdlog::warn("not opening \"{}\": only http, https and file addresses open in the browser", url);
        return;
    }
    static std::vector<pid_t> running;
    for (auto it = running.begin(); it != running.end();)  // reap the openers that ended
        it = ::waitpid(*it, nullptr, WNOHANG) == 0 ? it + 1 : running.erase(it);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    std::string prog = "xdg-open", arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", &io, nullptr, argv, environ) == 0)
        running.push_back(pid);
    else
        spdlog::warn("cannot open {}: xdg-open is not installed (install xdg-utils)", url);
    posix_spawn_file_actions_destroy(&io);
}

bool ParseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}
}  // namespace

void AddWindowFlags(CLI::App& app, GameWindowOptions& o) {
    app.add_option("--video", o.videoDriver, "SDL video driver (e.g. x11, wayland; offscreen draws without a display)");
    app.add_flag("--software-render", o.software, "Draw with SDL's software renderer instead of the GPU");
    app.add_option_function<std::string>(
        "--window-size",
        [&o](const std::string& s) {
            if (!ParseSize(s, o.width, o.height))
                throw CLI::ValidationError("--window-size", "expects WxH, e.g. 1280x720");
        },
        "Window size in pixels, WxH (default 1280x720)");
    app.add_option("--frames", o.frames, "Stop after this many frames (default: run until quit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    app.add_flag("--no-audio", o.noAudio, "Play no sound or music (also the setting audio.enabled = false)");
}

WindowOptions MakeWindowOptions(const GameWindowOptions& o, const Settings& s) {
    WindowOptions w;
    w.width = o.width > 0 ? o.width : static_cast<int>(s.GetInt("window.width", 1280));
    w.height = o.height > 0 ? o.height : static_cast<int>(s.GetInt("window.height", 720));
    w.width = std::clamp(w.width, 16, 16384);
    w.height = std::clamp(w.height, 16, 16384);
    w.videoDriver = o.videoDriver;
    w.software = o.software || s.GetBool("render.software", false);
    w.vsync = s.GetBool("render.vsync", true);
    w.maxFps = static_cast<int>(s.GetInt("render.max_fps", 60));
    if (w.maxFps < 0 || w.maxFps > 1000) {
        spdlog::warn("render.max_fps must be 0 (no cap) to 1000, not {}; using 60", w.maxFps);
        w.maxFps = 60;
    }
    w.fontsDir = s.GetString("render.fonts_dir", "");
    w.hidden = o.videoDriver == "offscreen";
    return w;
}

// What the game hangs on a window while it runs.
struct GameWindowWiring::Parts {
    WorldRenderer world;
    NeedleRenderer needles;
    std::unique_ptr<SdlAudio> audio;
    Subscription quality, sound, back;
    DesktopPhotoPicker::Installation photoPicker;
};

GameWindowWiring::GameWindowWiring(Engine& engine, SdlWindow& window, bool withAudio)
    : window_(window), parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    // The race scenes draw their world under the canvases; menu scenes have no camera and
    // the passes draw nothing there.
    window.frame().AddWorldPass(&p.world);
    window.frame().AddWorldPass(&p.needles);
    // The player's graphics choice, applied each frame so the settings panel takes effect
    // at once: low drops the dust, the shadows and anti-aliased text.
    p.quality = engine.AddPoller([&p, &window] {
        const bool high = SoundManager::qualityLevel() > 0;
        p.world.highQuality = high;
        window.frame().canvases().worldViews().highQuality = high;
        window.renderer().SetAntialiasText(high);
    });
    // Sound follows the scenes' AudioSources at the end of each frame.
    if (withAudio) {
        p.audio = std::make_unique<SdlAudio>();
        p.sound = engine.AddEndOfFrameHook([&p] { p.audio->Sync(); });
    }
    // The device's back key (Escape, or the mouse's back button) that no field or dialog on
    // screen takes: the exit dialog, on any screen.
    p.back = window.input().onBack.Subscribe([] {
        if (AdsManager* ads = AdsManager::instance.Get()) ads->OnBackKey();
    });
    // With a window the player chooses photos in the desktop's file chooser (closed with it)
    // and web pages open in the desktop's browser.
    p.photoPicker = DesktopPhotoPicker::Install(engine);
    ShellUi::SetUrlOpener(OpenInBrowser);
    // Shared links go to the desktop's clipboard.
    LocalShareSheet::SetClipboard([](const std::string& text) {
        std::string why;
        if (SdlWindow::SetClipboardText(text, &why)) return true;
        spdlog::warn("the clipboard refused the link: {}", why);
        return false;
    });
}

GameWindowWiring::~GameWindowWiring() {
    LocalShareSheet::SetClipboard(nullptr);
    ShellUi::SetUrlOpener(nullptr);
    window_.frame().RemoveWorldPass(&parts_->needles);
    window_.frame().RemoveWorldPass(&parts_->world);
}

int RunGameWindow(Engine& engine, const GameWindowOptions& options) {
    std::string error;
    auto window = SdlWindow::Open(MakeWindowOptions(options, Settings::Global()), &error);
    if (!window) {
        std::cerr << error << '\n';
        return 1;
    }
    int code = 0;
    {
        GameWindowWiring wiring(engine, *window, !options.noAudio && Settings::Global().GetBool("audio.enabled", true));
        code = window->Run(engine, options.frames);
    }
    if (!options.screenshot.empty()) {
        if (!window->SaveScreenshot(options.screenshot, &error)) {
            std::cerr << "camelrace: " << error << '\n';
            return 1;
        }
        spdlog::info("screenshot written to {}", options.screenshot);
    }
    return code;
}
