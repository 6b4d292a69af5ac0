#pragma once
// An HTTP client over libcurl's multi interface, advanced once a frame. A request never
// blocks a frame: Send() only queues it, Poll() moves every transfer on as far as it can
// without waiting, and a finished call is seen by whoever holds it.
//
//   HttpClient client;
//   Subscription poll = client.AttachTo(*Engine::Current());   // Poll() once a frame
//   HttpRequest req{.method = HttpRequest::Method::Post, .url = "http://127.0.0.1:8080/auth",
//                   .headers = {{"Content-Type", "application/json"}}, .body = "{}"};
//   std::shared_ptr<HttpCall> call = client.Send(std::move(req));
//   ... co_await WaitUntil([call] { return call->done(); });
//   const HttpResponse& r = call->response();
//
// Dropping the last reference to an unfinished call aborts its transfer: a screen that goes
// away takes its requests with it. Calls outlive the client harmlessly (they finish as
// failed).
//
// Safety rules built in, not optional: only http and https (redirects included) are
// spoken; HTTPS verifies the peer's certificate and host name against the system store,
// and an extra CA file may be added for a private server, never a switch that turns the
// checks off; every request has a connect and a whole-request time-out; a response may be
// bounded in size.
//
// Implemented: GET and POST with headers and body, status line, response headers, body,
// transport error text, size bound, time-outs, extra CA file, a bound on connections to one
// server (further requests queue for them), background requests that leave a connection to
// the others, and a disk cache with conditional GETs for requests that ask for it
// (HttpCache.h).
// Missing: uploads by stream, cookies, proxies beyond libcurl's environment defaults.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

class Engine;

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    // Sent as given; a header with an empty value is sent empty (not dropped).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // POST only
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds requestTimeout{30'000};
    // PEM file of extra certificate authorities trusted besides the system store.
    std::string extraCaFile;
    // 0: no bound. A larger body ends the transfer with `tooLarge` set.
    std::size_t maxResponseBytes = 0;
    // Redirects are followed only when asked (picture links may redirect; API calls do not).
    bool followRedirects = false;
    // Background requests (pictures) never hold every connection: at most
    // `HttpClient::MaxBackgroundTransfers` run at once and the rest wait in order, so an
    // API call sent after a page of pictures starts at once instead of behind them.
    enum class Priority { Normal, Background };
    Priority priority = Priority::Normal;
    // GET only: answer from the shared disk cache (HttpCache::Shared()) when the server says
    // the stored copy is still current, and keep a new answer that carries validators.
    bool useDiskCache = false;
};

struct HttpResponse {
    // 0 when no status line arrived (unreachable, refused, time-out before headers).
    long status = 0;
    std::string statusLine;                                    // "HTTP/1.1 200 OK", empty when none arrived
    std::vector<std::pair<std::string, std::string>> headers;  // of the final response
    std::string body;
    // Empty when the transfer succeeded; otherwise libcurl's description of what failed.
    std::string error;
    bool tooLarge = false;
    // The server answered "304 Not Modified" and the body is the disk cache's copy; `status`
    // is then 200, the stored answer's.
    bool fromCache = false;

    bool hasHeaders() const { return !statusLine.empty(); }
    // The first header of that name (case-insensitive), or nullptr.
    const std::string* Header(std::string_view name) const;
};

class HttpCall {
public:
    ~HttpCall();
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    bool done() const { return done_; }
    // Valid once done(); while running it holds what has arrived so far.
    const HttpResponse& response() const { return response_; }
    const std::string& url() const { return url_; }
    // Aborts the transfer; the call becomes done with an error.
    void Cancel();

private:
    friend class HttpClient;
    struct Private;
    HttpCall() = default;
    std::shared_ptr<Private> p_;
    std::string url_;
    HttpResponse response_;
    bool done_ = false;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request. A request that cannot even start (a malformed or non-http(s) link)
    // comes back already done, with the reason in its error.
    std::shared_ptr<HttpCall> Send(HttpRequest request);
    // Advances every transfer without waiting and marks the finished ones done.
    void Poll();
    // Transfers still running or waiting to start.
    std::size_t pending() const;
    // Registers Poll() as one of the engine's per-frame pollers.
    [[nodiscard]] Subscription AttachTo(Engine& engine);

    // Open connections to one server at most; further requests queue and reuse them. A
    // server that gives each connection its own worker for as long as the connection is
    // kept alive (the embedded game server has 4 workers and keeps connections 30 s) never
    // gets to a connection beyond its workers while the others sit idle: a page of
    // pictures opening a connection each left every later request hanging until its
    // time-out.
    static constexpr std::size_t MaxConnectionsPerHost = 4;
    // Background transfers running at once: one connection fewer than a server gets, so
    // one is always there for the requests a player waits on.
    static constexpr std::size_t MaxBackgroundTransfers = MaxConnectionsPerHost - 1;

    // Whether `url` names an http or https resource (by its scheme, any letter case).
    static bool IsHttpUrl(std::string_view url);

    struct Impl;  // opaque: libcurl stays out of this header

private:
    std::shared_ptr<Impl> impl_;
};
