#pragma once
// `camelrace race-info`: prints the race record that race set-up builds, as one JSON object
// whose keys are CurrentRaceBO's fields in declared order, for a tier race, an online race
// or an event race.

#include <string>

#include "app/camelrace/ToolPlayer.h"

namespace CLI {
class App;
}
struct CurrentRaceBO;

struct RaceInfoOptions {
    int tier = 0;
    int level = 0;
    bool tournament = false;
    int onlineTrack = 0;
    std::string eventTrack;
    bool daily = false;
    int length = 0;
    ToolPlayer player;
};

// Adds the subcommand to `app`; `options` must outlive the parse.
CLI::App* AddRaceInfoCommand(CLI::App& app, RaceInfoOptions& options);
// Runs it once the command line is parsed: prints the JSON on stdout and returns 0, or an
// error on stderr and returns 1.
int RunRaceInfo(const CLI::App& command, const RaceInfoOptions& options);
// The record as the tool prints it.
std::string RaceInfoJson(const CurrentRaceBO& race);
