// The yardstick for the game server's load figures: a bare Boost.Beast server of the same
// shape (event-driven, an event loop of its own on each of as many I/O threads, connections
// dealt to the loops in turn, TCP_NODELAY, keep-alive) answering
// a fixed JSON text on its I/O threads, with no deadlines or limits. load.sh gives it the
// game server's I/O thread count and the game server's request, and asks for an answer as
// long as the game server's ("/hello?size=N": N bytes of JSON), so both pay the same for
// the loopback copies and the ratio is of the game server's own work.
//
//   hello_server PORT [IO_THREADS]
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// {"status":true,"result":"hello"}, or with "?size=N" a JSON text of N bytes (at least
// the 32 of the plain answer), made once per size and kept.
std::string Body(beast::string_view target) {
    static const std::string kHello = R"({"status":true,"result":"hello"})";
    const auto at = target.find("size=");
    if (at == beast::string_view::npos) return kHello;
    const std::size_t size = std::strtoul(std::string(target.substr(at + 5)).c_str(), nullptr, 10);
    if (size <= kHello.size()) return kHello;
    static thread_local std::string made;
    if (made.size() != size) {
        // {"status":true,"result":"xxx...x"}
        made = R"({"status":true,"result":")" + std::string(size - kHello.size() + 5, 'x') + "\"}";
    }
    return made;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket socket) : stream_(std::move(socket)) {}
    net::any_io_executor Executor() { return stream_.get_executor(); }
    void Read() {
        req_ = {};
        http::async_read(stream_, buffer_, req_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->res_ = {};
            self->res_.version(11);
            self->res_.result(http::status::ok);
            self->res_.set(http::field::content_type, "application/json");
            self->res_.body() = Body(self->req_.target());
            self->res_.keep_alive(self->req_.keep_alive());
            self->res_.prepare_payload();
            http::async_write(self->stream_, self->res_, [self](beast::error_code ec, std::size_t) {
                if (!ec && self->res_.keep_alive()) self->Read();
            });
        });
    }

private:
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> req_;
    http::response<http::string_body> res_;
};

using Loops = std::vector<std::unique_ptr<net::io_context>>;

void Accept(tcp::acceptor& acceptor, Loops& loops, std::size_t next) {
    acceptor.async_accept(*loops[next % loops.size()], [&, next](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            auto session = std::make_shared<Session>(std::move(socket));
            net::post(session->Executor(), [session] { session->Read(); });
        }
        Accept(acceptor, loops, next + 1);
    });
}

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::stoi(argv[1]) : 18090;
    const int threads =
        argc > 2 ? std::stoi(argv[2]) : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::signal(SIGPIPE, SIG_IGN);
    Loops loops;
    for (int i = 0; i < threads; ++i) loops.push_back(std::make_unique<net::io_context>(1));
    tcp::acceptor acceptor(*loops.front(),
                           tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    acceptor.listen(net::socket_base::max_listen_connections);
    Accept(acceptor, loops, 0);
    std::printf("hello server on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    std::vector<std::thread> pool;
    for (auto& loop : loops)
        pool.emplace_back([&loop = *loop] {
            auto keep = net::make_work_guard(loop);
            loop.run();
        });
    for (auto& t : pool) t.join();
    return 0;
}
