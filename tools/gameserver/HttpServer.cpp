#include "tools/gameserver/HttpServer.h"

#include <utility>  // Boost 1.74's Asio uses std::exchange without including it

#include <spdlog/spdlog.h>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <unordered_map>

namespace gameserver {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// What a refused body may still send before we close: enough for a client to finish
// writing and read the answer, bounded so a refusal cannot be turned into a free sink.
constexpr std::size_t kDrainBytes = 16u << 20;
constexpr auto kDrainTimeout = std::chrono::seconds(2);

struct PostRoute {
    std::size_t bodyLimit;
    HttpHandler handler;
    bool offload;
};
struct GetRoute {
    std::regex pattern;
    HttpHandler handler;
};

// Framing the parser accepts but that two parties could read differently.
bool AmbiguousFraming(const http::request_parser<http::string_body>& parser) {
    const auto& fields = parser.get();
    auto te = fields.find(http::field::transfer_encoding);
    if (te != fields.end() && !beast::iequals(te->value(), "chunked")) return true;
    for (const auto& f : fields) {
        for (char ch : f.value()) {
            if (ch == '\0' || ch == '\r' || ch == '\n') return true;
        }
    }
    return false;
}

// An I/O thread's event loop (a hint of one thread: work it posts to itself skips the
// shared queue's lock), whose pending handlers can be destroyed while every loop is still
// there.
class Loop : public net::io_context {
public:
    Loop() : net::io_context(1) {}
    void DropHandlers() { shutdown(); }
};

}  // namespace

class SessionBase;

struct HttpServer::Impl {
    HttpSettings settings;
    std::map<std::string, PostRoute> posts;
    std::vector<GetRoute> gets;
    std::size_t smallBodyLimit = 16u << 10;

    std::mutex mutex;
    std::condition_variable drained;
    std::unordered_map<std::string, int> perAddress;
    std::map<SessionBase*, std::weak_ptr<SessionBase>> live;
    bool stopping = false;

    std::optional<ssl::context> tls;
    // One event loop for each I/O thread, each connection on one of them for its whole
    // life: a connection's steps never cross threads, so they need no strand, and the loops
    // share no queue or lock (one loop run by many threads spent a third of its time
    // handing work between them). Declared after what sessions touch when they end, so the
    // loops outlive their sessions.
    std::vector<std::unique_ptr<Loop>> loops;
    std::size_t nextLoop = 0;  // the accepting loop's only
    // Keep the I/O threads running while no connection has work, until Stop ends them.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::thread_pool> workers;
    std::vector<std::thread> ioThreads;
    bool listening = false;
    // The shortest allowance of any phase: a connection's deadline timer is never set
    // further ahead than this, so a later phase's deadline is never earlier than the timer
    // and moving it costs nothing (see Session::SetDeadline).
    std::chrono::steady_clock::duration shortestPhase;

    explicit Impl(HttpSettings s) : settings(std::move(s)) {
        const int n = IoThreadCount(settings);
        for (int i = 0; i < n; ++i) loops.push_back(std::make_unique<Loop>());
        shortestPhase = std::min({settings.headTimeout, settings.bodyTimeout, settings.idleTimeout,
                                  settings.writeTimeout});
        shortestPhase = std::max<std::chrono::steady_clock::duration>(shortestPhase, std::chrono::milliseconds(1));
    }
    ~Impl() {
        keepRunning.clear();
        acceptor.reset();
        // A handler of one loop may hold what belongs to another (the accept under way
        // holds a socket of the loop it deals to, and whatever ends with it touches that
        // loop): every loop's handlers go before any loop does.
        for (auto& loop : loops) loop->DropHandlers();
        loops.clear();
    }

    static int IoThreadCount(const HttpSettings& s) {
        if (s.ioThreads > 0) return s.ioThreads;
        return static_cast<int>(std::max(8u, 2 * std::thread::hardware_concurrency()));
    }

    std::string ErrorBody(unsigned status) const { return settings.errorBody ? settings.errorBody(status) : ""; }

