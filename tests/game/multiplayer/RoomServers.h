#pragma once
// Online play with real programs on loopback: a game server issuing room tickets, a room
// server on UDP trusting its key, and headless games driven by scripts meeting in rooms.
// The test defines CAMELRACE_SERVER_EXE, CAMELRACE_ROOMS_EXE and CAMELRACE_ONLINE_DIR (the
// scripts' folder) beside GameProcesses' CAMELRACE_EXE.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "GameProcesses.h"

class RoomServers : public GameProcesses {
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
    // One player: the game under `script`, with a data folder of its own (kept between runs
    // of the same name, so a second run starts signed in), at real speed (the room's clocks
    // are real).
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
