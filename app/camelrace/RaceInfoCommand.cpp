/*
 * Turns the command line into one race record and prints it as JSON. AddRaceInfoCommand binds the
 * flags to the options struct; after the parse, RunRaceInfo settles which of three kinds of race
 * was asked for, checks that kind's arguments and has UserPrefs or RaceSetup work out the values.
 * The record passes through the shared UserPrefs::currentRaceInfo, which is cleared first and read
 * back at the end by the code common to the three branches. Errors and warnings go to stderr, so
 * stdout holds nothing but the JSON.
 */
#include "app/camelrace/RaceInfoCommand.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "game/race/RaceSetup.h"
#include "game/records/UserPrefs.h"

namespace {

// The shortest text that reads back as the same float, so 0.15f prints as 0.15 and not as
// the double 0.15000000596046448.
double AsPrinted(float f) {
    // The shortest form of a float needs a sign, up to nine digits, a point and an exponent, so 32
    // bytes leave room for the terminator that to_chars does not write.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return static_cast<double>(f);
    *end = '\0';
    // Reading the short text as a double gives the double nearest to 0.15, which the JSON writer
    // prints with the same few digits.
    return std::strtod(buf, nullptr);
}

// Returns the exit status, so a check can end the command with `return Fail(...)`.
int Fail(const std::string& message) {
    std::cerr << "camelrace race-info: " << message << "\n";
    return 1;
}

}  // namespace

// CLI11 writes into `o` during the parse. No option is marked required, because which ones are
// needed depends on the kind of race; RunRaceInfo checks that.
CLI::App* AddRaceInfoCommand(CLI::App& app, RaceInfoOptions& o) {
    CLI::App* cmd = app.add_subcommand("race-info", "Print the race record that race set-up builds, as JSON");
    cmd->add_option("--tier", o.tier, "Tier of a tier race, 1 to 10");
    cmd->add_option("--level", o.level, "Level of a tier race, 1 to 10");
    cmd->add_flag("--tournament", o.tournament, "A tournament race instead of a single race");
    cmd->add_option("--online-track", o.onlineTrack, "Venue of an online race: 1 Al Marmoom, 2 Al Wathba, 3 Al Rehma");
    cmd->add_option("--event-track", o.eventTrack, "Track name of an event race, as the server sends it");
    cmd->add_flag("--daily", o.daily, "With --event-track: the daily event (default: weekly)");
    cmd->add_option("--length", o.length, "Track length in km for --online-track (4, 6 or 8) and --event-track");
    o.player.AddFlags(*cmd);
    return cmd;
}

