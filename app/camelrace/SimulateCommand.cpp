#include "app/camelrace/SimulateCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/camelrace/RaceInfoCommand.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/race/HeadlessRace.h"
#include "game/race/RaceAssets.h"
#include "game/records/UserPrefs.h"

namespace {

struct SimulateOptions {
    int tier = 0;
    int level = 0;
    bool tournament = false;
    std::uint64_t seed = 1;
    std::string taps = "perfect,perfect,perfect";
    std::string whipPolicy = "plain";
    std::string trace;
    int runs = 0;
    float camelSpeed = 15.0f;
    std::string gender = "M";
    float changeInSpeed = 15.0f;
    int jockeySpeed = 0;
};

SimulateOptions& Opts() {
    static SimulateOptions o;
    return o;
}

int Fail(const std::string& message) {
    std::cerr << "camelrace simulate: " << message << "\n";
    return 1;
}

// The player as race-info builds it: one owned camel, hired, and the given jockey.
void SetUpPlayer(const SimulateOptions& o) {
    AttributesBO camel;
    camel.Id = 1;
    camel.SubId = 1;
    camel.Name = "Camel";
    camel.Speed = o.camelSpeed;
    camel.Gender = o.gender;
    UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    UserPrefs::PlayerProfile->ChangeInSpeed = o.changeInSpeed;
    UserPrefs::PlayerProfile->CurrentJockeySpeed = o.jockeySpeed;
    CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.isCurrentlyHired = true;
    hired.CamelId = camel.Id;
    hired.CamelSubId = camel.SubId;
    UserPrefs::Store.clear();
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {camel}});
}

// One race from a fresh engine, so every run starts from the same state.
HeadlessRace::Result RunOne(const SimulateOptions& o, const HeadlessRace::Options& ro, std::uint64_t seed) {
    SetUpPlayer(o);
    UserPrefs::currentRaceInfo.reset();
    UserPrefs::SelectTrack(o.tier, o.level, o.tournament);
    Random::InitState(seed);
    EngineSettings settings;
    settings.fixedDeltaTime = ro.step;
    Engine engine(settings);
    RaceAssets::RegisterRaceComponents();
    HeadlessRace::Result r = HeadlessRace::Run(ro);
    engine.Shutdown();
    return r;
}

// `v` with `decimals` decimals, as the nearest double to that text, so it prints as such.
double Rounded(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtod(buf, nullptr);
}

}  // namespace

CLI::App* AddSimulateCommand(CLI::App& app) {
    SimulateOptions& o = Opts();
    CLI::App* cmd = app.add_subcommand("simulate", "Run an offline race headless and print its outcome as JSON");
    cmd->add_option("--tier", o.tier, "Tier, 1 to 10")->required();
    cmd->add_option("--level", o.level, "Level, 1 to 10")->required();
    cmd->add_flag("--tournament", o.tournament, "A tournament race instead of a single race");
    cmd->add_option("--seed", o.seed, "Seed of the random draws")->capture_default_str();
    cmd->add_option("--taps", o.taps, "The three start taps: perfect, good, ok, bad or late, comma-separated")
        ->capture_default_str();
    cmd->add_option("--whip-policy", o.whipPolicy, "none, plain, bar-green or every-N-seconds")->capture_default_str();
    cmd->add_option("--trace", o.trace, "Write a CSV row per camel per 0.1 s of race time to this file");
    cmd->add_option("--runs", o.runs, "Run this many seeds from --seed and print the player's places");
    cmd->add_option("--camel-speed", o.camelSpeed, "The camel's base speed")->capture_default_str();
    cmd->add_option("--gender", o.gender, "The camel's gender, M or F")->capture_default_str();
    cmd->add_option("--change-in-speed", o.changeInSpeed, "The race's speed increment before the jockey bonus")
        ->capture_default_str();
    cmd->add_option("--jockey-speed", o.jockeySpeed, "Jockey bonus in percent")->capture_default_str();
    return cmd;
}