    void Accept();
    // Counts a new connection in, or refuses it when a cap is reached or the server stops.
    bool Admit(const std::string& address, const std::shared_ptr<SessionBase>& s);
    void Release(SessionBase* s, const std::string& address);

    struct Found {
        std::size_t bodyLimit;
        const HttpHandler* handler;  // null: 404
        bool offload;
    };
    // Finds the route for a request head.
    Found Route(http::verb method, const std::string& path, std::vector<std::string>& matches) const {
        if (method == http::verb::post) {
            auto it = posts.find(path);
            if (it != posts.end()) return {it->second.bodyLimit, &it->second.handler, it->second.offload};
        } else if (method == http::verb::get) {
            std::smatch m;
            for (const auto& r : gets) {
                if (std::regex_match(path, m, r.pattern)) {
                    for (std::size_t i = 1; i < m.size(); ++i) matches.push_back(m[i].str());
                    return {smallBodyLimit, &r.handler, false};
                }
            }
        }
        return {smallBodyLimit, nullptr, false};
    }
};

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Called on the session's strand when the server stops.
    virtual void BeginShutdown() = 0;
    virtual void ForceClose() = 0;
    virtual net::any_io_executor Executor() = 0;
    bool admitted = false;
};

namespace {

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl* server, Stream stream, std::string address)
        : server_(server), stream_(std::move(stream)), timer_(stream_.get_executor()), address_(std::move(address)) {}
    ~Session() override {
        if (admitted) server_->Release(this, address_);
    }

    net::any_io_executor Executor() override { return stream_.get_executor(); }

    void Start() {
        if constexpr (kTls) {
            SetDeadline(Now() + server_->settings.headTimeout);
            auto self = this->shared_from_this();
            stream_.async_handshake(ssl::stream_base::server, [self](error_code ec) {
                if (self->state_ == State::Closing) return;
                if (ec) return self->Close();
                self->WaitRequest(true);
            });
        } else {
            WaitRequest(true);
        }
    }

    void BeginShutdown() override {
        stopping_ = true;
        if (state_ == State::Idle || state_ == State::Head) Close();
        if (state_ == State::Closing) ForceClose();  // ends a drain
    }
    void ForceClose() override {
        error_code ec;
        Lowest().close(ec);
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;
    enum class State { Idle, Head, Body, Working, Writing, Closing };
    using Clock = std::chrono::steady_clock;

    tcp::socket& Lowest() { return beast::get_lowest_layer(stream_); }
    static Clock::time_point Now() { return Clock::now(); }

    // Every phase (the wait for a request, its head, its body, writing the answer, the
    // drain after a refusal) has a deadline, and one timer watches it. Arming a timer for
    // each read and write cost two extra turns of the event loop a request (the wait and
    // its cancellation); instead the timer runs at most the shortest phase's allowance
    // ahead, and when it fires either the deadline has passed or it goes again. A new
    // phase's deadline is then never earlier than the timer and moves with no timer call;
    // only the short allowances of closing re-arm it.
    void SetDeadline(Clock::time_point deadline) {
        deadline_ = deadline;
        if (!timerArmed_ || deadline < timerAt_) ArmTimer();
    }

    void ArmTimer() {
        timerAt_ = std::min(deadline_, Now() + server_->shortestPhase);
        timerArmed_ = true;
        timer_.expires_at(timerAt_);
        // A weak hold: a waiting timer must not keep a finished connection (and its place
        // under the connection caps) alive.
        std::weak_ptr<Session> weak = this->shared_from_this();
        timer_.async_wait([weak](error_code ec) {
            if (ec == net::error::operation_aborted) return;  // re-armed, or the connection ended
            if (auto self = weak.lock()) self->OnTimer();
        });
    }

    void OnTimer() {
        timerArmed_ = false;
        if (state_ == State::Working) return;  // no deadline while a handler runs; the answer's write sets one
        if (Now() < deadline_) return ArmTimer();
        if (state_ == State::Closing) return ForceClose();  // the drain or the TLS goodbye took too long
        // The operation under way ends with an error and its handler reads this flag.
        timedOut_ = true;
        ForceClose();
    }

    // Waits for the first byte of the next request under the idle deadline; from that byte
    // the head has its own deadline, so a slow head cannot hide behind the idle allowance,
    // and from the end of the head the body has its own.
    void WaitRequest(bool first) {
        if (stopping_) return Close();
        state_ = State::Idle;
        headDone_ = false;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->settings.maxHeaderBytes));
        // The route's limit is set once the head names the route; until then a declared
        // length must not fail the head.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        if (buffer_.size() > 0) return StartHead();
        SetDeadline(Now() + (first ? server_->settings.headTimeout : server_->settings.idleTimeout));
        ReadMore();
    }

    void StartHead() {
        state_ = State::Head;
        started_ = Now();
        SetDeadline(started_ + server_->settings.headTimeout);
        Parse();
    }

    // Reads what the client sends next under the current phase's deadline.
    void ReadMore() {
        auto self = this->shared_from_this();
        const std::size_t room = state_ == State::Body ? 65536 : 4096;
        stream_.async_read_some(buffer_.prepare(room), [self](error_code ec, std::size_t n) {
            if (self->state_ == State::Closing) return;
            self->buffer_.commit(n);
            if (self->timedOut_) {
                if (self->state_ == State::Head) return self->Dropped("the request head was too slow");
                if (self->state_ == State::Body) return self->Dropped("the request body was too slow");
                return self->Close();
            }
            if (!ec) return self->state_ == State::Idle ? self->StartHead() : self->Parse();
            // A client that stops sending inside a request is told so; between requests it
            // has just gone.
            if (ec == net::error::eof && self->parser_->got_some())
                return self->Refuse(400, self->headDone_ ? "malformed request body" : "malformed request head");
            self->Close();
        });
    }

    // Feeds what is buffered to the parser, and reads more only when the parser asks for
    // it: a request that came whole is answered without another turn of the event loop.
    void Parse() {
        for (;;) {
            error_code ec = http::error::need_more;
            std::size_t used = 0;
            if (buffer_.size() > 0) buffer_.consume(used = parser_->put(buffer_.data(), ec));
            if (!headDone_ && parser_->is_header_done()) {
                headDone_ = true;
                if (!OnHead()) return;  // refused, or "100 Continue" on its way
            }
            if (ec == http::error::need_more) return ReadMore();
            if (ec == http::error::header_limit) return Refuse(431, "the request head is too large");
            if (ec == http::error::body_limit) return Refuse(413, "the body is over the route's limit");
            if (ec) return Refuse(400, headDone_ ? "malformed request body" : "malformed request head");
            if (parser_->is_done()) return Dispatch();
            if (used == 0) return ReadMore();  // nothing it could take without more
        }
    }

    // Routes a complete head and sets the body's limit and deadline; false when the
    // request was refused or parsing goes on once "100 Continue" is written.
    bool OnHead() {
        auto& req = parser_->get();
        method_ = std::string(req.method_string());
        const auto target = req.target();
        path_ = std::string(target.substr(0, target.find('?')));
        keepAlive_ = req.keep_alive();
        if (AmbiguousFraming(*parser_)) return Refuse(400, "ambiguous framing"), false;
        matches_.clear();
        auto [limit, handler, offload] = server_->Route(req.method(), path_, matches_);
        handler_ = handler;
        offload_ = offload;
        if (parser_->content_length() && *parser_->content_length() > limit) {
            return Refuse(413, "the body is over the route's limit"), false;
        }
        parser_->body_limit(limit);
        state_ = State::Body;
        const auto bodyDeadline = Now() + server_->settings.bodyTimeout;
        SetDeadline(bodyDeadline);
        if (parser_->is_done()) return true;
        auto expect = req.find(http::field::expect);
        if (expect == req.end() || !beast::iequals(expect->value(), "100-continue")) return true;
        SetDeadline(Now() + server_->settings.writeTimeout);
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto self = this->shared_from_this();
        net::async_write(stream_, net::buffer(kContinue), [self, bodyDeadline](error_code ec, std::size_t) {
            if (self->state_ == State::Closing) return;
            if (ec || self->timedOut_) return self->Close();
            self->SetDeadline(bodyDeadline);
            self->Parse();
        });
        return false;
    }

    void Dispatch() {
        state_ = State::Working;
        if (!handler_) {
            HttpAnswer a;
            a.status = 404;
            a.body = server_->ErrorBody(404);
            a.refused = true;
            return Answer(std::move(a), false);
        }
        auto request = std::make_shared<HttpRequest>();
        auto& req = parser_->get();
        request->method = method_;
        request->path = path_;
        request->body = std::move(req.body());
        if (auto t = req.find("token"); t != req.end()) request->token = std::string(t->value());
        if (auto t = req.find(http::field::if_none_match); t != req.end()) {
            request->ifNoneMatch = std::string(t->value());
            ifNoneMatch_ = request->ifNoneMatch;
        } else {
            ifNoneMatch_.clear();
        }
        request->address = address_;
        request->matches = std::move(matches_);
        auto self = this->shared_from_this();
        auto run = [self, request, handler = handler_] {
            HttpAnswer answer;
            try {
                answer = (*handler)(*request);
            } catch (const std::exception& e) {
                spdlog::error("{} {} failed: {}", request->method, request->path, e.what());
                answer.status = 500;
                answer.body = self->server_->ErrorBody(500);
                answer.refused = true;
            }
            return answer;
        };
        // Most handlers take a database step of a millisecond and run here, on this I/O
        // thread (the other threads serve their connections meanwhile); handlers that may
        // wait long (password hashing) go to the worker pool, so they can never hold up
        // this thread's other connections.
        if (!offload_) return Answer(run(), false);
        net::post(*server_->workers, [self, run] {
            net::post(self->stream_.get_executor(),
                      [self, answer = run()]() mutable { self->Answer(std::move(answer), false); });
        });
    }

    // Answers a request the front refuses itself; the connection closes after it, reading
    // and discarding what the client still sends so it can read the answer.
    void Refuse(unsigned status, const char* why) {
        why_ = why;
        HttpAnswer a;
        a.status = status;
        a.body = server_->ErrorBody(status);
        a.refused = true;
        keepAlive_ = false;
        if (method_.empty()) method_ = "-";
        Answer(std::move(a), true);
    }

    void Dropped(const char* why) {
        spdlog::info("{} refused: {}", address_, why);
        Close();
    }

    void Answer(HttpAnswer answer, bool drain) {
        if (state_ == State::Closing) return;
        state_ = State::Writing;
        drain_ = drain;
        res_ = {};
        res_.version(11);
        if (!answer.etag.empty() && answer.status == 200) {
            if (ifNoneMatch_ == answer.etag || ifNoneMatch_ == "*") {
                answer.status = 304;
                answer.body.clear();
            }
        }
        ifNoneMatch_.clear();
        res_.result(answer.status);
        res_.set(http::field::content_type, answer.contentType);
        if (!answer.etag.empty()) res_.set(http::field::etag, answer.etag);
        res_.body() = std::move(answer.body);
        res_.keep_alive(keepAlive_ && !stopping_ && !drain);
        res_.prepare_payload();
        status_ = answer.status;
        refused_ = answer.refused;
        // Logged before the answer leaves: whoever holds the answer finds its line in the log
        // (a test or script reading the log, or removing its sink, once it has the answer).
        LogRequest();
        SetDeadline(Now() + server_->settings.writeTimeout);
        auto self = this->shared_from_this();
        http::async_write(stream_, res_, [self](error_code ec, std::size_t) {
            if (self->state_ == State::Closing) return;
            if (ec || self->timedOut_) return self->Close();
            if (!self->res_.keep_alive()) return self->Close();
            self->WaitRequest(false);
        });
    }

    void LogRequest() {
        // Paths and timings only: bodies carry passwords, codes and photos, answers tokens.
        if (why_) {
            spdlog::info("{} {} {} {} refused: {}", address_, method_, path_, status_, why_);
            return;
        }
        if (!spdlog::should_log(spdlog::level::debug)) return;
        const auto ms = std::chrono::duration<double, std::milli>(Now() - started_).count();
        spdlog::debug("{} {} {} {} {} in {:.1f} ms", address_, method_, path_, status_, refused_ ? "refused" : "done",
                      ms);
    }

    void Close() {
        if (state_ == State::Closing) return;
        state_ = State::Closing;
        auto self = this->shared_from_this();
        if constexpr (kTls) {
            SetDeadline(Now() + std::chrono::seconds(1));
            stream_.async_shutdown([self](error_code) { self->ForceClose(); });
        } else {
            error_code ec;
            Lowest().shutdown(tcp::socket::shutdown_send, ec);
            if (!drain_ || stopping_ || timedOut_) return ForceClose();
            SetDeadline(Now() + kDrainTimeout);
            Drain();
        }
    }

    void Drain() {
        auto self = this->shared_from_this();
        stream_.async_read_some(net::buffer(scratch_), [self](error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > kDrainBytes) return self->ForceClose();
            self->Drain();
        });
    }

    HttpServer::Impl* server_;  // outlives every session: they end when its loops do
    Stream stream_;
    net::steady_timer timer_;
    std::string address_;
    std::string ifNoneMatch_;  // of the request being answered
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> res_;
    const HttpHandler* handler_ = nullptr;
    bool offload_ = false;
    std::string method_, path_;
    std::vector<std::string> matches_;
    Clock::time_point started_ = Clock::now();
    State state_ = State::Idle;
    Clock::time_point deadline_;  // of the phase under way
    Clock::time_point timerAt_;   // when the timer fires, while timerArmed_
    bool timerArmed_ = false, timedOut_ = false;
    bool headDone_ = false;
    bool keepAlive_ = true, stopping_ = false, drain_ = false, refused_ = false;
    unsigned status_ = 0;
    const char* why_ = nullptr;  // set when the front itself refused the request
    std::size_t drained_ = 0;
    char scratch_[8192];
};

}  // namespace