int RunRaceInfo(const CLI::App& cmd, const RaceInfoOptions& o) {
    // Counts how often a flag was given instead of looking at its value: the fields default to 0,
    // so this tells `--tier 0`, a range error, from no --tier at all.
    const bool tierRace = cmd.count("--tier") > 0 || cmd.count("--level") > 0;
    const bool onlineRace = cmd.count("--online-track") > 0;
    const bool eventRace = cmd.count("--event-track") > 0;
    // `--tier 3 --level 2` sums to 1 and passes; adding `--online-track 1` makes 2, and no race
    // flag makes 0, both refused.
    if (int(tierRace) + int(onlineRace) + int(eventRace) != 1)
        return Fail(
            "choose exactly one race: --tier T --level L [--tournament], --online-track N --length KM, "
            "or --event-track NAME --length KM");
    if (const std::string problem = o.player.Problem(); !problem.empty()) return Fail(problem);

    const AttributesBO camel = o.player.SetUp();
    // Cleared so that the check before printing sees a race built by this run and not one left
    // from before.
    UserPrefs::currentRaceInfo.reset();

    if (tierRace) {
        if (cmd.count("--tier") == 0 || cmd.count("--level") == 0)
            return Fail("a tier race needs both --tier and --level");
        if (o.tier < 1 || o.tier > 10) return Fail("--tier must be 1 to 10, not " + std::to_string(o.tier));
        if (o.level < 1 || o.level > 10) return Fail("--level must be 1 to 10, not " + std::to_string(o.level));
        UserPrefs::SelectTrack(o.tier, o.level, o.tournament);
    } else if (onlineRace) {
        // Checked before the cast below, since casting an int to an enum does not check its range.
        if (o.onlineTrack < 1 || o.onlineTrack > 3)
            return Fail("unknown --online-track " + std::to_string(o.onlineTrack) +
                        ": use 1 (Al Marmoom), 2 (Al Wathba) or 3 (Al Rehma)");
        if (cmd.count("--length") == 0) return Fail("an online race needs --length 4, 6 or 8");
        // A length without a track comes back as Track::None and ends the command here, while an
        // event race with such a length is still printed, with a warning.
        const auto track = RaceSetup::TrackFor(static_cast<RaceSetup::Venue>(o.onlineTrack), o.length);
        if (track == CurrentRaceBO::Track::None)
            return Fail("--length must be 4, 6 or 8 km, not " + std::to_string(o.length));
        UserPrefs::setCurrentRaceInformation(static_cast<int>(track), RaceSetup::OnlineWhipBudget(o.length), 0.25f, 0,
                                             0, false);
    } else {
        if (cmd.count("--length") == 0) return Fail("an event race needs --length KM");
        EventsBO event;
        event.trackName = o.eventTrack;
        event.trackLength = o.length;
        // MakeEventRace returns the record, so it is stored here for the common ending to find.
        UserPrefs::currentRaceInfo = UserPrefs::MakeEventRace(event, o.daily, camel);
        // The game takes such an event as it comes (a race with no track); say so here.
        if (!RaceSetup::EventVenue(o.eventTrack))
            std::cerr << "camelrace race-info: warning: the event track \"" << o.eventTrack
                      << "\" names no venue (\"marmoom\", or a name with \"wathba\" or \"rehma\"); the race has "
                         "no track\n";
        else if (UserPrefs::currentRaceInfo && UserPrefs::currentRaceInfo->currentTrack == CurrentRaceBO::Track::None)
            std::cerr << "camelrace race-info: warning: no track of " << o.length
                      << " km at that venue (4, 6 or 8); the race has no track\n";
    }

    if (!UserPrefs::currentRaceInfo) return Fail("race set-up built no race");
    std::cout << RaceInfoJson(*UserPrefs::currentRaceInfo) << "\n";
    return 0;
}

// The ordered JSON type keeps keys in the order they are assigned, where the plain one would sort
// them by name; moving a line here moves the key in the output.
std::string RaceInfoJson(const CurrentRaceBO& r) {
    nlohmann::ordered_json j;
    j["numberOfStaminaSteps"] = r.numberOfStaminaSteps;
    j["numberOfStaminaStepsLeft"] = r.numberOfStaminaStepsLeft;
    j["decreaseInSpeedRate"] = AsPrinted(r.decreaseInSpeedRate);
    j["defaultCamelSpeed"] = AsPrinted(r.defaultCamelSpeed);
    j["currentSpeed"] = AsPrinted(r.currentSpeed);
    j["defaultIncreaseCamelSpeed"] = AsPrinted(r.defaultIncreaseCamelSpeed);
    j["uncertainityInAIStartSpeed"] = AsPrinted(r.uncertainityInAIStartSpeed);
    j["isRaceStarted"] = r.isRaceStarted;
    j["tierNo"] = r.tierNo;
    j["tierLevel"] = r.tierLevel;
    j["isTournament"] = r.isTournament;
    j["sceneNo"] = r.sceneNo;
    j["isCamelGender"] = r.isCamelGender;
    j["rewardCoins"] = r.rewardCoins;
    j["rewardGems"] = r.rewardGems;
    j["rewardXP"] = r.rewardXP;
    j["deductEnergy"] = r.deductEnergy;
    j["deductHealth"] = r.deductHealth;
    j["deductCleaniness"] = r.deductCleaniness;
    j["deductCoins"] = r.deductCoins;
    j["deductGems"] = r.deductGems;
    j["isSkip"] = r.isSkip;
    j["isEvent"] = r.isEvent;
    j["isDailyEvent"] = r.isDailyEvent;
    j["currentTrack"] = std::string(ToString(r.currentTrack));
    return j.dump(2);
}
