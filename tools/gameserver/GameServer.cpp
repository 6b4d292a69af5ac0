#include "tools/gameserver/GameServer.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/gameserver/Api.h"
#include "tools/gameserver/Pictures.h"

#ifndef CAMELRACE_GAMESERVER_CATALOGUE
#define CAMELRACE_GAMESERVER_CATALOGUE "assets/gameserver/catalogue.json"
#endif

namespace gameserver {
namespace {

std::string HostForUrl(const std::string& host) {
    if (host.empty() || host == "0.0.0.0") return "127.0.0.1";
    if (host == "::") return "[::1]";
    if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
    return host;
}

std::string ErrorJson(const std::string& message) { return Api::Fail(message); }

}  // namespace

struct GameServer::Impl {
    ServerConfig config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Api> api;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;
    std::string baseUrl;

    std::mutex stateMutex;
    std::condition_variable stopped;
    bool running = false;

    std::mutex pictureMutex;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> pictures;

    void Routes();
    void ServePicture(const std::string& key, const std::string& category, std::int64_t id, httplib::Response& res);
};

void GameServer::Impl::ServePicture(const std::string& key, const std::string& category, std::int64_t id,
                                    httplib::Response& res) {
    std::shared_ptr<const std::vector<std::uint8_t>> png;
    {
        std::lock_guard lock(pictureMutex);
        auto it = pictures.find(key);
        if (it != pictures.end()) png = it->second;
    }
    if (!png) {
        png = std::make_shared<const std::vector<std::uint8_t>>(DrawItemPicture(category, id));
        std::lock_guard lock(pictureMutex);
        pictures.emplace(key, png);
    }
    res.set_content(reinterpret_cast<const char*>(png->data()), png->size(), "image/png");
}

void GameServer::Impl::Routes() {
    for (const auto& [path, handler] : Api::Routes()) {
        http->Post(path, [this, path = path, handler = handler](const httplib::Request& req, httplib::Response& res) {
            const auto start = std::chrono::steady_clock::now();
            std::string out;
            bool refused = false;
            try {
                Request r{Body(req.body), req.get_header_value("token"), req.remote_addr};
                out = handler(*api, r);
            } catch (const Refusal& e) {
                refused = true;
                out = Api::Fail(e.what());
            } catch (const std::exception& e) {
                refused = true;
                spdlog::error("{} failed: {}", path, e.what());
                out = Api::Fail(kTryLater);
            }
            res.set_content(out, "application/json");
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Paths and timings only: bodies carry passwords, codes and photos, answers tokens.
            spdlog::debug("POST {} {} in {:.1f} ms", path, refused ? "refused" : "done", ms);
        });
    }
    http->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        Json j;
        j["status"] = true;
        j["result"] = "ok";
        j["schema"] = db->SchemaVersion();
        res.set_content(j.dump(), "application/json");
    });
    // Picture paths are matched whole by these patterns, so a request can never name a file
    // outside the picture folder.
    http->Get(R"(/pictures/catalogue/([A-Za-z]{1,32})/([0-9]{1,12})\.png)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  const std::string category = req.matches[1];
                  const std::int64_t id = std::stoll(req.matches[2]);
                  if (!catalogue->Find(category, id)) {
                      res.status = 404;
                      return;
                  }
                  ServePicture(category + "/" + std::to_string(id), category, id, res);
              });
    http->Get(R"(/pictures/billboards/([0-9]{1,6})/([0-9]{1,3})\.png)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t set = std::stoll(req.matches[1]);
                  const std::int64_t index = std::stoll(req.matches[2]);
                  const CatalogueItem* item = catalogue->Find("Billboards", set);
                  if (!item || index >= item->Int("images")) {
                      res.status = 404;
                      return;
                  }
                  ServePicture("billboards/" + std::to_string(set) + "/" + std::to_string(index), "Billboards",
                               set * 100 + index, res);
              });
    http->Get(R"(/pictures/users/([0-9a-f]{32}\.png))", [this](const httplib::Request& req, httplib::Response& res) {
        std::ifstream in(api->pictureDir / "users" / std::string(req.matches[1]), std::ios::binary);
        if (!in) {
            res.status = 404;
            return;
        }
        std::ostringstream data;
        data << in.rdbuf();
        res.set_content(data.str(), "image/png");
    });
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* why = res.status == 404   ? "Not found"
                          : res.status == 413 ? "The request is too large"
                                              : "Unable to complete request at this time. Please try again later";
        res.set_content(ErrorJson(why), "application/json");
    });
    http->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            spdlog::error("{} failed: {}", req.path, e.what());
        } catch (...) {
            spdlog::error("{} failed", req.path);
        }
        res.status = 500;
        res.set_content(ErrorJson(kTryLater), "application/json");
    });
}

GameServer::GameServer(ServerConfig config) : impl_(std::make_unique<Impl>()) { impl_->config = std::move(config); }

GameServer::~GameServer() { Stop(); }

