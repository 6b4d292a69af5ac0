// The game as a process: it ends cleanly on Ctrl+C and SIGTERM (saving its preferences),
// stops after --seconds with a window too, says there is no display before it starts
// anything, keeps its login through a real game server's outage, and recovers from a
// purchase the server refuses because the account changed behind the game's back.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameProcesses.h"

namespace {
using GameProcess = GameProcesses;
}  // namespace

TEST_F(GameProcess, CtrlCAndSigtermQuitTheWindowGameCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(::strsignal(sig));
        std::filesystem::remove(dir / "prefs.json");
        std::filesystem::remove(dir / "stderr.txt");
        // --lang changes a preference, which the game writes at its quit.
        const pid_t pid = Start({"--video", "offscreen", "--no-audio", "--lang", "ar"});
        ASSERT_TRUE(WaitForLog("scene 'Menu' loaded", 30)) << Log();
        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_EQ(WaitForExit(pid, 15), 0) << Log();
        EXPECT_NE(Log().find("asked to stop"), std::string::npos) << Log();
        std::ifstream prefs(dir / "prefs.json");
        std::stringstream ss;
        ss << prefs.rdbuf();
        EXPECT_NE(ss.str().find("\"language\""), std::string::npos) << "the preferences were not saved: " << ss.str();
    }
}

TEST_F(GameProcess, SecondsEndsAWindowRunToo) {
    const pid_t pid = Start({"--video", "offscreen", "--no-audio", "--seconds", "1"});
    EXPECT_EQ(WaitForExit(pid, 30), 0) << Log();
}

TEST_F(GameProcess, WithoutADisplayItSaysSoAndWritesNothing) {
    const pid_t pid = Start({}, /*display=*/false);
    EXPECT_EQ(WaitForExit(pid, 30), 1);
    EXPECT_NE(Log().find("no display"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg")) << "files were created before the display check";
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
}

// A loopback port nothing listens on now (the server is started on it, stopped and started
// again on the same one).
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST_F(GameProcess, AServerOutageKeepsTheLoginAndTheGameGetsInWhenItIsBack) {
    const std::string listen = "127.0.0.1:" + std::to_string(FreePort());
    const std::vector<std::string> server{
        CAMELRACE_SERVER_EXE,   "--listen", listen, "--db", (dir / "game.db").string(), "--mail-dir",
        (dir / "mail").string()};
    const std::string e2e = CAMELRACE_E2E_DIR;
    const auto script = [&](const std::string& name) {
        return Start(
            {"script", e2e + "/outage/" + name, "--server", "http://" + listen, "--data-dir", (dir / "data").string()},
            true, name + ".log");
    };
    pid_t srv = Spawn(server, "server.log");
    ASSERT_TRUE(WaitForLog("listening", 30, "server.log")) << Log("server.log");
    ASSERT_EQ(WaitForExit(script("sign_in_as_guest.script"), 60), 0) << Log("sign_in_as_guest.script.log");

    // The server goes away; the game starts without it.
    ::kill(srv, SIGTERM);
    ASSERT_EQ(WaitForExit(srv, 15), 0) << Log("server.log");
    const pid_t game = script("start_while_server_is_down.script");
    ASSERT_TRUE(WaitForLog("MessageLbl", 60, "start_while_server_is_down.script.log"))
        << Log("start_while_server_is_down.script.log");
    // Back again: the game's own retry gets in with the stored login.
    srv = Spawn(server, "server2.log");
    ASSERT_TRUE(WaitForLog("listening", 30, "server2.log")) << Log("server2.log");
    EXPECT_EQ(WaitForExit(game, 60), 0) << Log("start_while_server_is_down.script.log");
    ::kill(srv, SIGTERM);
    WaitForExit(srv, 15);
}

// The player's balance drops on the server while the game still shows the old one (spent on
// another device): the tournament bought with the shown coins is refused by the server, and
// the game takes its overlay down and shows the server's balance again.
TEST_F(GameProcess, ATournamentPurchaseTheServerRefusesLeavesTheServersBalance) {
    const std::string data = (dir / "data").string();
    const std::string name = "tournament_refused.script";
    const pid_t game =
        Start({"script", std::string(CAMELRACE_E2E_DIR) + "/career_edges/" + name, "--speed", "0", "--data-dir", data},
              true, name + ".log");
    ASSERT_TRUE(WaitForLog("Tcoins_text", 60, name + ".log")) << Log(name + ".log");
    const std::string sql = "sqlite3 '" + data + "/server/game.db' 'UPDATE accounts SET coins = 400'";
    ASSERT_EQ(std::system(sql.c_str()), 0) << sql;
    EXPECT_EQ(WaitForExit(game, 60), 0) << Log(name + ".log");
}

// The README's example: the start-up screen, not the splash's black, after 120 frames.
TEST_F(GameProcess, TheReadmeScreenshotExampleShowsTheStartUpScreen) {
    const std::string shot = (dir / "shot.png").string();
    const pid_t pid = Start({"--video", "offscreen", "--frames", "120", "--screenshot", shot, "--no-audio"});
    ASSERT_EQ(WaitForExit(pid, 60), 0) << Log();
    // A black frame packs into a few kilobytes; the start-up screen's picture does not.
    EXPECT_GT(std::filesystem::file_size(shot), 40000u);
    EXPECT_NE(Log().find("scene 'Menu' loaded"), std::string::npos) << Log();
}
