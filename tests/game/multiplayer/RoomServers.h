#pragma once
// Online play with real programs on loopback: a game server issuing room tickets, a room
// server on UDP trusting its key, and headless games driven by scripts meeting in rooms.
// The test defines CAMELRACE_SERVER_EXE, CAMELRACE_ROOMS_EXE and CAMELRACE_ONLINE_DIR (the
// scripts' folder) beside GameProcesses' CAMELRACE_EXE.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GameProcesses.h"

class RoomServers : public GameProcesses {
protected:
    void SetUp() override {
        // The scripts leave their pictures where the test run says (the README's come from
        // there), or in the test's own folder.
        static const std::string given = [] {
            const char* v = std::getenv("CAMELRACE_SHOTS");
            return std::string(v ? v : "");
        }();
        ::setenv("CAMELRACE_SHOTS", given.empty() ? dir.path().c_str() : given.c_str(), 1);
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
    int RoomsPort() const { return std::stoi(roomsAddress_.substr(roomsAddress_.rfind(':') + 1)); }
    // One player: the game under `script`, with a data folder of its own (kept between runs
    // of the same name, so a second run starts signed in), at real speed (the room's clocks
    // are real), reaching the room server at `rooms` (a proxy's address) or directly.
    pid_t Player(const std::string& script, const std::string& name, int seed, const std::string& rooms = "") {
        const std::filesystem::path data = dir / ("data-" + name);
        std::filesystem::create_directories(data);
        return Spawn({CAMELRACE_EXE, "--prefs", (data / "prefs.json").string(), "--set",
                      "rooms.address=" + (rooms.empty() ? roomsAddress_ : rooms), "script",
                      std::string(CAMELRACE_ONLINE_DIR) + "/" + script, "--server", baseUrl_, "--data-dir",
                      data.string(), "--seed", std::to_string(seed)},
                     name + ".log");
    }

    // The result table a player's script dumped: "place name prize" per row, its own row
    // marked.
    std::vector<std::string> Ranks(const std::string& name) const {
        std::map<int, std::string> names, prizes;
        const std::string log = Log(name + ".log");
        const std::regex cell(
            R"re("path":"[^"]*MultiPlayerRanks/([0-9])/(Name|Time)","active":true[^\n]*"text":"([^"]*)")re");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), cell); it != std::sregex_iterator(); ++it)
            ((*it)[2] == "Name" ? names : prizes)[std::stoi((*it)[1].str())] = (*it)[3].str();
        std::vector<std::string> rows;
        for (const auto& [place, who] : names) {
            // The prize goes before the mark, so that one row reads the same on every screen.
            std::string row = std::to_string(place) + " " + who + " " + prizes[place];
            if (auto at = who.find(" (You)"); at != std::string::npos)
                row = std::to_string(place) + " " + who.substr(0, at) + " " + prizes[place] + " (You)";
            rows.push_back(row);
        }
        return rows;
    }
    // The prize of the row a player's screen marks as its own (-1: none marked).
    static int OwnPrize(const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
            if (auto at = r.find(" (You)"); at != std::string::npos) {
                const std::string row = r.substr(0, at);
                return std::stoi(row.substr(row.rfind(' ') + 1));
            }
        return -1;
    }
    static int OwnPlace(const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
            if (r.find(" (You)") != std::string::npos) return std::stoi(r);
        return -1;
    }
    // What the game server's database holds of every account: its coins and the races it
    // was paid for, in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> Accounts() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir / "game.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open the game server's database: " << sqlite3_errmsg(db);
            sqlite3_close(db);
            return out;
        }
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT coins, races_won + races_lost FROM accounts ORDER BY coins", -1, &q, nullptr);
        while (q && sqlite3_step(q) == SQLITE_ROW)
            out.emplace_back(sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1));
        sqlite3_finalize(q);
        sqlite3_close(db);
        std::sort(out.begin(), out.end());
        return out;
    }
    // A guest starts with 5000 coins, and an online race costs 500 to enter.
    static constexpr std::int64_t kCoinsAfterEntry = 4500;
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