void GameServer::Start() {
    auto& s = *impl_;
    if (s.running) return;
    auto& cfg = s.config;
    if (cfg.dbPath.empty()) throw std::runtime_error("no database file given (--db FILE)");
    if (cfg.mailDir.empty()) throw std::runtime_error("no mail-drop folder given (--mail-dir DIR)");
    if (cfg.pictureDir.empty()) cfg.pictureDir = cfg.dbPath.parent_path() / "pictures";
    if (cfg.cataloguePath.empty()) cfg.cataloguePath = CAMELRACE_GAMESERVER_CATALOGUE;
    if (!cfg.dbPath.parent_path().empty()) std::filesystem::create_directories(cfg.dbPath.parent_path());

    const bool tls = !cfg.tlsCertificate.empty() || !cfg.tlsPrivateKey.empty();
    if (tls) {
        if (cfg.tlsCertificate.empty() || cfg.tlsPrivateKey.empty()) {
            throw std::runtime_error("HTTPS needs both a certificate and a private key");
        }
        s.http = std::make_unique<httplib::SSLServer>(cfg.tlsCertificate.c_str(), cfg.tlsPrivateKey.c_str());
    } else {
        s.http = std::make_unique<httplib::Server>();
    }
    if (!s.http->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");

    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    // Requests mostly wait on SQLite or argon2, so twice the cores keeps every core busy.
    const std::size_t threads =
        cfg.threadCount > 0 ? static_cast<std::size_t>(cfg.threadCount) : std::max<std::size_t>(8, 2 * hw);
    s.http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Without this every keep-alive answer waits out Nagle's delay.
    s.http->set_tcp_nodelay(true);
    s.http->set_payload_max_length(cfg.maxBodyBytes);
    s.http->set_read_timeout(10, 0);
    s.http->set_write_timeout(10, 0);
    // cpp-httplib gives each connection a worker for as long as it is kept alive, so an idle
    // client must not hold one for long.
    s.http->set_keep_alive_timeout(5);

    // The database comes first: a damaged or newer file must fail the start before the
    // port is taken.
    s.db = std::make_unique<Database>(cfg.dbPath, static_cast<int>(std::min<std::size_t>(threads, 16)));
    s.catalogue = std::make_unique<Catalogue>(*s.db, cfg.cataloguePath);

    if (cfg.listenPort == 0) {
        s.port = s.http->bind_to_any_port(cfg.listenHost);
        if (s.port <= 0) throw std::runtime_error("cannot listen on " + cfg.listenHost);
    } else {
        if (!s.http->bind_to_port(cfg.listenHost, cfg.listenPort)) {
            throw std::runtime_error("cannot listen on " + cfg.listenHost + ":" + std::to_string(cfg.listenPort) +
                                     " (in use, or not an address of this machine?)");
        }
        s.port = cfg.listenPort;
    }
    s.baseUrl = !cfg.publicUrl.empty() ? cfg.publicUrl
                                       : std::string(tls ? "https://" : "http://") + HostForUrl(cfg.listenHost) + ":" +
                                             std::to_string(s.port);
    while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();

    s.api = std::make_unique<Api>(cfg, *s.db, *s.catalogue, s.baseUrl);
    s.Routes();

    {
        std::lock_guard lock(s.stateMutex);
        s.running = true;
    }
    s.listenEnded = false;
    s.thread = std::thread([&s] {
        if (!s.http->listen_after_bind()) spdlog::error("the game server stopped listening");
        s.listenEnded = true;
    });
    // httplib's stop() only reaches a loop that has started; waiting for it here means a
    // Stop() right after Start() cannot miss it and leave the accept loop running.
    while (!s.http->is_running() && !s.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    spdlog::info("game server listening on {} (database {})", s.baseUrl, cfg.dbPath.string());
}

void GameServer::Stop() {
    auto& s = *impl_;
    {
        std::lock_guard lock(s.stateMutex);
        if (!s.running) return;
        s.running = false;
    }
    s.http->stop();
    if (s.thread.joinable()) s.thread.join();
    s.http.reset();
    s.api.reset();
    s.catalogue.reset();
    s.db.reset();
    s.stopped.notify_all();
    spdlog::info("game server stopped");
}

void GameServer::Wait() {
    auto& s = *impl_;
    std::unique_lock lock(s.stateMutex);
    s.stopped.wait(lock, [&] { return !s.running; });
}

int GameServer::Port() const { return impl_->port; }
std::string GameServer::BaseUrl() const { return impl_->baseUrl; }

// ---- Embedded default ------------------------------------------------------------------

EmbeddedServer::EmbeddedServer(std::unique_ptr<GameServer> server)
    : server_(std::move(server)), baseUrl_(server_ ? server_->BaseUrl() : std::string()) {}
EmbeddedServer::EmbeddedServer(EmbeddedServer&&) noexcept = default;
EmbeddedServer& EmbeddedServer::operator=(EmbeddedServer&& other) noexcept {
    if (this != &other) {
        Stop();
        server_ = std::move(other.server_);
        baseUrl_ = std::move(other.baseUrl_);
    }
    return *this;
}
EmbeddedServer::~EmbeddedServer() { Stop(); }

void EmbeddedServer::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "camelrace" / "server";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "camelrace" / "server";
}

EmbeddedServer StartEmbedded(const std::filesystem::path& dataDir) {
    ServerConfig cfg;
    cfg.listenHost = "127.0.0.1";
    cfg.listenPort = 0;
    cfg.dbPath = dataDir / "game.db";
    cfg.mailDir = dataDir / "mail";
    cfg.pictureDir = dataDir / "pictures";
    // A single player's own server on loopback: social sign-in works without the social
    // service, since nobody else can reach it.
    cfg.trustUnverifiedSocialIds = true;
    // Twice the client's connections to one host: pictures and answers never wait for a worker.
    cfg.threadCount = 8;
    auto server = std::make_unique<GameServer>(cfg);
    server->Start();
    return EmbeddedServer(std::move(server));
}

}  // namespace gameserver