bool HttpServer::Impl::Admit(const std::string& address, const std::shared_ptr<SessionBase>& s) {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    if (static_cast<int>(live.size()) >= settings.maxConnections) return false;
    auto it = perAddress.find(address);
    if (it != perAddress.end() && it->second >= settings.maxConnectionsPerAddress) return false;
    ++perAddress[address];
    live.emplace(s.get(), s);
    s->admitted = true;
    return true;
}

void HttpServer::Impl::Release(SessionBase* s, const std::string& address) {
    std::lock_guard lock(mutex);
    live.erase(s);
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    if (live.empty()) drained.notify_all();
}

void HttpServer::Impl::Accept() {
    auto* self = this;
    // Connections are dealt to the loops in turn.
    auto& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop, [self](error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor->is_open()) return;
        if (!ec) {
            error_code addrEc;
            auto remote = socket.remote_endpoint(addrEc);
            std::string address = addrEc ? std::string("?") : remote.address().to_string();
            socket.set_option(tcp::no_delay(true), addrEc);
            auto start = [&](auto session) {
                if (!self->Admit(address, session)) {
                    spdlog::info("{} refused: too many connections", address);
                    return;  // the socket closes with the session
                }
                // On its own loop from the first step.
                net::post(session->Executor(), [session] { session->Start(); });
            };
            if (self->tls) {
                using Stream = beast::ssl_stream<tcp::socket>;
                start(std::make_shared<Session<Stream>>(self, Stream(std::move(socket), *self->tls), address));
            } else {
                start(std::make_shared<Session<tcp::socket>>(self, std::move(socket), address));
            }
        } else if (ec == net::error::no_descriptors) {
            // Out of file descriptors: back off briefly instead of spinning on accept.
            spdlog::warn("accept failed: {}", ec.message());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        self->Accept();
    });
}

