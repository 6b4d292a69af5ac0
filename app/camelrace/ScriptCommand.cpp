/*
 * Plays a script against the headless game and returns its exit status. RunScript first reads and
 * parses the script, then prepares the data folder, preferences, picture cache and server address,
 * and last builds the engine, an optional window and the ScriptDriver that runs the lines. The
 * order matters: the address and the log hub are in place before the parts that use them, and the
 * ending closes the clients before the servers and the folder below them. AddScriptCommand and
 * RunScript share the parsed flags through one static struct.
 */
#include "app/camelrace/ScriptCommand.h"
#include "app/camelrace/GameServices.h"

#include <unistd.h>
#include <cstdlib>
#include <iostream>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "app/camelrace/CliChecks.h"
#include "app/camelrace/EmbeddedRooms.h"
#include "app/camelrace/RunGame.h"
#include "app/camelrace/ScriptDriver.h"
#include "engine/core/AssetLoader.h"
#include "engine/core/Core.h"
#include "engine/platform/HttpCache.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/SdlWindow.h"
#include "engine/render/WorldRenderer.h"
#include "game/records/UserPrefs.h"
#include "game/shell/Shell.h"
#include "tools/gameserver/GameServer.h"

namespace {
struct ScriptFlags {
    std::string file;
    std::string server;
    std::string dataDir;
    std::uint64_t seed = 1;
    std::string lang;
    double speed = 1.0;
    std::string video;
};
// A function-local static lives until the program ends, so the references CLI11 holds stay valid
// from AddScriptCommand through the parse to RunScript.
ScriptFlags& Flags() {
    static ScriptFlags f;
    return f;
}
}  // namespace

CLI::App* AddScriptCommand(CLI::App& app) {
    ScriptFlags& f = Flags();
    CLI::App* cmd =
        app.add_subcommand("script", "Run the headless game under a script of commands (end-to-end checks)");
    cmd->add_option("FILE", f.file, "The script")->required();
    cmd->footer(ScriptDriver::Usage());
    cmd->add_option("--server", f.server, "Game server base address (default: an embedded server)");
    cmd->add_option("--data-dir", f.dataDir,
                    "Folder of the embedded server's data, the preferences and the picture cache (default: a new "
                    "temporary folder)");
    cmd->add_option("--seed", f.seed, "Seed of the game's random numbers, 0 or more")->check(WholeNumberFromZero());
    cmd->add_option("--lang", f.lang, "Language at start: en or ar")->check(CLI::IsMember({"en", "ar"}));
    cmd->add_option("--speed", f.speed,
                    "Frames run at most this many times faster than real time (default 1; 0: no limit)")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--video", f.video,
                    "Draw every frame into a window with this SDL video driver (offscreen: none shown); "
                    "`screenshot` then takes the window's frame");
    return cmd;
}

