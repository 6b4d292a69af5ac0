// The HTTP front against a real camelrace-server process on loopback, as an attacker would
// meet it: bodies over the limit in any encoding, ambiguous framing, slow and idle
// connections, too many connections from one address, SIGTERM with all of them open.
// Clients bind to other loopback addresses (127.0.0.2 ...) to stand for other machines.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "gameserver/RawSocket.h"
#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

// A camelrace-server child process on a free port, killed when the test ends.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& dir, std::vector<std::string> extra) : dir_(dir) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {
            CAMELRACE_SERVER_BIN,    "--listen",    "127.0.0.1:0", "--db", (dir / "game.db").string(), "--mail-dir",
            (dir / "mail").string(), "--log-level", "info"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int log = open((dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, STDERR_FILENO);
            close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // "camelrace-server listening on http://127.0.0.1:PORT"
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        close(out[0]);
        const auto colon = line.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("the server did not start: " + line);
        port_ = std::stoi(line.substr(colon + 1));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // Resident memory in KiB.
    long Rss() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        long value = 0;
        while (in >> key) {
            if (key == "VmRSS:") {
                in >> value;
                return value;
            }
        }
        return -1;
    }
    // SIGTERM; the exit status and how long the process took to end.
    std::pair<int, std::chrono::milliseconds> Terminate() {
        const auto start = Clock::now();
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return {status, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    }
    std::string Log() const {
        std::ifstream in(dir_ / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string Post(const std::string& path, const std::string& body) { return PostRequest(path, body); }

class HttpFrontTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(HttpFrontTest, BodiesOverTheLimitAreRefusedWhileReadInAnyEncoding) {
    ServerProcess server(dir.path(), {});
    const long before = server.Rss();
    // Four chunked bodies of up to 64 MiB at once, to a route that takes a few KiB and to
    // the photo route: each is cut off with 413 once it passes the route's limit.
    std::vector<std::thread> senders;
    std::vector<std::string> answers(4);
    std::vector<std::size_t> sentBytes(4);
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([&, i] {
            Socket s(server.Port());
            const std::string path = i == 0 ? "/profilephoto" : "/signin";
            s.Send("POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
            const std::string chunk = "10000\r\n" + std::string(0x10000, '1') + "\r\n";
            for (std::size_t sent = 0; sent < (64u << 20); sent += 0x10000) {
                if (!s.Send(chunk) || s.Readable(0)) break;
                sentBytes[i] = sent;
            }
            answers[i] = s.Receive(5000);
        });
    }
    for (auto& t : senders) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Status(answers[i]), "HTTP/1.1 413 Payload Too Large") << i;
        EXPECT_NE(answers[i].find("\"status\":false"), std::string::npos) << answers[i];
        EXPECT_LT(sentBytes[i], 32u << 20) << "cut off long before the whole body";
    }
    // A declared length over the limit is refused before any of the body is read.
    Socket declared(server.Port());
    declared.Send("POST /users/id HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n");
    EXPECT_EQ(Status(declared.Receive(5000)), "HTTP/1.1 413 Payload Too Large");
    // Within the photo route's limit a body of some MiB is read and handled.
    Socket photo(server.Port());
    const std::string bytes = "[" + std::string(1 << 20, '7').insert(0, "1") + "]";
    photo.Send(Post("/profilephoto", "{\"id\":\"x\",\"profile_photo\":" + bytes + "}"));
    const std::string handled = photo.Receive(10000);
    EXPECT_EQ(Status(handled), "HTTP/1.1 200 OK");
    EXPECT_NE(handled.find("\"status\":false"), std::string::npos);
    const long after = server.Rss();
    EXPECT_LT(after - before, 48 * 1024) << "KiB grown: " << after - before;
    // And the server still answers.
    Socket ok(server.Port());
    ok.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Status(ok.Receive(5000)), "HTTP/1.1 200 OK");
}

TEST_F(HttpFrontTest, AmbiguousFramingIsRefused) {
    ServerProcess server(dir.path(), {});
    const std::string head = "POST /store HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"a plain request", head + "Content-Length: 2\r\n\r\n{}", "HTTP/1.1 200 OK"},
        {"a chunked request", head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"a NUL in a header", head + std::string("X-Note: a\0b\r\nContent-Length: 2\r\n\r\n{}", 37),
         "HTTP/1.1 400 Bad Request"},
        {"differing lengths", head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", "HTTP/1.1 400 Bad Request"},
        {"length and chunked", head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}",
         "HTTP/1.1 400 Bad Request"},
        {"chunked and length", head + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}",
         "HTTP/1.1 400 Bad Request"},
        {"another coding", head + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"a head over 16 KiB", head + "X-Pad: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 431 "},
        {"a bad chunk", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        Socket s(server.Port());
        ASSERT_TRUE(s.Send(c.request));
        const std::string answer = s.Receive(5000);
        EXPECT_EQ(Status(answer).substr(0, std::strlen(c.status)), c.status) << c.what;
    }
    const std::string log = server.Log();
    EXPECT_NE(log.find("127.0.0.1 POST /store 400 refused: ambiguous framing"), std::string::npos) << log;
}