int RunSimulate(const CLI::App& /*command*/) {
    const SimulateOptions& o = Opts();
    if (o.tier < 1 || o.tier > 10) return Fail("--tier must be 1 to 10, not " + std::to_string(o.tier));
    if (o.level < 1 || o.level > 10) return Fail("--level must be 1 to 10, not " + std::to_string(o.level));
    if (o.gender != "M" && o.gender != "F") return Fail("--gender must be M or F, not \"" + o.gender + "\"");
    if (!(o.camelSpeed > 0.0f) || o.camelSpeed > 1000.0f) return Fail("--camel-speed must be above 0");
    if (o.runs < 0 || o.runs > 100000) return Fail("--runs must be 1 to 100000");
    HeadlessRace::Options ro;
    if (!HeadlessRace::ParseTaps(o.taps, ro.taps))
        return Fail("--taps needs three of perfect, good, ok, bad, late, e.g. perfect,good,ok");
    if (!HeadlessRace::ParseWhipPolicy(o.whipPolicy, ro.whipPolicy, ro.whipEverySeconds))
        return Fail("unknown --whip-policy \"" + o.whipPolicy + "\": use none, plain, bar-green or every-N-seconds");

    if (o.runs > 0) {
        if (!o.trace.empty()) return Fail("--trace traces one race; leave out --runs");
        std::map<int, int> places;
        int unfinished = 0;
        double placeSum = 0, timeSum = 0;
        float best = 0, worst = 0;
        int counted = 0;
        for (int i = 0; i < o.runs; ++i) {
            const HeadlessRace::Result r = RunOne(o, ro, o.seed + static_cast<std::uint64_t>(i));
            if (!r.error.empty() && r.place == 0) {
                ++unfinished;
                continue;
            }
            ++places[r.place];
            placeSum += r.place;
            const float t = r.camels.empty() ? 0.0f : r.camels[0].finishTime;
            timeSum += t;
            best = counted == 0 ? t : std::min(best, t);
            worst = counted == 0 ? t : std::max(worst, t);
            ++counted;
        }
        nlohmann::ordered_json j;
        j["runs"] = o.runs;
        j["firstSeed"] = o.seed;
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        for (int place = 1; place <= 6; ++place) p[std::to_string(place)] = places[place];
        j["places"] = p;
        j["unfinished"] = unfinished;
        j["meanPlace"] = counted ? Rounded(placeSum / counted, 3) : 0.0;
        j["playerFinishTime"] = {{"min", Rounded(best, 2)},
                                 {"mean", counted ? Rounded(timeSum / counted, 2) : 0.0},
                                 {"max", Rounded(worst, 2)}};
        std::cout << j.dump(2) << "\n";
        return unfinished ? 1 : 0;
    }

    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace, std::ios::trunc);
        if (!trace) return Fail("cannot write the trace file \"" + o.trace + "\"");
        trace << "time,camel,speed,distance\n";
        ro.onSample = [&trace](const std::vector<HeadlessRace::Options::Sample>& rows) {
            char line[128];
            for (const auto& s : rows) {
                std::snprintf(line, sizeof line, "%.1f,%s,%.3f,%.2f\n", s.time, s.camel.c_str(), s.speed, s.distance);
                trace << line;
            }
        };
    }
    const HeadlessRace::Result r = RunOne(o, ro, o.seed);

    nlohmann::ordered_json j;
    j["seed"] = o.seed;
    j["race"] = nlohmann::ordered_json::parse(RaceInfoJson(r.recordAfterTaps));
    nlohmann::ordered_json taps = nlohmann::ordered_json::array();
    for (auto s : r.taps) taps.push_back(GameplayScript::ToString(s));
    j["taps"] = taps;
    j["RaceEndRank"] = r.RaceEndRank;
    nlohmann::ordered_json camels = nlohmann::ordered_json::array();
    for (const auto& c : r.camels) {
        nlohmann::ordered_json e;
        e["camel"] = c.camel;
        e["lane"] = c.lane;
        e["finished"] = c.finished;
        e["finishTime"] = Rounded(c.finishTime, 3);
        e["finishText"] = c.finishText;
        e["whips"] = c.whips;
        e["distance"] = Rounded(c.distance, 2);
        camels.push_back(e);
    }
    j["camels"] = camels;
    j["whipsSpent"] = r.whipsSpent;
    j["place"] = r.place;
    j["completed"] = r.completed;
    if (!r.error.empty()) j["error"] = r.error;
    std::cout << j.dump(2) << "\n";
    if (trace.is_open() && !trace) return Fail("writing the trace file \"" + o.trace + "\" failed");
    return r.completed ? 0 : 1;
}
