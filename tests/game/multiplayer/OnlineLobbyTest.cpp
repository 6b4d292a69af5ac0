// The online lobby scene: the rules its rooms are made and read by, and whole games meeting
// there as processes on a real game server and room server over loopback.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <regex>

#include "RoomServers.h"
#include "game/multiplayer/RoomRules.h"

namespace {

using RoomRules::LobbyRefusal;

TEST(OnlineLobbyRules, ARoomNeedsATrackALengthAndANameInThatOrder) {
    struct Case {
        const char* track;
        const char* length;
        const char* name;
        LobbyRefusal refusal;
    };
    const Case cases[] = {
        {"", "4", "Dunes", LobbyRefusal::Track},
        {"Select Track", "4", "Dunes", LobbyRefusal::Track},
        {"", "", "", LobbyRefusal::Track},  // the track is asked for first
        {"ALWathba", "", "Dunes", LobbyRefusal::Length},
        {"ALWathba", "10", "Dunes", LobbyRefusal::Length},
        {"ALWathba", "6", "", LobbyRefusal::Name},
        {"ALWathba", "6", "   ", LobbyRefusal::Name},
        {"ALWathba", "6", ":", LobbyRefusal::Name},  // the separator alone is dropped
        {"ALWathba", "6", "Dunes", LobbyRefusal::None},
        {"ALRehma", "8", "Dune:s", LobbyRefusal::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoomRules::CheckLobbyRoom(c.track, c.length, c.name), c.refusal)
            << c.track << " / " << c.length << " / " << c.name;
}

// A name as the lobby makes it, read back by a row and by the room page: both find the
// same race (the rows once looked for "-6" in names joined with ':').
TEST(OnlineLobbyRules, RowsAndTheRoomPageReadTheRaceFromTheNameTheLobbyMakes) {
    struct Case {
        int trackValue;
        const char* length;
        const char* shown;
        CurrentRaceBO::Track track;
        int steps;
    };
    const Case cases[] = {
        {1, "4", "AlMarmoon-4KM", CurrentRaceBO::Track::AlMarmoom4KM, 8},
        {2, "6", "AlWastba-6KM", CurrentRaceBO::Track::AlWathba6KM, 15},
        {3, "8", "AlRahma-8KM", CurrentRaceBO::Track::AlRehma8KM, 20},
    };
    for (const Case& c : cases) {
        const std::string name = RoomRules::LobbyRoomName(RoomRules::WithoutSeparators("Du:nes"),
                                                          RoomRules::LobbyTrackKey(c.trackValue), c.length, 4711);
        EXPECT_EQ(RoomRules::SplitName(name).size(), 4u) << name;
        const RoomRules::LobbyRow row = RoomRules::LobbyRowOf(name);
        EXPECT_EQ(row.currentMap, c.shown) << name;
        EXPECT_EQ(row.trackNo, c.length) << name;
        const RoomRules::RaceOfRoom joined = RoomRules::LobbyRowRace(row.trackName, row.trackNo, 0);
        const RoomRules::RaceOfRoom paged = RoomRules::LobbyRace(name);
        EXPECT_EQ(joined.track, c.track) << name;
        EXPECT_EQ(joined.staminaSteps, c.steps) << name;
        EXPECT_EQ(paged.track, c.track) << name;
        EXPECT_EQ(paged.staminaSteps, c.steps) << name;
    }
    // A long name is cut between its characters so the race still fits behind it.
    std::string longName;
    for (int i = 0; i < 30; ++i) longName += "\xd8\xac";  // an Arabic letter, two bytes
    const std::string cut = RoomRules::LobbyRoomName(longName, "ALMarmoom", "8", 65558);
    EXPECT_LE(cut.size(), 64u);
    EXPECT_EQ(RoomRules::LobbyRace(cut).track, CurrentRaceBO::Track::AlMarmoom8KM);
    EXPECT_EQ(RoomRules::SplitName(cut)[0].size() % 2, 0u) << "cut inside a letter";
    // A name that is no lobby room's: the row shows nothing of its own and joins track 0
    // with the row's own steps.
    const RoomRules::LobbyRow odd = RoomRules::LobbyRowOf("Quick:1:2:33");
    EXPECT_EQ(odd.currentMap, "");
    EXPECT_EQ(RoomRules::LobbyRowRace(odd.trackName, odd.trackNo, 12).track, CurrentRaceBO::Track::None);
    EXPECT_EQ(RoomRules::LobbyRowRace(odd.trackName, odd.trackNo, 12).staminaSteps, 12);
    // A length part that only holds a digit is not that length.
    EXPECT_EQ(RoomRules::LobbyRowOf("Dunes:ALWathba:66:1").trackNo, "");
}

class OnlineLobby : public RoomServers {
protected:
    // Every account's coins in the server's database, in the order the accounts were made.
    std::vector<long long> Coins() const {
        std::vector<long long> coins;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir / "game.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT coins FROM accounts ORDER BY id", -1, &q, nullptr) == SQLITE_OK)
                while (sqlite3_step(q) == SQLITE_ROW) coins.push_back(sqlite3_column_int64(q, 0));
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return coins;
    }
    bool SetAllCoins(long long coins) const {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2((dir / "game.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(db, 5000);
        const std::string sql = "UPDATE accounts SET coins = " + std::to_string(coins);
        ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    // The room page's roster as a player's script dumped it: one "name camel level" a row.
    std::vector<std::string> Roster(const std::string& name) const {
        std::vector<std::string> rows;
        const std::string log = Log(name + ".log");
        const std::regex cell(
            R"re("path":"[^"]*playersList/Viewport/Content/([^/"]+)/Player(Name|Camel|Rank)","active":true[^\n]*"text":"([^"]*)")re");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), cell); it != std::sregex_iterator(); ++it) {
            if ((*it)[2] == "Name") rows.push_back((*it)[1].str() + ":");
            if (!rows.empty()) rows.back() += " " + (*it)[3].str();
        }
        return rows;
    }
};

}  // namespace

TEST_F(OnlineLobby, ARoomMadeForCoinsIsFoundBySearchJoinedAndRacedAndAPoorPlayerIsRefused) {
    // The poor player's account comes first, and is left with 499 coins.
    ASSERT_EQ(WaitForExit(Player("lobby_poor_setup.script", "poor", 7), 120), 0) << Log("poor.log");
    ASSERT_TRUE(SetAllCoins(499));

    const pid_t master = Player("lobby_master.script", "master", 5);
    ASSERT_TRUE(WaitForLog("CreateRoomScript: making the room", 90, "master.log")) << Log("master.log");
    std::smatch m;
    const std::string log = Log("master.log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"re(making the room "(Dunes:ALWathba:6:[0-9]+)")re"))) << log;
    ::setenv("ROOM_NAME", m[1].str().c_str(), 1);
    const pid_t joiner = Player("lobby_joiner.script", "joiner", 2);
    const pid_t poor = Player("lobby_poor.script", "poor", 8);
    ::unsetenv("ROOM_NAME");

    // Both players in the room have paid the server; the poor one has kept its 499.
    ASSERT_TRUE(WaitForLog("coinsLbl", 60, "joiner.log")) << Log("joiner.log");
    EXPECT_EQ(Coins(), (std::vector<long long>{499, 4500, 4500}));

    EXPECT_EQ(WaitForExit(poor, 120), 0) << Log("poor.log");
    EXPECT_EQ(WaitForExit(joiner, 400), 0) << Log("joiner.log");
    EXPECT_EQ(WaitForExit(master, 400), 0) << Log("master.log");
    // Two players and four computer camels, listed alike on both room pages.
    const std::vector<std::string> rosterOfMaster = Roster("master"), rosterOfJoiner = Roster("joiner");
    ASSERT_EQ(rosterOfMaster.size(), 6u) << Log("master.log");
    EXPECT_EQ(rosterOfMaster, rosterOfJoiner);
    // They raced together: one finishing order of six on both screens.
    const std::vector<std::string> seenByMaster = Ranks("master"), seenByJoiner = Ranks("joiner");
    ASSERT_EQ(seenByMaster.size(), 6u) << Log("master.log");
    EXPECT_EQ(Unmarked(seenByMaster), Unmarked(seenByJoiner));
    EXPECT_EQ(Marked(seenByMaster), 1);
    EXPECT_EQ(Marked(seenByJoiner), 1);
    EXPECT_EQ(Coins()[0], 499);
}
