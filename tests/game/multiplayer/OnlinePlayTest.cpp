// Online play with real programs on loopback: a game server issuing room tickets, a room
// server on UDP trusting its key, and headless games driven by scripts meeting in rooms.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "LossyProxy.h"
#include "RoomServers.h"
#include "engine/realtime/Protocol.h"

namespace {
class OnlinePlay : public RoomServers {};

// The computer opponents a player's waiting screen made as a room's master, a set of names
// for each room, in the order of the rooms.
std::vector<std::multiset<std::string>> BotsMade(const std::string& log) {
    std::vector<std::multiset<std::string>> rooms;
    const std::regex made(R"re(computer opponents for room "[^"]*": ([^\n]*))re");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), made); it != std::sregex_iterator(); ++it) {
        std::multiset<std::string> names;
        std::stringstream list((*it)[1].str());
        for (std::string name; std::getline(list, name, ',');) names.insert(name.substr(name.find_first_not_of(' ')));
        rooms.push_back(names);
    }
    return rooms;
}

// The texts of the chat lines a dump shows, in order, from `from` on in a log.
std::vector<std::string> ChatLines(const std::string& log, std::size_t from = 0) {
    std::vector<std::string> lines;
    const std::regex line(R"re("path":"[^"]*Chat/Viewport/Content/[^"]*","active":true[^\n]*"text":"([^"]*)")re");
    for (auto it = std::sregex_iterator(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())),
                                        log.end(), line);
         it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1]);
    return lines;
}

}  // namespace

TEST_F(OnlinePlay, AQuickRoomOfThreeOverALossyLinkIsFilledWithThreeBotsAndEveryoneSeesAndIsPaidTheSameFinish) {
    // Every player reaches the room server over a link that loses 5 % of the datagrams
    // either way and delays the others by up to 30 ms, so that some overtake.
    LossyProxy link(RoomsPort(), /*seed=*/20261224, /*dropRate=*/0.05, /*maxDelayMs=*/30);
    const std::string via = "127.0.0.1:" + std::to_string(link.port);
    ::setenv("LAST_ROW", "5", 1);
    // Seed 5 makes the master's quick room a 4 km race at Al Marmoom.
    const pid_t master = Player("quick_master.script", "master", 5, via);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t second = Player("quick_joiner.script", "second", 2, via);
    const pid_t third = Player("quick_joiner.script", "third", 7, via);
    ::unsetenv("LAST_ROW");
    EXPECT_EQ(WaitForExit(second, 400), 0) << Log("second.log");
    EXPECT_EQ(WaitForExit(third, 400), 0) << Log("third.log");
    EXPECT_EQ(WaitForExit(master, 400), 0) << Log("master.log");
    EXPECT_GT(link.dropped.load(), 0);

    // Three players and three computer camels, in one order with one set of prizes on
    // every screen; each screen marks a different row as its own.
    const std::vector<std::string> seen[] = {Ranks("master"), Ranks("second"), Ranks("third")};
    ASSERT_EQ(seen[0].size(), 6u) << Log("master.log");
    std::set<int> ownPlaces;
    for (const auto& rows : seen) {
        EXPECT_EQ(Unmarked(rows), Unmarked(seen[0]));
        EXPECT_EQ(Marked(rows), 1);
        ownPlaces.insert(OwnPlace(rows));
    }
    EXPECT_EQ(ownPlaces.size(), 3u) << "two screens marked the same row as their own";
    // The game server paid each player once, the prize its own screen shows.
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
    for (const auto& rows : seen) expected.emplace_back(kCoinsAfterEntry + OwnPrize(rows), 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Accounts(), expected);

    // The joiners' lines reached the master's waiting room, after the chat's own status
    // lines and the room's.
    const std::vector<std::string> chat = ChatLines(Log("master.log"));
    ASSERT_GE(chat.size(), 4u) << Log("master.log");
    EXPECT_EQ(chat[0], "Joining chat room please wait.");
    EXPECT_EQ(chat[1], "Joined room succussfully. You can chat now.");
    EXPECT_EQ(std::count(chat.begin(), chat.end(), "Guest joined the room."), 2);
    EXPECT_EQ(std::count(chat.begin(), chat.end(), "Guest: Good luck!"), 2);
    const auto firstLine = std::find(chat.begin(), chat.end(), "Guest: Good luck!");
    EXPECT_LT(std::find(chat.begin(), chat.end(), "Guest joined the room.") - chat.begin(), firstLine - chat.begin());
}

