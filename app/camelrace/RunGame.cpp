#include "app/camelrace/RunGame.h"
#include "engine/platform/Paths.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include <spdlog/spdlog.h>

#include "app/camelrace/EmbeddedRooms.h"
#include "app/camelrace/GameServices.h"
#include "app/camelrace/GameWindow.h"
#include "engine/core/Core.h"
#include "engine/platform/HttpCache.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "engine/realtime/SdlVoice.h"
#include "engine/render/SdlWindow.h"
#include "engine/ui/UI.h"
#include "game/farm/Farm.h"
#include "game/multiplayer/Multiplayer.h"
#include "game/race/RaceAssets.h"
#include "game/race/RaceHooks.h"
#include "game/records/UserPrefs.h"
#include "game/shell/Shell.h"
#include "tools/gameserver/GameServer.h"

namespace {

std::atomic<bool> gStopSignal{false};
extern "C" void OnStopSignal(int) { gStopSignal = true; }

// The splash; it hands over to the manager scene, which loads the menu.
constexpr int kFirstScene = 0;
constexpr float kFrameStep = 1.0f / 60.0f;

}  // namespace

int RunGame(const AppOptions& options) {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // Without a display say so before anything is started or written.
    if (!options.headless) {
        std::string error;
        if (!SdlWindow::CanOpen(options.window.videoDriver, &error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    if (!options.lang.empty()) PlayerPrefs::SetInt(UserPrefs::Keys::Language, options.lang == "en" ? 1 : 0);

    // The server address, in order: the flag, the settings file, else our own server.
    Settings& settings = Settings::Global();
    std::string baseUrl = options.serverUrl;
    if (baseUrl.empty()) baseUrl = settings.GetString("server.base_url", "");
    gameserver::EmbeddedServer embedded;
    if (baseUrl.empty()) {
        embedded = gameserver::StartEmbedded();
        if (!embedded.Running()) {
            spdlog::error(
                "camelrace: could not start the embedded game server; set server.base_url or pass --server URL");
            return 1;
        }
        baseUrl = embedded.BaseUrl();
        spdlog::info("camelrace: embedded game server at {}", baseUrl);
    }
    settings.AddOverride("server.base_url=" + baseUrl);

    // The room server: the setting, else one in process beside the embedded game server,
    // started when the player first goes online. A configured game server without a room
    // server address leaves online races unavailable.
    OfferEmbeddedRoomServer(embedded.Running() ? baseUrl : std::string());

    // Downloaded pictures are kept between starts and asked for again only if changed.
    HttpCache::SetShared(std::make_shared<HttpCache>(HttpCache::DefaultDir()));

    Engine engine;
    // Ctrl+C and SIGTERM end the game as its own quit does: after the frame, with
    // OnApplicationQuit and the preferences saved.
    Subscription stop = engine.AddPoller([] {
        if (gStopSignal && !Application::isQuitRequested()) {
            spdlog::info("camelrace: asked to stop; quitting");
            Application::Quit(0);
        }
    });
    Subscription timer;
    if (options.seconds > 0)
        timer = engine.AddPoller([&options] {
            if (Time::unscaledTimeAsDouble >= options.seconds) Application::Quit();
        });
    InstallGameServices();
    InstallDeviceServices(Paths::AppDataDir(), Paths::AppStateDir());
    if (!CheckGameServices()) return 1;
    SceneManager::LoadScene(kFirstScene);

    if (!options.headless) {
        // The share sheet of a desktop: the invitation goes to the clipboard (the dialog
        // shows it too).
        MultiplayerHooks::share = [](const std::string&, const std::string& text) {
            std::string error;
            if (!SdlWindow::SetClipboardText(text, &error)) spdlog::warn("camelrace: nothing copied: {}", error);
        };
        // Voice in online races: hold V to talk; the others are heard while in a room.
        std::unique_ptr<realtime::SdlVoice> voice;
        Subscription voicePoll;
        if (!options.window.noAudio && settings.GetBool("audio.enabled", true)) {
            voice = std::make_unique<realtime::SdlVoice>(realtime::Network());
            voicePoll = engine.AddPoller([&voice, opened = false]() mutable {
                const realtime::RoomClient& net = realtime::Network();
                if (!net.InRoom() || net.OfflineMode()) {
                    if (voice->Talking()) voice->SetTalking(false);
                    return;
                }
                if (!opened) {
                    opened = true;
                    voice->Open();
                }
                voice->SetTalking(realtime::SdlVoice::KeyHeld('v'));
                voice->Service();
            });
        }
        const int code = RunGameWindow(engine, options.window);
        voicePoll.Reset();
        voice.reset();
        MultiplayerHooks::share = nullptr;
        engine.Shutdown();
        StopEmbeddedRoomServer();
        return code;
    }

    // Headless: paced to real time so that servers and timers behave as they do on screen.
    auto next = std::chrono::steady_clock::now();
    while (!Application::isQuitRequested()) {
        engine.Tick(kFrameStep);
        next += std::chrono::microseconds(static_cast<long>(kFrameStep * 1e6));
        std::this_thread::sleep_until(next);
    }
    engine.Shutdown();
    StopEmbeddedRoomServer();
    spdlog::info("camelrace: quit after {} frames", Time::frameCount);
    return Application::exitCode();
}