HttpServer::HttpServer(HttpSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {
    auto& s = impl_->settings;
    const bool tls = !s.tlsCertificate.empty() || !s.tlsPrivateKey.empty();
    if (!tls) return;
    if (s.tlsCertificate.empty() || s.tlsPrivateKey.empty()) {
        throw std::runtime_error("HTTPS needs both a certificate and a private key");
    }
    try {
        impl_->tls.emplace(ssl::context::tls_server);
        impl_->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        impl_->tls->use_certificate_chain_file(s.tlsCertificate.string());
        impl_->tls->use_private_key_file(s.tlsPrivateKey.string(), ssl::context::pem);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot load the TLS certificate or key");
    }
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Tls() const { return impl_->tls.has_value(); }

void HttpServer::Post(const std::string& path, std::size_t bodyLimit, HttpHandler handler, bool offload) {
    impl_->posts[path] = PostRoute{bodyLimit, std::move(handler), offload};
}

void HttpServer::Get(const std::string& pattern, HttpHandler handler) {
    impl_->gets.push_back(GetRoute{std::regex(pattern), std::move(handler)});
}

int HttpServer::Bind(const std::string& host, int port) {
    auto& s = *impl_;
    error_code ec;
    tcp::endpoint endpoint;
    if (auto address = net::ip::make_address(host, ec); !ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(*s.loops.front());
        auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
        if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + " (no such address)");
        endpoint = found.begin()->endpoint();
    }
    s.acceptor.emplace(*s.loops.front());
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) +
                                 " (in use, or not an address of this machine?): " + ec.message());
    }
    return s.acceptor->local_endpoint().port();
}

