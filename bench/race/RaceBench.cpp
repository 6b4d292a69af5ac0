// The cost of the race headless: one frame of a full offline race scene (the player, five
// computer camels, seven cars, the clock and the finish line), and a whole 8 km race at
// the fixed step.
//
//   race_bench --benchmark_counters_tabular=true
//
// Read "Time" of RaceFrame as microseconds per frame, and "sim_per_real" of WholeRace8km
// as seconds of game time simulated per second of real time.

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>

#include "app/camelrace/GameServices.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/race/Race.h"
#include "game/records/UserPrefs.h"

namespace {

constexpr float kStep = 0.02f;

void SetUpPlayer() {
    AttributesBO camel;
    camel.Id = 1;
    camel.SubId = 1;
    camel.Speed = 15.0f;
    UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    UserPrefs::PlayerProfile->ChangeInSpeed = 15.0f;
    UserPrefs::PlayerProfile->currentHiredCamel.CamelId = 1;
    UserPrefs::PlayerProfile->currentHiredCamel.CamelSubId = 1;
    UserPrefs::Store.clear();
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {camel}});
}

// An 8 km race at Al Marmoom, a few seconds after the gates opened.
struct RunningRace {
    std::unique_ptr<Engine> engine;
    GameplayScript* gps = nullptr;

    void Start() {
        engine.reset();
        SetUpPlayer();
        UserPrefs::SelectTrack(5, 1, false);
        Random::InitState(1);
        EngineSettings s;
        s.fixedDeltaTime = kStep;
        engine = std::make_unique<Engine>(s);
        // Every component the game has, skins included: the scene is the game's own.
        InstallGameServices();
        SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
        engine->Tick(kStep);
        engine->Tick(kStep);
        CutSceneHandler::SkipAll();
        gps = FindObjectOfType<GameplayScript>();
        gps->tapToStartBtn->Press();
        for (int i = 0; i < 3; ++i) gps->tapforStartingRaceBtn->Press();
        engine->RunFor(5.0f, kStep);
    }
    bool Finished() const { return !gps->RaceEndRank.empty(); }
};

void RaceFrame(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    RunningRace race;
    race.Start();
    std::int64_t frames = 0;
    for (auto _ : state) {
        race.engine->Tick(kStep);
        ++frames;
        if (race.Finished()) {
            // Only frames of a race in full flow are measured.
            state.PauseTiming();
            race.Start();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(RaceFrame)->Unit(benchmark::kMicrosecond);

void WholeRace8km(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    double simulated = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        SetUpPlayer();
        UserPrefs::SelectTrack(5, 1, false);
        Random::InitState(1);
        EngineSettings s;
        s.fixedDeltaTime = kStep;
        Engine engine(s);
        InstallGameServices();
        const HeadlessRace::Result r = HeadlessRace::Run({});
        if (!r.completed) state.SkipWithError(r.error.c_str());
        simulated += r.gameSeconds;
        frames += r.frames;
    }
    state.counters["sim_per_real"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(WholeRace8km)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
