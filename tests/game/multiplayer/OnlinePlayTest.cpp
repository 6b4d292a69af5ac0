// Online play with real programs on loopback: a game server issuing room tickets, a room
// server on UDP trusting its key, and headless games driven by scripts meeting in rooms.

#include <gtest/gtest.h>

#include <regex>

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
    pid_t Player(const std::string& script, const std::string& name) {
        const std::filesystem::path data = dir / ("data-" + name);
        std::filesystem::create_directories(data);
        return Spawn(
            {CAMELRACE_EXE, "--prefs", (data / "prefs.json").string(), "--set", "rooms.address=" + roomsAddress_,
             "script", std::string(CAMELRACE_ONLINE_DIR) + "/" + script, "--server", baseUrl_, "--data-dir",
             data.string(), "--seed", std::to_string(std::hash<std::string>{}(name) % 1000)},
            name + ".log");
    }

    pid_t server_ = 0, rooms_ = 0;
    std::string baseUrl_, roomsAddress_;
};

}  // namespace

TEST_F(OnlinePlay, TwoPlayersMeetInAQuickRoomAndLoadTheRaceTogether) {
    const pid_t master = Player("quick_master.script", "master");
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t joiner = Player("quick_joiner.script", "joiner");
    EXPECT_EQ(WaitForExit(joiner, 120), 0) << Log("joiner.log");
    EXPECT_EQ(WaitForExit(master, 120), 0) << Log("master.log");
}