TEST_F(HttpFrontTest, RequestsAreReadHoweverTheyArriveInPieces) {
    ServerProcess server(dir.path(), {});
    const std::string head = "POST /store HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n";
    const std::string request = head + "\r\n{}";
    // Reads until `count` answers are in (or the server goes quiet).
    auto answers = [](Socket& s, int count) {
        std::string all;
        int got = 0;
        while (got < count) {
            const std::string more = s.Receive(5000);
            if (more.empty()) break;
            all += more;
            got = 0;
            for (auto at = all.find("HTTP/1.1 200 OK"); at != std::string::npos;
                 at = all.find("HTTP/1.1 200 OK", at + 1))
                ++got;
        }
        return std::make_pair(got, all);
    };
    Socket whole(server.Port());
    whole.Send(request);
    const std::string expected = whole.Receive(5000);
    ASSERT_EQ(Status(expected), "HTTP/1.1 200 OK");
    const std::string body = expected.substr(expected.find("\r\n\r\n"));

    std::vector<std::string> bytes;
    for (char ch : request) bytes.emplace_back(1, ch);
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        int answers;
    } cases[] = {
        {"head, then body", {head + "\r\n", "{}"}, 1},
        {"split inside the head", {head.substr(0, 9), head.substr(9) + "\r\n{", "}"}, 1},
        {"a byte at a time", bytes, 1},
        {"two requests at once", {request + request}, 2},
        {"the second request in pieces after the first", {request + head.substr(0, 20), head.substr(20) + "\r\n{}"}, 2},
    };
    for (const auto& c : cases) {
        Socket s(server.Port());
        for (const auto& piece : c.pieces) {
            ASSERT_TRUE(s.Send(piece)) << c.what;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pieces.size() > 3 ? 1 : 30));
        }
        const auto [got, all] = answers(s, c.answers);
        EXPECT_EQ(got, c.answers) << c.what << ": " << all.substr(0, 200);
        EXPECT_NE(all.find(body), std::string::npos) << c.what;
    }
    // A client that waits for "100 Continue" before it sends the body.
    Socket waiting(server.Port());
    waiting.Send(head + "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(Status(waiting.Receive(5000)), "HTTP/1.1 100 Continue");
    waiting.Send("{}");
    EXPECT_EQ(Status(waiting.Receive(5000)), "HTTP/1.1 200 OK");
}

TEST_F(HttpFrontTest, SlowAndIdleClientsDoNotHoldUpOthers) {
    ServerProcess server(dir.path(), {"--head-timeout", "3"});
    // 200 idle connections and 200 that send their head a byte at a time, from twenty
    // other addresses.
    std::vector<Socket> idle, slow;
    for (int i = 0; i < 200; ++i) {
        idle.emplace_back(server.Port(), ("127.0.0." + std::to_string(2 + i % 10)).c_str());
        slow.emplace_back(server.Port(), ("127.0.0." + std::to_string(12 + i % 10)).c_str());
        ASSERT_TRUE(idle.back().Connected() && slow.back().Connected());
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string head = "POST /store HTTP/1.1\r\nHost: x\r\n";
        for (std::size_t b = 0; !stop; ++b) {
            for (auto& s : slow) s.Send(std::string(1, head[b % head.size()]));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(2, 0);
    client.set_connection_timeout(2, 0);
    int answered = 0;
    for (int i = 0; i < 50; ++i) {
        auto res = client.Post("/store", "{}", "application/json");
        answered += res && res->status == 200;
    }
    EXPECT_EQ(answered, 50);
    // A head still unfinished at its deadline ends its connection; so does an idle one.
    EXPECT_TRUE(slow.front().ClosedWithin(5000));
    EXPECT_TRUE(idle.front().ClosedWithin(5000));
    stop = true;
    trickle.join();
    EXPECT_NE(server.Log().find("refused: the request head was too slow"), std::string::npos);
}

// Each phase of a connection has its own allowance, whichever came before it: the wait for
// the next request on a kept-alive connection, the head from its first byte, the body from
// the end of the head (however often its bytes come), the answer's write.
TEST_F(HttpFrontTest, EachPhaseEndsAtItsOwnDeadline) {
    // The write's allowance is the body's.
    ServerProcess server(dir.path(), {"--head-timeout", "1", "--body-timeout", "2", "--idle-timeout", "4"});
    const std::string request = Post("/store", "{}");
    // How long after the phase began (in seconds) the server ends the connection.
    struct Case {
        const char* what;
        std::function<void(Socket&)> before;  // up to the start of the phase
        std::function<void(Socket&)> during;  // the client's part of the phase
        double from, to;
    };
    const auto answered = [&](Socket& s) { ASSERT_EQ(Status(s.Receive(5000)), "HTTP/1.1 200 OK"); };
    const Case cases[] = {
        {"idle after an answer",
         [&](Socket& s) {
             s.Send(request);
             answered(s);
         },
         {}, 3.5, 6},
        {"a head begun on a kept-alive connection (before its idle deadline)",
         [&](Socket& s) {
             s.Send(request);
             answered(s);
             std::this_thread::sleep_for(std::chrono::milliseconds(500));
             s.Send("POST /store HTTP/1.1\r\n");
         },
         {}, 0.7, 2.5},
        {"a body that stops", [&](Socket& s) { s.Send("POST /store HTTP/1.1\r\nContent-Length: 50\r\n\r\n{\"a\""); },
         {}, 1.7, 3.5},
        {"a body that trickles", [&](Socket& s) { s.Send("POST /store HTTP/1.1\r\nContent-Length: 50\r\n\r\n"); },
         [&](Socket& s) {
             for (int i = 0; i < 40 && s.Send(" "); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
         },
         1.7, 3.5},
    };
    std::vector<std::thread> runs;
    std::vector<double> took(std::size(cases), -1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            Socket s(server.Port(), ("127.0.0." + std::to_string(20 + i)).c_str());
            cases[i].before(s);
            const auto start = Clock::now();
            if (cases[i].during) cases[i].during(s);
            if (s.ClosedWithin(8000)) took[i] = std::chrono::duration<double>(Clock::now() - start).count();
        });
    }
    // Answers pile up unread until the server cannot write, and it gives up on the write:
    // read well past the write's allowance, the connection ends before all are in.
    std::size_t answers = 0;
    runs.emplace_back([&] {
        Socket s(server.Port(), "127.0.0.30");
        std::string many;
        for (int i = 0; i < 600; ++i) many += request;
        s.Send(many);
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        std::string all;
        for (std::string more; !(more = s.Receive(1000)).empty();) all += more;
        for (auto at = all.find("HTTP/1.1 200 OK"); at != std::string::npos; at = all.find("HTTP/1.1 200 OK", at + 1))
            ++answers;
    });
    for (auto& t : runs) t.join();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_GE(took[i], cases[i].from) << cases[i].what;
        EXPECT_LE(took[i], cases[i].to) << cases[i].what;
    }
    EXPECT_GT(answers, 0u);
    EXPECT_LT(answers, 600u) << "the stalled write ended the connection";
    const std::string log = server.Log();
    EXPECT_NE(log.find("refused: the request body was too slow"), std::string::npos);
    EXPECT_NE(log.find("refused: the request head was too slow"), std::string::npos);
}

