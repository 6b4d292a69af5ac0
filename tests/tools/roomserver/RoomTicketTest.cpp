// Admission end to end: the game server signs a ticket for the signed-in player, the room
// server (fetching the public key once) admits the player under the account's own name,
// and keeps admitting while the game server is down. Also camelrace-rooms as a process.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "RoomRig.h"
#include "gameserver/ServerFixture.h"

using namespace roomtest;

namespace {

class RoomTicketTest : public gameserver::test::ServerTest {
protected:
    gameserver::ServerConfig Config() {
        auto cfg = ServerTest::Config();
        cfg.roomTicketKeyPath = dir.path() / "keys" / "room-ticket.key";
        return cfg;
    }
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        Start(Config());
    }
};

}  // namespace

TEST_F(RoomTicketTest, TheSignedInPlayerIsAdmittedUnderTheAccountsName) {
    auto player = SignUp("sandrunner");
    auto answer = As(player, "/rooms/ticket");
    ASSERT_TRUE(gameserver::test::Ok(answer)) << answer.dump();
    const std::string ticket = gameserver::test::Result(answer);
    EXPECT_EQ(answer["expires_in"], 120);

    // A wrong token gets no ticket.
    EXPECT_FALSE(gameserver::test::Ok(Post("/rooms/ticket", {{"id", player.id}}, std::string(64, 'a'))));
    // The key file is the owner's alone.
    const auto perms = std::filesystem::status(dir.path() / "keys" / "room-ticket.key").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    roomserver::RoomServerConfig cfg;
    cfg.listenPort = 0;
    cfg.ticketKeys = {roomserver::FetchTicketKey(server->BaseUrl())};
    cfg.clock = [this] { return now.load(); };
    roomserver::RoomServer rooms(cfg);
    rooms.Start();
    // The game server may be gone now: the room server checks tickets on its own.
    Stop();

    RoomClient c;
    c.Connect({"127.0.0.1:" + std::to_string(rooms.Port()), ticket, "test"});
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.IsConnected() || c.State() == realtime::ClientState::Disconnected; }));
    ASSERT_TRUE(c.IsConnected()) << c.LastRefusal();
    EXPECT_EQ(c.NickName(), "sandrunner");
    EXPECT_EQ(c.UserId(), player.id);

    // Two minutes later the same ticket no longer admits anyone.
    now += 3 * 60 * 1000;
    RoomClient late;
    late.Connect({"127.0.0.1:" + std::to_string(rooms.Port()), ticket, "test"});
    ASSERT_TRUE(PumpUntil({&late}, [&] { return late.State() == realtime::ClientState::Disconnected; }));
    EXPECT_EQ(late.LastRefusalCode(), realtime::Code::BadTicket);
}

TEST_F(RoomTicketTest, AServerWithoutAKeyRefusesTicketsAndTheRoomServerSaysSo) {
    auto cfg = ServerTest::Config();
    Restart(cfg);  // no key file configured
    auto player = SignUp("nokey");
    auto answer = As(player, "/rooms/ticket");
    EXPECT_FALSE(gameserver::test::Ok(answer));
    EXPECT_EQ(gameserver::test::Result(answer), "Online play is not set up on this server");
    try {
        roomserver::FetchTicketKey(server->BaseUrl());
        FAIL() << "a key was fetched from a server that has none";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no room ticket key"), std::string::npos) << e.what();
    }
}

TEST(RoomsProgram, ServesUntilSigtermThenSaysGoodbye) {
    auto signer = realtime::TicketSigner::Generate();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const std::string key = signer.PublicHex();
        execl(CAMELRACE_ROOMS_BINARY, CAMELRACE_ROOMS_BINARY, "--listen", "127.0.0.1:0", "--ticket-key", key.c_str(),
              "--threads", "2", "--log-level", "warn", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    const std::string text = line;
    const auto colon = text.rfind(':');
    ASSERT_NE(colon, std::string::npos) << text;
    const int port = std::stoi(text.substr(colon + 1));

    RoomClient c;
    const auto now = WallMs();
    c.Connect({"127.0.0.1:" + std::to_string(port), signer.Issue({"proc", "Proc", now, now + 60'000}), "test"});
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.IsConnected(); }));
    c.CreateRoom("proc-room", {});
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.InRoom(); }));

    kill(pid, SIGTERM);
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.State() == realtime::ClientState::Disconnected; }));
    EXPECT_EQ(c.LastRefusalCode(), realtime::Code::ShuttingDown);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(f);

    // Without a way to check tickets it will not start, and says what to give it.
    const std::string cmd = std::string(CAMELRACE_ROOMS_BINARY) + " --listen 127.0.0.1:0 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string said;
    while (fgets(line, sizeof line, p)) said += line;
    EXPECT_NE(pclose(p), 0);
    EXPECT_NE(said.find("--game-server"), std::string::npos) << said;
}
