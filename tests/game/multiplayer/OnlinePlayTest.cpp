// Online play with real programs on loopback: a game server issuing room tickets, a room
// server on UDP trusting its key, and headless games driven by scripts meeting in rooms.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "GameProcesses.h"

namespace {

class OnlinePlay : public GameProcesses {
protected:
    void SetUp() override {
        server_ = Spawn({CAMELRACE_SERVER_EXE, "--listen", "127.0.0.1:0", "--db", (dir / "game.db").string(),
                         "--mail-dir", (dir / "mail").string()},
                        "server.log");
        ASSERT_TRUE(WaitForLog("listening on http://", 30, "server.log")) << Log("server.log");
        std::smatch m;
        const std::string log = Log("server.log");
        ASSERT_TRUE(std::regex_search(log, m, std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)")));
        baseUrl_ = m[1];
        StartRooms();
    }
    void StartRooms(const std::string& log = "rooms.log") {
        rooms_ = Spawn({CAMELRACE_ROOMS_EXE, "--listen", "127.0.0.1:0", "--game-server", baseUrl_}, log);
        ASSERT_TRUE(WaitForLog("camelrace-rooms listening on", 30, log)) << Log(log);
        std::smatch m;
        const std::string text = Log(log);
        ASSERT_TRUE(std::regex_search(text, m, std::regex("listening on (127\\.0\\.0\\.1:[0-9]+)")));
        roomsAddress_ = m[1];
    }
    void StopRooms() {
        if (rooms_ > 0) {
            ::kill(rooms_, SIGTERM);
            WaitForExit(rooms_, 15);
            rooms_ = 0;
        }
    }
    void TearDown() override {
        StopRooms();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            WaitForExit(server_, 15);
        }
    }
    // One player: the game under `script`, with a data folder of its own, at real speed
    // (the room's clocks are real).
    pid_t Player(const std::string& script, const std::string& name, int seed) {
        const std::filesystem::path data = dir / ("data-" + name);
        std::filesystem::create_directories(data);
        return Spawn({CAMELRACE_EXE, "--prefs", (data / "prefs.json").string(), "--set",
                      "rooms.address=" + roomsAddress_, "script", std::string(CAMELRACE_ONLINE_DIR) + "/" + script,
                      "--server", baseUrl_, "--data-dir", data.string(), "--seed", std::to_string(seed)},
                     name + ".log");
    }

    // The result table a player's script dumped: "place name" per row, its own row marked.
    std::vector<std::string> Ranks(const std::string& name) const {
        std::vector<std::string> rows;
        const std::string log = Log(name + ".log");
        const std::regex cell(R"re("path":"[^"]*MultiPlayerRanks/([0-9])/Name","active":true[^\n]*"text":"([^"]*)")re");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), cell); it != std::sregex_iterator(); ++it)
            rows.push_back((*it)[1].str() + " " + (*it)[2].str());
        return rows;
    }
    static std::vector<std::string> Unmarked(std::vector<std::string> rows) {
        for (std::string& r : rows)
            if (auto at = r.find(" (You)"); at != std::string::npos) r.erase(at);
        return rows;
    }
    static int Marked(const std::vector<std::string>& rows) {
        int n = 0;
        for (const std::string& r : rows) n += r.find(" (You)") != std::string::npos;
        return n;
    }

    pid_t server_ = 0, rooms_ = 0;
    std::string baseUrl_, roomsAddress_;
};

}  // namespace

TEST_F(OnlinePlay, AQuickRoomOfTwoIsFilledWithBotsAndEveryoneSeesTheSameFinish) {
    // Seed 5 makes the master's quick room a 4 km race at Al Marmoom.
    const pid_t master = Player("quick_master.script", "master", 5);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t joiner = Player("quick_joiner.script", "joiner", 2);
    EXPECT_EQ(WaitForExit(joiner, 400), 0) << Log("joiner.log");
    EXPECT_EQ(WaitForExit(master, 400), 0) << Log("master.log");
    const std::vector<std::string> seenByMaster = Ranks("master"), seenByJoiner = Ranks("joiner");
    // Two players and four computer camels, in one order on both screens; each player's
    // own row is the one marked, on its own screen.
    ASSERT_EQ(seenByMaster.size(), 6u) << Log("master.log");
    EXPECT_EQ(Unmarked(seenByMaster), Unmarked(seenByJoiner));
    EXPECT_EQ(Marked(seenByMaster), 1);
    EXPECT_EQ(Marked(seenByJoiner), 1);
    EXPECT_NE(seenByMaster, seenByJoiner) << "both marked the same row as their own";
    // The joiner's chat line reached the master's waiting room, after the room's own lines.
    const std::string chat = Log("master.log");
    EXPECT_NE(chat.find(R"("text":"Guest joined the room.")"), std::string::npos) << chat;
    EXPECT_NE(chat.find(R"("text":"Guest: Good luck!")"), std::string::npos) << chat;
}

