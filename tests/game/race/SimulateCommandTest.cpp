// `camelrace simulate` as a designer runs it: the real executable, its JSON and its trace.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace {

struct Output {
    int code = -1;
    std::string out;
};

Output Simulate(const TempDir& dir, const std::string& args) {
    const std::string cmd = std::string("'") + CAMELRACE_EXE + "' --prefs '" + (dir / "prefs.json").string() +
                            "' simulate " + args + " 2>/dev/null";
    Output o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) o.out.append(buf.data(), n);
    const int status = pclose(p);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(SimulateCommand, OneRaceIsTheSameEveryTimeAndTraced) {
    TempDir dir;
    const std::string trace = (dir / "trace.csv").string();
    const std::string args =
        "--tier 1 --level 1 --seed 11 --taps perfect,good,late --whip-policy bar-green --trace '" + trace + "'";
    const Output a = Simulate(dir, args);
    ASSERT_EQ(a.code, 0) << a.out;
    std::ifstream first(trace);
    const std::string firstTrace((std::istreambuf_iterator<char>(first)), {});
    const Output b = Simulate(dir, args);
    std::ifstream second(trace);
    const std::string secondTrace((std::istreambuf_iterator<char>(second)), {});
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(firstTrace, secondTrace);

    const auto j = nlohmann::json::parse(a.out);
    EXPECT_EQ(j["race"]["currentTrack"], "AlMarmoom4KM");
    EXPECT_EQ(j["race"]["defaultCamelSpeed"], 14.0);  // two imperfect taps
    EXPECT_EQ(j["taps"][0], "Perfect");
    EXPECT_EQ(j["taps"][1], "Good");
    ASSERT_EQ(j["RaceEndRank"].size(), 6u);
    ASSERT_EQ(j["camels"].size(), 6u);
    EXPECT_EQ(j["camels"][0]["camel"], "Player");
    EXPECT_GE(j["place"].get<int>(), 1);
    EXPECT_TRUE(j["completed"].get<bool>());

    std::istringstream rows(firstTrace);
    std::string header, row;
    std::getline(rows, header);
    EXPECT_EQ(header, "time,camel,speed,distance");
    std::getline(rows, row);
    EXPECT_EQ(row.rfind("0.0,Player,", 0), 0u) << row;
}

TEST(SimulateCommand, ManyRunsGiveThePlayersPlaces) {
    TempDir dir;
    const Output o = Simulate(dir, "--tier 1 --level 1 --seed 1 --runs 4");
    ASSERT_EQ(o.code, 0) << o.out;
    const auto j = nlohmann::json::parse(o.out);
    int total = 0;
    for (int place = 1; place <= 6; ++place) total += j["places"][std::to_string(place)].get<int>();
    EXPECT_EQ(total, 4);
    EXPECT_EQ(j["unfinished"], 0);
}

// The game server's starter camel must be able to open level 2: a rider who taps well and
// whips on the timing bar places in the top three in some of the first races. With the old
// starter speed of 8 the computer camels (who cruise just under the player's base speed)
// finished ahead in every race, however the player rode.
TEST(SimulateCommand, TheStarterCamelCanPlaceInTheTopThreeOfTheFirstRace) {
    std::ifstream in(CAMELRACE_CATALOGUE);
    ASSERT_TRUE(in) << CAMELRACE_CATALOGUE;
    const auto catalogue = nlohmann::json::parse(in);
    const double speed = catalogue["Camels"].at(0)["speed"].get<double>();
    TempDir dir;
    // 10: the server's whip increment before the jockey bonus.
    const Output o = Simulate(dir,
                              "--tier 1 --level 1 --seed 1 --runs 10 --taps perfect,perfect,perfect "
                              "--whip-policy bar-green --change-in-speed 10 --camel-speed " +
                                  std::to_string(speed));
    ASSERT_EQ(o.code, 0) << o.out;
    const auto j = nlohmann::json::parse(o.out);
    int podium = 0;
    for (int place = 1; place <= 3; ++place) podium += j["places"][std::to_string(place)].get<int>();
    EXPECT_GT(podium, 0) << o.out;
}

TEST(SimulateCommand, BadFlagsAreRefused) {
    TempDir dir;
    for (const char* args :
         {"--tier 0 --level 1", "--tier 1 --level 11", "--tier 1 --level 1 --taps perfect",
          "--tier 1 --level 1 --whip-policy often", "--tier 1 --level 1 --gender X",
          "--tier 1 --level 1 --runs 2 --trace /tmp/x.csv", "--tier 1 --level 1 --trace /nonexistent-dir/x.csv",
          "--tier 1 --level 1 --seed -1", "--tier 1 --level 1 --seed 1x", "--tier 1 --level 1 --runs 0"}) {
        const Output o = Simulate(dir, args);
        EXPECT_NE(o.code, 0) << args;
        EXPECT_EQ(o.out, "") << args << ": a refused run printed a result";
    }
    // The game's --no-audio is taken after the subcommand too.
    EXPECT_EQ(Simulate(dir, "--tier 1 --level 1 --seed 1 --no-audio").code, 0);
}

}  // namespace
