// The yardstick for the game server's load figures: cpp-httplib with the same settings
// (TCP_NODELAY, a thread pool of the same size) answering a fixed JSON text.
#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::stoi(argv[1]) : 18090;
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::max<std::size_t>(8, 2 * hw);
    httplib::Server server;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_tcp_nodelay(true);
    server.Post("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status":true,"result":"hello"})", "application/json");
    });
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("hello server on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