void HttpServer::Run() {
    auto& s = *impl_;
    if (s.listening || !s.acceptor) return;
    s.workers.emplace(static_cast<std::size_t>(std::max(1, s.settings.workerThreads)));
    for (auto& loop : s.loops) s.keepRunning.push_back(net::make_work_guard(*loop));
    s.Accept();
    for (auto& loop : s.loops) s.ioThreads.emplace_back([&loop = *loop] { loop.run(); });
    s.listening = true;
}

void HttpServer::Stop() {
    auto& s = *impl_;
    if (!s.listening) return;
    s.listening = false;
    std::vector<std::shared_ptr<SessionBase>> sessions;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (auto& [_, weak] : s.live) {
            if (auto p = weak.lock()) sessions.push_back(std::move(p));
        }
    }
    net::post(*s.loops.front(), [&s] {
        error_code ec;
        s.acceptor->close(ec);
    });
    for (auto& session : sessions) net::post(session->Executor(), [session] { session->BeginShutdown(); });
    sessions.clear();
    {
        std::unique_lock lock(s.mutex);
        if (!s.drained.wait_for(lock, s.settings.shutdownTimeout, [&] { return s.live.empty(); })) {
            spdlog::warn("{} connections still open at the shutdown deadline; closing them", s.live.size());
            for (auto& [_, weak] : s.live) {
                if (auto p = weak.lock()) sessions.push_back(std::move(p));
            }
        }
    }
    for (auto& session : sessions) net::post(session->Executor(), [session] { session->ForceClose(); });
    sessions.clear();
    // Handlers still running finish (they hold the database); their answers go nowhere, and
    // the sessions they held end on the closed sockets.
    s.workers->join();
    {
        std::unique_lock lock(s.mutex);
        s.drained.wait_for(lock, std::chrono::seconds(1), [&] { return s.live.empty(); });
    }
    s.keepRunning.clear();
    for (auto& loop : s.loops) loop->stop();
    for (auto& t : s.ioThreads) t.join();
    s.ioThreads.clear();
    s.workers.reset();
    s.acceptor.reset();
}

}  // namespace gameserver