int RunScript(const CLI::App& /*cmd*/, const AppOptions& options) {
    ScriptFlags& f = Flags();
    // CAMELRACE_LOG=debug shows every request and frame step while a script is written.
    if (const char* level = std::getenv("CAMELRACE_LOG")) spdlog::set_level(spdlog::level::from_str(level));
    // The script is read and parsed before a folder or server is created, so a missing or
    // malformed script leaves nothing behind.
    std::string text, error;
    if (!AssetLoader::ReadTextFile(f.file, text, error)) {
        std::cerr << "camelrace script: " << error << "\n";
        return 2;
    }
    ScriptParse parsed = ScriptDriver::Parse(text);
    if (!parsed.ok()) {
        std::cerr << f.file << ": " << parsed.error << "\n";
        return 2;
    }

    std::filesystem::path dataDir = f.dataDir;
    bool temporary = false;
    if (dataDir.empty()) {
        // mkdtemp replaces the six X in place, so it needs this writable string, which then holds
        // the real folder name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "camelrace-script-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::cerr << "camelrace script: cannot make a temporary folder\n";
            return 2;
        }
        dataDir = tmpl;
        // Marks the folder for removal at the end; one named with --data-dir is kept.
        temporary = true;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (options.prefsFile.empty()) PlayerPrefs::Open(dataDir / "prefs.json", {UserPrefs::Keys::AuthToken});
    // Pictures are kept between runs on the same data folder, as the game keeps them.
    HttpCache::SetShared(std::make_shared<HttpCache>(dataDir / "cache" / "pictures"));
    if (!f.lang.empty()) PlayerPrefs::SetInt(UserPrefs::Keys::Language, f.lang == "en" ? 1 : 0);

    Settings& settings = Settings::Global();
    // The subcommand's own --server wins over the general option; with both empty, an embedded
    // server is started below.
    std::string baseUrl = f.server.empty() ? options.serverUrl : f.server;
    ScriptDriver::InstallLogHub();  // before the embedded server's threads start logging
    gameserver::EmbeddedServer embedded;
    if (baseUrl.empty()) {
        try {
            embedded = gameserver::StartEmbedded(dataDir / "server");
        } catch (const std::exception& e) {
            std::cerr << "camelrace script: the embedded game server did not start: " << e.what() << "\n";
            return 2;
        }
        baseUrl = embedded.BaseUrl();
    }
    settings.SetOverride("server.base_url", baseUrl);
    // The empty string tells the room server code that the game server is not an embedded one.
    OfferEmbeddedRoomServer(embedded.Running() ? baseUrl : std::string());

    int code = 0;
    {
        // The engine lives in this inner block, so it is destroyed before the room client
        // disconnects and the servers stop.
        Engine engine;
        InstallGameServices();
        InstallDeviceServices(dataDir, dataDir / "state");
        if (!CheckGameServices()) return 1;
        // Seeded before the first scene loads, so its random draws start from the given seed too.
        Random::InitState(f.seed);
        ScriptOptions so;
        // The embedded server was given the `server` folder below dataDir; mail-code looks for its
        // mail there.
        so.mailDir = dataDir / "server" / "mail";
        so.speed = f.speed;
        // With --video the script's frames are drawn as they run, as a player would see them.
        std::unique_ptr<SdlWindow> window;
        WorldRenderer world;
        NeedleRenderer needles;
        // Declared after the window its hook refers to, so on leaving the block it is destroyed
        // before the window.
        Subscription drawing;
        if (!f.video.empty()) {
            WindowOptions wo;
            wo.title = "Camel Race - " + f.file;
            wo.videoDriver = f.video;
            wo.hidden = f.video == "offscreen";
            // Without vsync the pace comes from the driver's speed setting and not from the
            // display's refresh rate.
            wo.vsync = false;
            window = SdlWindow::Open(wo, &error);
            if (!window) {
                std::cerr << "camelrace script: " << error << "\n";
                // Sets the status instead of returning, so that the engine shutdown and the
                // cleanup below still run.
                code = 2;
            }
        }
        if (window) {
            window->frame().AddWorldPass(&world);
            window->frame().AddWorldPass(&needles);
            window->frame().canvases().SetCaretBlink(false);
            drawing = engine.AddEndOfFrameHook([&window] { window->Show(); });
            // With a window open, the `screenshot` command saves that window's frame and the
            // driver does not draw one of its own for it.
            so.screenshot = [&window](const std::filesystem::path& file, std::string* why) {
                return window->SaveScreenshot(file, why);
            };
        }
        if (code == 0) {
            SceneManager::LoadScene(0);
            ScriptDriver driver(engine, so);
            ScriptResult r = driver.Run(parsed.lines);
            if (r.exitCode != 0)
                std::cerr << f.file << ": " << r.message << "\n";
            else
                std::cout << f.file << ": passed (" << parsed.lines.size() << " commands)" << std::endl;
            code = r.exitCode;
        }
        engine.Shutdown();
    }
    // The room client's connection ends with the script, before the servers it talks to.
    realtime::Network().Disconnect();
    StopEmbeddedRoomServer();
    PlayerPrefs::Close();
    HttpCache::SetShared(nullptr);
    embedded.Stop();
    // Removed last, once the preferences, picture cache and server that use the folder have been
    // closed.
    if (temporary) std::filesystem::remove_all(dataDir, ec);
    return code;
}
