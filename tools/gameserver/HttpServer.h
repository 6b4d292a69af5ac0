#pragma once
// The game server's HTTP/1.1 front: event-driven (a few I/O threads serve every connection),
// with the request handlers on a separate worker pool so a slow database step or a password
// hash never holds up reading or writing other connections.
//
// What it guarantees for any client: a deadline for the request head, for the body and for
// an idle kept-alive connection; a body limit per route that holds for every transfer
// encoding and is checked while reading; refusal (400) of ambiguous framing; caps on
// connections per client address and in total; and a shutdown that closes idle
// connections at once and every other one after a deadline.
//
// Boost.Beast stays inside HttpServer.cpp.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gameserver {

struct HttpRequest {
    std::string method;
    std::string path;  // without the query
    std::string body;
    std::string token;                 // the "token" header, possibly empty
    std::string address;               // the client's address
    std::vector<std::string> matches;  // groups of a pattern route
};

struct HttpAnswer {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body;
    bool refused = false;  // logged as a refusal rather than as done
};

using HttpHandler = std::function<HttpAnswer(const HttpRequest&)>;

struct HttpSettings {
    int ioThreads = 0;      // 0: up to 4, never more than the cores
    int workerThreads = 8;  // handlers run here
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds bodyTimeout{30'000};
    std::chrono::milliseconds idleTimeout{20'000};
    std::chrono::milliseconds writeTimeout{10'000};
    std::chrono::milliseconds shutdownTimeout{5'000};
    std::size_t maxHeaderBytes = 16u << 10;
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 128;
    // HTTPS when both are set (PEM files).
    std::filesystem::path tlsCertificate;
    std::filesystem::path tlsPrivateKey;
    // The body of answers the front makes itself (404, 400, 413, ...).
    std::function<std::string(unsigned status)> errorBody;
};

class HttpServer {
public:
    explicit HttpServer(HttpSettings settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are registered before Run. A POST route matches its path exactly and takes
    // bodies up to bodyLimit bytes; a GET route matches the whole path against a pattern.
    void Post(const std::string& path, std::size_t bodyLimit, HttpHandler handler);
    void Get(const std::string& pattern, HttpHandler handler);

    // Binds (port 0 takes a free one) and returns the port. Throws std::runtime_error
    // saying what to fix.
    int Bind(const std::string& host, int port);
    // Starts serving on background threads.
    void Run();
    // Stops accepting, closes idle connections, lets requests in flight finish up to the
    // shutdown deadline, then closes the rest. Idempotent.
    void Stop();

    bool Tls() const;

    struct Impl;  // internal: shared with the connections in HttpServer.cpp

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace gameserver
