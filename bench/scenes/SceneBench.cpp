// Milliseconds a frame of the game's own scenes costs to draw at 1280x720, next to the
// 16.7 ms a frame has at 60 frames a second:
//
//   bench_scenes --benchmark_filter=Menu   the start-up screen of the menu scene
//   bench_scenes --benchmark_filter=Race   a race in its first straight, six camels, cars,
//                                          dust and shadows (high graphics) or without (low)
//
// `budget` is the share of a 60 fps frame. The software cases run anywhere (SDL's
// offscreen driver); the accelerated ones only where a display with a GPU renderer is.

#include <benchmark/benchmark.h>
#include "app/camelrace/GameServices.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/camelrace/RunGame.h"
#include "app/camelrace/ScriptDriver.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/Render.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UI.h"
#include "game/race/Race.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "tools/gameserver/GameServer.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A headless game on the real assets, at one of the two scenes.
struct Game {
    std::filesystem::path dataDir;
    gameserver::EmbeddedServer server;
    std::unique_ptr<Engine> engine;

    Game() {
        dataDir = std::filesystem::temp_directory_path() / ("camelrace-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        PlayerPrefs::OpenInMemory();
        InstallGameServices();
        UserPrefs::InitDefaultValues();
        Random::InitState(7);
        engine = std::make_unique<Engine>(EngineSettings{});
        InstallGameServices();
        Localization::LoadTables(Resources::assetsRoot() / "locale");
        Localization::SetCurrentLanguage("ENGLISH");
    }
    ~Game() {
        if (engine) engine->Shutdown();
        engine.reset();
        server.Stop();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    bool Menu(std::string* error) {
        server = gameserver::StartEmbedded(dataDir / "server");
        Settings::Global().SetOverride("server.base_url", server.BaseUrl());
        SceneManager::LoadScene(0);
        ScriptParse p = ScriptDriver::Parse("until //StartupScene active within 30\nframes 2\n");
        ScriptOptions o;
        o.speed = 0;
        ScriptDriver driver(*engine, o);
        ScriptResult r = driver.Run(p.lines);
        if (r.exitCode != 0) *error = r.message;
        return r.exitCode == 0;
    }
    bool Race(std::string* error) {
        UserPrefs::SelectTrack(1, 1, false);
        SceneManager::LoadScene(UserPrefs::currentRaceInfo ? UserPrefs::currentRaceInfo->sceneNo : 1);
        engine->Tick(kStep);
        engine->Tick(kStep);
        CutSceneHandler::SkipAll();
        GameplayScript* gps = FindObjectOfType<GameplayScript>();
        if (!gps || !gps->tapToStartBtn) {
            *error = "the race scene did not build";
            return false;
        }
        gps->tapToStartBtn->Press();
        // Left alone the needles score themselves; then the race runs into its first straight.
        engine->RunFor(25.0f, kStep);
        return true;
    }
};

void Report(benchmark::State& state, double seconds) {
    const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget"] = ms / 16.667;
}

void DrawFrames(benchmark::State& state, SdlRenderer& r, bool world, bool high) {
    FrameRenderer frame(r);
    WorldRenderer worldPass;
    NeedleRenderer needles;
    worldPass.highQuality = high;
    r.SetAntialiasText(high);
    if (world) {
        frame.AddWorldPass(&worldPass);
        frame.AddWorldPass(&needles);
    }
    frame.DrawFrame();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame.DrawFrame();
        r.Present();
        // SDL batches draw calls; flushing makes the frame's cost land inside the timing.
        SDL_RenderFlush(r.sdlRenderer());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, total);
}

enum class Scene { Menu, Race };

void Software(benchmark::State& state, Scene scene, bool high) {
    Game game;
    std::string error;
    if (!(scene == Scene::Menu ? game.Menu(&error) : game.Race(&error))) return state.SkipWithError(error.c_str());
    auto r = SdlRenderer::CreateOffscreen(1280, 720, FontFiles::Find(), &error);
    if (!r) return state.SkipWithError(error.c_str());
    DrawFrames(state, *r, scene == Scene::Race, high);
}

void Accelerated(benchmark::State& state, Scene scene, bool high) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no display");
    {
        Game game;
        std::string error;
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        std::unique_ptr<SdlRenderer> r;
        if (w) r = SdlRenderer::CreateForWindow(w, {.software = false, .vsync = false}, FontFiles::Find(), &error);
        if (!r || r->backendName() == "sdl:software") {
            state.SkipWithError("no accelerated renderer here");
        } else if (!(scene == Scene::Menu ? game.Menu(&error) : game.Race(&error))) {
            state.SkipWithError(error.c_str());
        } else {
            state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " " + std::string(r->backendName()));
            DrawFrames(state, *r, scene == Scene::Race, high);
        }
        r.reset();
        if (w) SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_MenuFrame_Software(benchmark::State& s) { Software(s, Scene::Menu, true); }
void BM_RaceFrame_Software_High(benchmark::State& s) { Software(s, Scene::Race, true); }
void BM_RaceFrame_Software_Low(benchmark::State& s) { Software(s, Scene::Race, false); }
void BM_MenuFrame_Accelerated(benchmark::State& s) { Accelerated(s, Scene::Menu, true); }
void BM_RaceFrame_Accelerated_High(benchmark::State& s) { Accelerated(s, Scene::Race, true); }

}  // namespace

BENCHMARK(BM_MenuFrame_Software)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RaceFrame_Software_High)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RaceFrame_Software_Low)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuFrame_Accelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RaceFrame_Accelerated_High)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