TEST_F(OnlinePlay, PlayersKilledCutOffOrLeavingMidRaceLeaveTheOthersToFinishAndArePaidNothing) {
    // Of five players, one is killed in the race, one loses its link to the room server (it
    // goes through a proxy that the test cuts) and one leaves from the pause dialog. The
    // first two look the same to the server, a peer gone silent, but only the one cut off
    // lives to tell; the third says goodbye.
    LossyProxy link(RoomsPort(), /*seed=*/1, /*dropRate=*/0, /*maxDelayMs=*/0);
    ::setenv("LAST_ROW", "2", 1);
    const pid_t master = Player("quick_master.script", "master", 5);
    ASSERT_TRUE(WaitForLog("TrackName", 60, "master.log")) << Log("master.log");
    const pid_t stayer = Player("quick_joiner.script", "stayer", 2);
    const pid_t killed = Player("drop_joiner.script", "killed", 11);
    const pid_t cut = Player("drop_joiner.script", "cut", 7, "127.0.0.1:" + std::to_string(link.port));
    const pid_t quitter = Player("quit_joiner.script", "quitter", 13);
    ::unsetenv("LAST_ROW");
    const std::string racing = R"(MenuPanel/WhipBtn","active":true)";
    const bool bothRacing = WaitForLog(racing, 240, "killed.log") && WaitForLog(racing, 30, "cut.log");
    ::kill(killed, SIGKILL);
    link.Cut();
    ASSERT_TRUE(bothRacing) << Log("killed.log") << Log("cut.log");
    EXPECT_EQ(WaitForExit(killed, 10), -2);
    // The one cut off is told and sent back to the menu, with no result of any kind; the
    // one who left is back at the menu too.
    EXPECT_EQ(WaitForExit(cut, 120), 0) << Log("cut.log");
    EXPECT_EQ(WaitForExit(quitter, 120), 0) << Log("quitter.log");
    EXPECT_EQ(WaitForExit(stayer, 400), 0) << Log("stayer.log");
    EXPECT_EQ(WaitForExit(master, 400), 0) << Log("master.log");

    // The two who stayed list the same three finishers (themselves and the computer camel)
    // with the same prizes.
    const std::vector<std::string> byMaster = Ranks("master"), byStayer = Ranks("stayer");
    ASSERT_EQ(byMaster.size(), 3u) << Log("master.log");
    EXPECT_EQ(Unmarked(byMaster), Unmarked(byStayer));
    EXPECT_EQ(Marked(byMaster), 1);
    EXPECT_EQ(Marked(byStayer), 1);
    EXPECT_NE(OwnPlace(byMaster), OwnPlace(byStayer));
    // Each was paid once; the three who dropped out paid the entry and were paid nothing.
    std::vector<std::pair<std::int64_t, std::int64_t>> expected{{kCoinsAfterEntry + OwnPrize(byMaster), 1},
                                                                {kCoinsAfterEntry + OwnPrize(byStayer), 1},
                                                                {kCoinsAfterEntry, 0},
                                                                {kCoinsAfterEntry, 0},
                                                                {kCoinsAfterEntry, 0}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Accounts(), expected);
}

