/*
 * Runs the real executable as a child process and checks what its race-info command, its help, its
 * setting overrides and its headless main job leave behind. Each test goes through Camelrace,
 * which forks, executes the program and hands back exit code, stdout and stderr as one Outcome.
 * Tests of successful race-info calls go a step further through RaceInfo, which parses stdout as
 * JSON. Stdout carries the result and stderr the warnings, errors and log lines, so the tests look
 * at the two separately. The runs of one test share a temporary folder, so preferences written by
 * one run are there for the next.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"

namespace {

// What one run left behind. The exit code stays -1 unless the process ended by itself, so a run
// killed by a signal cannot pass for a success.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real executable with a preference file and settings folder of its own.
class RaceInfoCommand : public ::testing::Test {
protected:
    // Puts the executable and a --prefs path in front of the arguments, then forks. The
    // environment is changed after the fork, in the child, so the test process keeps its own.
    // Stdout comes back through a pipe and stderr through a file: with a single pipe to drain, the
    // parent cannot be stuck reading one stream while the child blocks on the other. If execv
    // fails, the child leaves with 127 instead of running on as a second copy of the test program.
    Outcome Camelrace(std::vector<std::string> args) {
        args.insert(args.begin(), {CAMELRACE_EXE, "--prefs", (dir / "prefs.json").string()});
        const std::string errFile = (dir / "stderr.txt").string();
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
            ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
            ::dup2(out[1], 1);
            // O_TRUNC matters because a test may call Camelrace several times in the same folder;
            // without it, a short message would keep the tail of a longer earlier one.
            const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(errFd, 2);
            ::close(out[0]);
            // execv wants writable char pointers ended by a null. They point into the strings of
            // args, so args must not change from here on.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        Outcome r;
        char buf[4096];
        // The loop ends at end of file, which comes when no write end of the pipe is open any
        // more; this is why the parent closed its own copy first. It has to run before waitpid: a
        // child with more output than the pipe holds would block on writing and never exit.
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, so any other ending is reported as
        // -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(errFile);
        std::stringstream ss;
        ss << e.rdbuf();
        r.err = ss.str();
        return r;
    }

    // For requests that should succeed. The whole of stdout is parsed, so any text beside the JSON
    // document makes the parse throw and the test fail. ordered_json keeps the keys as printed,
    // where plain json would sort them by name. The exit code check does not stop the function, so
    // its message with stderr is recorded before a parse error ends the test.
    nlohmann::ordered_json RaceInfo(const std::vector<std::string>& args) {
        std::vector<std::string> full{"race-info"};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome r = Camelrace(full);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::ordered_json::parse(r.out);
    }

    // A new folder for each test, as gtest builds a new fixture every time. It holds prefs.json
    // and stderr.txt and also serves as the child's XDG config and data home.
    TempDir dir;
};

TEST_F(RaceInfoCommand, TierRacePrintsTheRecordInDeclaredOrder) {
    const auto j = RaceInfo({"--tier", "1", "--level", "1"});
    // Comparing the complete key list catches a field that was added, dropped or moved, not just a
    // missing one.
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"numberOfStaminaSteps",
                                              "numberOfStaminaStepsLeft",
                                              "decreaseInSpeedRate",
                                              "defaultCamelSpeed",
                                              "currentSpeed",
                                              "defaultIncreaseCamelSpeed",
                                              "uncertainityInAIStartSpeed",
                                              "isRaceStarted",
                                              "tierNo",
                                              "tierLevel",
                                              "isTournament",
                                              "sceneNo",
                                              "isCamelGender",
                                              "rewardCoins",
                                              "rewardGems",
                                              "rewardXP",
                                              "deductEnergy",
                                              "deductHealth",
                                              "deductCleaniness",
                                              "deductCoins",
                                              "deductGems",
                                              "isSkip",
                                              "isEvent",
                                              "isDailyEvent",
                                              "currentTrack"}));
    EXPECT_EQ(j["currentTrack"], "AlMarmoom4KM");
    EXPECT_EQ(j["numberOfStaminaSteps"], 10);
    EXPECT_EQ(j["decreaseInSpeedRate"], 0.25);
    EXPECT_EQ(j["sceneNo"], 1);
    EXPECT_EQ(j["rewardCoins"], 150);
    EXPECT_EQ(j["deductEnergy"], 26);
    EXPECT_EQ(j["defaultCamelSpeed"], 15.0);
    EXPECT_EQ(j["defaultIncreaseCamelSpeed"], 15.0);
    EXPECT_EQ(j["isCamelGender"], "M");
    EXPECT_EQ(j["isTournament"], false);
}

// The step count does not follow from the distance alone: 8 km gives 25 steps in the tier 10
// tournament but 20 on an online or event track, and 6 km gives 25 at tier 5 but 15 online. The
// last two rows match no track, yet still print a complete record, with track "None", 8 steps and
// scene 0.
TEST_F(RaceInfoCommand, EachKindOfRace) {
    const struct {
        std::vector<std::string> args;
        const char* track;
        int whips;
        double rate;
        int scene;
        int rewardCoins;
        bool isEvent;
    } cases[] = {
        {{"--tier", "10", "--level", "3", "--tournament"}, "AlMarmoom8KM", 25, 0.15, 1, 5000, false},
        {{"--tier", "5", "--level", "3"}, "AlRehma6KM", 25, 0.15, 3, 2250, false},
        {{"--online-track", "2", "--length", "6"}, "AlWathba6KM", 15, 0.25, 2, 1000, false},
        {{"--online-track", "3", "--length", "8"}, "AlRehma8KM", 20, 0.25, 3, 1000, false},
        {{"--event-track", "marmoom", "--length", "8"}, "AlMarmoom8KM", 20, 0.25, 1, 0, true},
        {{"--event-track", "Marmoom", "--length", "4"}, "None", 8, 0.25, 0, 0, true},
        {{"--event-track", "marmoom", "--length", "5"}, "None", 8, 0.25, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto j = RaceInfo(c.args);
        EXPECT_EQ(j["currentTrack"], c.track);
        EXPECT_EQ(j["numberOfStaminaSteps"], c.whips);
        // The comparison is exact, so the output must read 0.15; a float widened to double would
        // print as about 0.150000006 and fail. 0.25 has an exact binary form and cannot show this.
        EXPECT_EQ(j["decreaseInSpeedRate"], c.rate);
        EXPECT_EQ(j["sceneNo"], c.scene);
        EXPECT_EQ(j["rewardCoins"], c.rewardCoins);
        EXPECT_EQ(j["isEvent"], c.isEvent);
    }
}

// A mismatch is not an error: the exit code stays 0 and the message goes to stderr. "Marmoom"
// fails for its capital letter, as the venue name is matched by case.
TEST_F(RaceInfoCommand, AnEventTrackOrLengthThatMatchesNoTrackIsAWarning) {
    const struct {
        std::vector<std::string> args;
        const char* warning;  // "" : none
    } cases[] = {
        {{"--event-track", "marmoom", "--length", "8"}, ""},
        {{"--event-track", "Marmoom", "--length", "4"}, "\"Marmoom\" names no venue"},
        {{"--event-track", "marmoom", "--length", "5"}, "no track of 5 km"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"race-info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Camelrace(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // An empty expected text turns the check round: stderr may then not contain the word
        // "warning" at all.
        if (*c.warning)
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    }
}

// The camel's speed of 17.5 shows up in both the default and the current speed. The increase is
// expected at 15.0, the same value as in the tier 1 run without these flags.
TEST_F(RaceInfoCommand, PlayerCamelAndJockeyFromFlags) {
    const auto j = RaceInfo({"--tier", "2", "--level", "1", "--camel-speed", "17.5", "--gender", "F",
                             "--change-in-speed", "10", "--jockey-speed", "50"});
    EXPECT_EQ(j["defaultCamelSpeed"], 17.5);
    EXPECT_EQ(j["currentSpeed"], 17.5);
    EXPECT_EQ(j["isCamelGender"], "F");
    EXPECT_EQ(j["defaultIncreaseCamelSpeed"], 15.0);
}

// Covers values just outside a range (tier 0 and 11, level 11, online track 4), a length with no
// track, a missing partner flag, two kinds of race at once, a wrong gender, a word for a number
// and no flags at all. Each must fail with something on stderr.
TEST_F(RaceInfoCommand, BadRequestsFailWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--tier", "11", "--level", "1"},
        {"--tier", "0", "--level", "1"},
        {"--tier", "1", "--level", "11"},
        {"--tier", "1"},
        {"--online-track", "4", "--length", "6"},
        {"--online-track", "1", "--length", "5"},
        {"--online-track", "1"},
        {"--event-track", "marmoom"},
        {"--tier", "1", "--level", "1", "--online-track", "1", "--length", "4"},
        {"--tier", "1", "--level", "1", "--gender", "X"},
        {"--tier", "one", "--level", "1"},
        {},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full{"race-info"};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome r = Camelrace(full);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_NE(r.exitCode, 0) << shown;
        // A brace would mean that part of a record was printed before the request was refused.
        EXPECT_EQ(r.out.find('{'), std::string::npos) << shown << r.out;
        EXPECT_FALSE(r.err.empty()) << shown;
    }
    const Outcome r = Camelrace({"race-info", "--tier", "11", "--level", "1"});
    EXPECT_NE(r.err.find("--tier must be 1 to 10"), std::string::npos) << r.err;
}

TEST_F(RaceInfoCommand, HelpListsEverySubcommand) {
    const Outcome r = Camelrace({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("race-info"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--prefs"), std::string::npos);
    EXPECT_NE(r.out.find("--set"), std::string::npos);
}

// The second run is the control: the same command with a well-formed key=value succeeds, so the
// first one fails because of its missing equals sign.
TEST_F(RaceInfoCommand, MalformedSettingOverrideIsRefused) {
    const Outcome r = Camelrace({"--set", "no-equals", "race-info", "--tier", "1", "--level", "1"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("key=value"), std::string::npos) << r.err;
    EXPECT_EQ(
        Camelrace({"--set", "server.base_url=http://127.0.0.1:1", "race-info", "--tier", "1", "--level", "1"}).exitCode,
        0);
}

// The main job: with no server configured it starts the embedded one (its database lands in
// the data folder), runs the menu scene headless and quits cleanly when its time is up.
TEST_F(RaceInfoCommand, MainJobRunsHeadlessAgainstTheEmbeddedServer) {
    const Outcome r = Camelrace({"--headless", "--seconds", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("embedded game server at http://127.0.0.1:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("scene 'Menu' loaded"), std::string::npos) << r.err;
    // The path starts at the test's folder because Camelrace made that folder the child's
    // XDG_DATA_HOME.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "camelrace" / "server" / "game.db"));
}

}  // namespace