TEST_F(OnlinePlay, AFriendJoinsAPrivateRoomByItsCodeAndTheyRaceAlone) {
    const pid_t master = Player("private_master.script", "master", 3);
    ASSERT_TRUE(WaitForLog("InvitationCode", 60, "master.log")) << Log("master.log");
    std::smatch m;
    const std::string log = Log("master.log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"re(InvitationCode"[^\n]*"text":"([0-9]+)")re"))) << log;
    ::setenv("ROOM_CODE", m[1].str().c_str(), 1);
    const pid_t joiner = Player("private_joiner.script", "joiner", 4);
    ::unsetenv("ROOM_CODE");
    EXPECT_EQ(WaitForExit(joiner, 400), 0) << Log("joiner.log");
    EXPECT_EQ(WaitForExit(master, 400), 0) << Log("master.log");
    // A private room races its players alone: two rows, the same on both screens.
    const std::vector<std::string> seenByMaster = Ranks("master"), seenByJoiner = Ranks("joiner");
    ASSERT_EQ(seenByMaster.size(), 2u) << Log("master.log");
    EXPECT_EQ(Unmarked(seenByMaster), Unmarked(seenByJoiner));
    EXPECT_EQ(Marked(seenByMaster), 1);
    EXPECT_EQ(Marked(seenByJoiner), 1);
}

TEST_F(OnlinePlay, TheMasterLeavingDuringTheCountdownHandsTheRoomOverAndTheRaceStillStarts) {
    const pid_t master = Player("leave_master.script", "master", 5);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t joiner = Player("leave_joiner.script", "joiner", 2);
    EXPECT_EQ(WaitForExit(master, 120), 0) << Log("master.log");
    EXPECT_EQ(WaitForExit(joiner, 400), 0) << Log("joiner.log");
    // The one player left races five computer camels.
    const std::vector<std::string> seen = Ranks("joiner");
    ASSERT_EQ(seen.size(), 6u) << Log("joiner.log");
    EXPECT_EQ(Marked(seen), 1);
}

TEST_F(OnlinePlay, ARoomServerStoppedWhileAPlayerWaitsShowsTheDisconnectMessage) {
    const pid_t waiter = Player("outage_waiter.script", "waiter", 5);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "waiter.log")) << Log("waiter.log");
    StopRooms();
    EXPECT_EQ(WaitForExit(waiter, 60), 0) << Log("waiter.log");
}

namespace {

// The camels a player's dump shows and the logo each wears ("Logos/3 #FF001E", or "none"):
// the players' camels, and the computer camels by their path (lane spot and name).
struct LogosSeen {
    std::multiset<std::string> players;
    std::map<std::string, std::string> bots;
};

LogosSeen LogosIn(const std::string& log) {
    LogosSeen seen;
    std::set<std::string> players, bots;
    const std::regex root(R"re(\{"path":"([^"]+)","active":true,"components":\[([^\]]*)\])re");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), root); it != std::sregex_iterator(); ++it) {
        if ((*it)[2].str().find("\"CamelController\"") != std::string::npos) players.insert((*it)[1]);
        if ((*it)[2].str().find("\"AIController\"") != std::string::npos) bots.insert((*it)[1]);
    }
    const std::regex logo(R"re("path":"([^"]+)/Saddle/Logo"[^\n]*"sprite":"([^"]*)"(,"color":"(#[0-9A-F]{6})")?)re");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), logo); it != std::sregex_iterator(); ++it) {
        const std::string camel = (*it)[1],
                          shown = (*it)[2].str().empty() ? "none" : (*it)[2].str() + " " + (*it)[4].str();
        if (players.count(camel)) seen.players.insert(shown);
        if (bots.count(camel)) seen.bots[camel] = shown;
    }
    return seen;
}

}  // namespace

// Each player's camel wears its owner's team logo on the other player's screen too, and the
// master's computer camels wear one logo each, the same on both screens.
TEST_F(OnlinePlay, EveryCamelWearsItsOwnersLogoOnEveryScreen) {
    const pid_t master = Player("logo_master.script", "master", 5);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t joiner = Player("logo_joiner.script", "joiner", 2);
    EXPECT_EQ(WaitForExit(joiner, 200), 0) << Log("joiner.log");
    EXPECT_EQ(WaitForExit(master, 200), 0) << Log("master.log");
    const LogosSeen byMaster = LogosIn(Log("master.log")), byJoiner = LogosIn(Log("joiner.log"));
    // Shape 4 in red (colour 6) and shape 6 in green (colour 10), as each saved it.
    const std::multiset<std::string> players{"Logos/3 #FF001E", "Logos/5 #198E00"};
    EXPECT_EQ(byMaster.players, players) << Log("master.log");
    EXPECT_EQ(byJoiner.players, players) << Log("joiner.log");
    EXPECT_EQ(byMaster.bots.size(), 4u);
    EXPECT_EQ(byMaster.bots, byJoiner.bots);
    for (const auto& [name, shown] : byMaster.bots) EXPECT_NE(shown, "none") << name;
}