TEST_F(OnlinePlay, AFriendJoinsAPrivateRoomByItsCodeAndTheyRaceAlone) {
    ::setenv("PHOTO", CAMELRACE_PHOTO, 1);
    const pid_t master = Player("private_master.script", "master", 3);
    ::unsetenv("PHOTO");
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
    // No computer camel to beat: first and second place pay 2000 and 1500, once each.
    std::vector<std::pair<std::int64_t, std::int64_t>> expected{{kCoinsAfterEntry + OwnPrize(seenByMaster), 1},
                                                                {kCoinsAfterEntry + OwnPrize(seenByJoiner), 1}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Accounts(), expected);
    EXPECT_EQ(expected.front().first + expected.back().first, 2 * kCoinsAfterEntry + 2000 + 1500);
    // In the friend's roster the master's row (actor 1) shows the master's photo, fetched
    // from the address the master published; the friend's own row, with no photo, stays empty.
    const std::string roster = Log("joiner.log");
    EXPECT_TRUE(std::regex_search(
        roster, std::regex(R"re(Content/1/Name/Mask/pic/pic","active":true[^\n]*"texture":"[0-9]+x[0-9]+")re")))
        << roster;
    EXPECT_TRUE(
        std::regex_search(roster, std::regex(R"re(Content/2/Name/Mask/pic/pic","active":true[^\n]*"texture":"")re")))
        << roster;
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
    const std::vector<std::string> chat = ChatLines(Log("waiter.log"));
    ASSERT_FALSE(chat.empty()) << Log("waiter.log");
    EXPECT_EQ(chat.front(), "Joining chat room please wait.");
    EXPECT_EQ(chat.back(), "You are disconnected from chat room");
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

// One visit to the lobby, two rooms: the master makes a quick room, the other player joins,
// chats and leaves, the master leaves too and makes a second room, which the other joins.
// The second room is a room like the first: its master tops it up with computer camels
// again, the chat subscribes to its own channel, and the player who joined holds that
// room's computer camels, not the first room's (it races them when the master leaves just
// before the start). Back in the lobby between the rooms, nothing happens by itself.
TEST_F(OnlinePlay, ASecondRoomInOneVisitHasItsOwnComputerCamelsAndChat) {
    const std::filesystem::path go = dir / "go";
    std::filesystem::create_directories(go);
    ::setenv("GO", go.c_str(), 1);
    ::setenv("PHOTO", CAMELRACE_PHOTO, 1);
    const pid_t master = Player("hop_master.script", "master", 5);
    ::unsetenv("PHOTO");
    const pid_t joiner = Player("hop_joiner.script", "joiner", 2);
    ::unsetenv("GO");
    ASSERT_TRUE(WaitForLog("privateRoomInfo/TrackName", 90, "master.log")) << Log("master.log");
    std::ofstream(go / "room1").put('\n');
    ASSERT_TRUE(WaitForLog("privateRoomInfo2/CodeLbl", 90, "master.log")) << Log("master.log");
    std::ofstream(go / "room2").put('\n');
    EXPECT_EQ(WaitForExit(master, 200), 0) << Log("master.log");
    EXPECT_EQ(WaitForExit(joiner, 400), 0) << Log("joiner.log");

    // The master made computer camels for each room, five each (alone at the start).
    const std::string byMaster = Log("master.log");
    const std::vector<std::multiset<std::string>> made = BotsMade(byMaster);
    ASSERT_EQ(made.size(), 2u) << byMaster;
    ASSERT_EQ(made[1].size(), 5u);
    ASSERT_NE(made[0], made[1]) << "the seeds should give the two rooms different computer camels";
    // The other player raced the second room's, which it held from that room's master.
    const std::vector<std::string> seen = Ranks("joiner");
    ASSERT_EQ(seen.size(), 6u) << Log("joiner.log");
    EXPECT_EQ(Marked(seen), 1);
    std::multiset<std::string> raced;
    for (const std::string& row : seen)
        if (row.find(" (You)") == std::string::npos)
            raced.insert(row.substr(row.find(' ') + 1, row.rfind(' ') - row.find(' ') - 1));
    EXPECT_EQ(raced, made[1]) << Log("joiner.log");

    // The master's chat in the first room: the other player's lines, the one longer than
    // the room service carries cut between its characters (the field takes 200, the line
    // has room for 164 of three bytes behind "Guest: "), and its leaving.
    const std::size_t secondRoom = byMaster.find("privateRoomInfo2/CodeLbl");
    std::string cut = "Guest: ";
    for (int i = 0; i < 164; ++i) cut += "\xe7\x95\x8c";
    const std::vector<std::string> first = ChatLines(byMaster.substr(0, secondRoom));
    EXPECT_EQ(first,
              (std::vector<std::string>{"Joining chat room please wait.", "Joined room succussfully. You can chat now.",
                                        "Guest joined the room.", "Guest: First room", cut, "Guest left the room."}))
        << byMaster;
    // In the second room: its own status lines again, then the other player's arrival and
    // line; nothing of the first room.
    const std::vector<std::string> second = ChatLines(byMaster, secondRoom);
    EXPECT_EQ(second,
              (std::vector<std::string>{"Joining chat room please wait.", "Joined room succussfully. You can chat now.",
                                        "Guest joined the room.", "Guest: Hello again"}))
        << byMaster;
    // The other player's: the master's line, its leaving and the room handed over.
    const std::vector<std::string> joined = ChatLines(Log("joiner.log"));
    EXPECT_NE(std::find(joined.begin(), joined.end(), "Guest: Welcome back"), joined.end()) << Log("joiner.log");
    EXPECT_EQ(std::find(joined.begin(), joined.end(), "Guest: First room"), joined.end());
    ASSERT_GE(joined.size(), 2u);
    EXPECT_EQ(joined[joined.size() - 2], "Guest left the room.");
    EXPECT_EQ(joined.back(), "Guest is new admin.");
}

// Two games on the same seed draw the same quick room. The second finds no room to join
// (the first's is racing, closed and hidden) and asks for that name, which the room server
// refuses: the lobby takes its overlay down, says the room cannot be joined, and CONTINUE
// tries again with a room of its own.
TEST_F(OnlinePlay, AQuickRoomWhoseNameIsTakenSaysSoAndContinueTriesAgain) {
    const std::filesystem::path go = dir / "go";
    std::filesystem::create_directories(go);
    ::setenv("GO", go.c_str(), 1);
    const pid_t first = Player("taken_first.script", "first", 5);
    ::unsetenv("GO");
    ASSERT_TRUE(WaitForLog("MenuPanel/WhipBtn", 150, "first.log")) << Log("first.log");
    const pid_t second = Player("taken_second.script", "second", 5);
    EXPECT_EQ(WaitForExit(second, 120), 0) << Log("second.log");
    EXPECT_NE(
        Log("second.log").find("could not be made (" + std::to_string(static_cast<int>(realtime::Code::RoomExists))),
        std::string::npos)
        << Log("second.log");
    std::ofstream(go / "done").put('\n');
    EXPECT_EQ(WaitForExit(first, 60), 0) << Log("first.log");
}