TEST_F(HttpFrontTest, ConnectionsPerAddressAreCapped) {
    ServerProcess server(dir.path(), {"--max-connections-per-address", "4"});
    std::vector<Socket> held;
    for (int i = 0; i < 4; ++i) held.emplace_back(server.Port(), "127.0.0.5");
    Socket fifth(server.Port(), "127.0.0.5");
    EXPECT_TRUE(fifth.ClosedWithin(2000)) << "the fifth from one address";
    Socket other(server.Port(), "127.0.0.6");
    other.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Status(other.Receive(5000)), "HTTP/1.1 200 OK");
    // A kept-alive connection serves request after request.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(other.Send(Post("/store", "{}")));
        ASSERT_EQ(Status(other.Receive(5000)), "HTTP/1.1 200 OK") << i;
    }
    EXPECT_NE(server.Log().find("127.0.0.5 refused: too many connections"), std::string::npos);
}

TEST_F(HttpFrontTest, SigtermEndsWithinTheShutdownDeadlineWithSlowClientsOpen) {
    ServerProcess server(dir.path(), {"--shutdown-timeout", "2"});
    std::vector<Socket> open;
    for (int i = 0; i < 50; ++i) {
        open.emplace_back(server.Port(), "127.0.0.7");
        open.emplace_back(server.Port(), "127.0.0.8");
        open.back().Send("POST /store HTTP/1.1\r\nHo");
    }
    // One request in the middle of its body: it may finish until the deadline.
    Socket body(server.Port(), "127.0.0.9");
    body.Send("POST /store HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\":");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto [status, took] = server.Terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(took.count(), 2000 + 1500) << "ms";
    for (auto& s : open) EXPECT_TRUE(s.ClosedWithin(100));
}

TEST_F(HttpFrontTest, DatabaseFilesAndFoldersAreTheServersOnly) {
    const auto data = dir.path() / "data";
    {
        ServerProcess server(data, {});
        Socket s(server.Port());
        s.Send(Post("/signup", R"({"flag":"Guest","deviceId":"device-1"})"));
        ASSERT_EQ(Status(s.Receive(10000)), "HTTP/1.1 200 OK");
        for (const char* name : {"game.db", "game.db-wal", "game.db-shm"}) {
            struct stat st {};
            ASSERT_EQ(stat((data / name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        }
        for (const auto& folder : {data, data / "mail", data / "pictures", data / "pictures" / "users"}) {
            struct stat st {};
            ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
        }
    }
}

}  // namespace
}  // namespace gameserver::test
