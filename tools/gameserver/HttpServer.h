#pragma once
// The game server's HTTP/1.1 front: event-driven (each I/O thread runs an event loop of its
// own, and each connection lives on one loop, dealt in turn, so a slow or idle client costs
// no thread and a connection's steps never cross threads). Handlers run on the I/O threads;
// routes whose handlers may wait long (password hashing) run on a separate worker pool so
// they can never hold up a loop's other connections.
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
    std::string ifNoneMatch;           // the "If-None-Match" header, possibly empty
    std::string address;               // the client's address
    std::vector<std::string> matches;  // groups of a pattern route
};

struct HttpAnswer {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body;
    bool refused = false;  // logged as a refusal rather than as done
    // A validator of the body (quoted, as sent in "ETag"): a request whose "If-None-Match"
    // names it is answered 304 with no body, so a client's cached copy stands.
    std::string etag;
};

using HttpHandler = std::function<HttpAnswer(const HttpRequest&)>;

struct HttpSettings {
    int ioThreads = 0;      // 0: twice the cores, at least 8 (handlers mostly wait on SQLite)
    int workerThreads = 4;  // for offloaded routes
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
    // bodies up to bodyLimit bytes, its handler on the worker pool when `offload`; a GET
    // route matches the whole path against a pattern.
    void Post(const std::string& path, std::size_t bodyLimit, HttpHandler handler, bool offload = false);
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
