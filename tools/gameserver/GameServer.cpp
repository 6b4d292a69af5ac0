#include "tools/gameserver/GameServer.h"

#include <sched.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/gameserver/Api.h"
#include "tools/gameserver/HttpServer.h"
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

// The cores this process may run on (taskset, a container's cpuset), not all of the
// machine's: threads for cores it cannot use would only queue for the ones it can.
unsigned UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct GameServer::Impl {
    ServerConfig config;
    std::unique_ptr<Database> db;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Api> api;
    std::unique_ptr<HttpServer> http;
    int port = 0;
    std::string baseUrl;

    std::mutex stateMutex;
    std::condition_variable stopped;
    bool running = false;

    std::mutex pictureMutex;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> pictures;

    void Routes();
    HttpAnswer ServePicture(const std::string& key, const std::string& category, std::int64_t id);
};

namespace {

// Pictures carry a validator made from their bytes, so the game's picture cache asks again
// with "If-None-Match" and gets a 304 instead of the same bytes on every start.
HttpAnswer Png(const std::uint8_t* data, std::size_t size) {
    HttpAnswer a;
    a.contentType = "image/png";
    a.body.assign(reinterpret_cast<const char*>(data), size);
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, data, size, nullptr, 0);
    static constexpr char kHex[] = "0123456789abcdef";
    a.etag = "\"";
    for (unsigned char b : digest) {
        a.etag += kHex[b >> 4];
        a.etag += kHex[b & 15];
    }
    a.etag += '"';
    return a;
}

HttpAnswer NotFound() {
    HttpAnswer a;
    a.status = 404;
    a.body = ErrorJson("Not found");
    a.refused = true;
    return a;
}

}  // namespace

// Catalogue pictures are drawn once and kept: in memory for this run and as files beside
// the uploaded photos for the next start. The folder name carries the drawing's version,
// so a change to the drawing code never serves stale pictures.
HttpAnswer GameServer::Impl::ServePicture(const std::string& key, const std::string& category, std::int64_t id) {
    std::shared_ptr<const std::vector<std::uint8_t>> png;
    {
        std::lock_guard lock(pictureMutex);
        auto it = pictures.find(key);
        if (it != pictures.end()) png = it->second;
    }
    if (!png) {
        std::string name = key;
        std::replace(name.begin(), name.end(), '/', '-');  // keys are letters, digits and '/'
        const auto file = config.pictureDir / "drawn-1" / (name + ".png");
        std::vector<std::uint8_t> bytes;
        if (std::ifstream in{file, std::ios::binary}) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (bytes.empty()) {
            bytes = DrawItemPicture(category, id);
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            const auto tmp = file.string() + "." + RandomHex(4) + ".tmp";
            if (std::ofstream out{tmp, std::ios::binary}) {
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                out.close();
                if (out) std::filesystem::rename(tmp, file, ec);
            }
            std::filesystem::remove(tmp, ec);  // gone after a rename; a failed write leaves nothing
        }
        png = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        std::lock_guard lock(pictureMutex);
        pictures.emplace(key, png);
    }
    return Png(png->data(), png->size());
}

void GameServer::Impl::Routes() {
    for (const auto& [path, handler] : Api::Routes()) {
        const std::size_t limit = Api::LargeBody(path) ? config.maxBodyBytes : config.maxSmallBodyBytes;
        http->Post(
            path, limit,
            [this, path = path, handler = handler](const HttpRequest& req) {
                HttpAnswer answer;
                try {
                    Request r{Body(req.body, Api::LargeBody(path) ? config.maxPhotoBytes + 64 : kMaxBodyElements),
                              req.token, req.address};
                    answer.body = handler(*api, r);
                } catch (const Refusal& e) {
                    answer.body = Api::Fail(e.what());
                } catch (const std::exception& e) {
                    spdlog::error("{} failed: {}", path, e.what());
                    answer.body = Api::Fail(kTryLater);
                }
                try {
                    api->TouchSessions();
                } catch (const std::exception& e) {
                    spdlog::warn("cannot record a session's use: {}", e.what());
                }
                answer.refused = Api::IsRefusal(answer.body);
                return answer;
            },
            Api::Slow(path));
    }
    http->Get("/health", [this](const HttpRequest&) {
        Json j;
        j["status"] = true;
        j["result"] = "ok";
        j["schema"] = db->SchemaVersion();
        HttpAnswer a;
        a.body = j.dump();
        return a;
    });
    // Picture paths are matched whole by these patterns, so a request can never name a file
    // outside the picture folder.
    http->Get(R"(/pictures/catalogue/([A-Za-z]{1,32})/([0-9]{1,12})\.png)", [this](const HttpRequest& req) {
        const std::string& category = req.matches[0];
        const std::int64_t id = std::stoll(req.matches[1]);
        if (!catalogue->Find(category, id)) return NotFound();
        return ServePicture(category + "/" + std::to_string(id), category, id);
    });
    http->Get(R"(/pictures/billboards/([0-9]{1,6})/([0-9]{1,3})\.png)", [this](const HttpRequest& req) {
        const std::int64_t set = std::stoll(req.matches[0]);
        const std::int64_t index = std::stoll(req.matches[1]);
        const CatalogueItem* item = catalogue->Find("Billboards", set);
        if (!item || index >= item->Int("images")) return NotFound();
        return ServePicture("billboards/" + std::to_string(set) + "/" + std::to_string(index), "Billboards",
                            set * 100 + index);
    });
    http->Get(R"(/pictures/users/([0-9a-f]{32}\.png))", [this](const HttpRequest& req) {
        std::ifstream in(api->pictureDir / "users" / req.matches[0], std::ios::binary);
        if (!in) return NotFound();
        std::ostringstream data;
        data << in.rdbuf();
        const std::string bytes = data.str();
        return Png(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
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
    if (!cfg.dbPath.parent_path().empty()) CreatePrivateDirectories(cfg.dbPath.parent_path());

    const unsigned hw = UsableCores();
    // Handlers mostly wait on SQLite or argon2, so twice the cores keeps every core busy.
    const int threads = cfg.threadCount > 0 ? cfg.threadCount : static_cast<int>(std::max(8u, 2 * hw));
    HttpSettings hs;
    hs.ioThreads = threads;
    // Password hashing runs on at most half the cores at once; a few more threads let the
    // waiting ones queue without taking I/O threads.
    hs.workerThreads = std::max(4, static_cast<int>(hw));
    hs.headTimeout = std::chrono::milliseconds(cfg.headTimeoutMs);
    hs.bodyTimeout = std::chrono::milliseconds(cfg.bodyTimeoutMs);
    hs.idleTimeout = std::chrono::milliseconds(cfg.idleTimeoutMs);
    hs.writeTimeout = std::chrono::milliseconds(cfg.bodyTimeoutMs);
    hs.shutdownTimeout = std::chrono::milliseconds(cfg.shutdownTimeoutMs);
    hs.maxConnections = cfg.maxConnections;
    hs.maxConnectionsPerAddress = cfg.maxConnectionsPerAddress;
    hs.tlsCertificate = cfg.tlsCertificate;
    hs.tlsPrivateKey = cfg.tlsPrivateKey;
    hs.errorBody = [](unsigned status) {
        return ErrorJson(status == 404   ? "Not found"
                         : status == 413 ? "The request is too large"
                         : status == 400 || status == 431
                             ? "Invalid request"
                             : "Unable to complete request at this time. Please try again later");
    };
    s.http = std::make_unique<HttpServer>(std::move(hs));
    const bool tls = s.http->Tls();

    // The database and the events file come first: a damaged or newer file must fail the
    // start before the port is taken.
    Json events = LoadEventOverrides(cfg.eventsPath);
    s.db = std::make_unique<Database>(cfg.dbPath, std::min(threads, 16));
    s.catalogue = std::make_unique<Catalogue>(*s.db, cfg.cataloguePath);

    s.port = s.http->Bind(cfg.listenHost, cfg.listenPort);
    s.baseUrl = !cfg.publicUrl.empty() ? cfg.publicUrl
                                       : std::string(tls ? "https://" : "http://") + HostForUrl(cfg.listenHost) + ":" +
                                             std::to_string(s.port);
    while (!s.baseUrl.empty() && s.baseUrl.back() == '/') s.baseUrl.pop_back();

    s.api = std::make_unique<Api>(cfg, *s.db, *s.catalogue, s.baseUrl);
    s.api->eventOverrides = std::move(events);
    s.Routes();
    s.http->Run();
    {
        std::lock_guard lock(s.stateMutex);
        s.running = true;
    }
    spdlog::info("game server listening on {} (database {})", s.baseUrl, cfg.dbPath.string());
}

void GameServer::Stop() {
    auto& s = *impl_;
    {
        std::lock_guard lock(s.stateMutex);
        if (!s.running) return;
        s.running = false;
    }
    s.http->Stop();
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
    // The folder is the game's own: it holds the local account's database.
    CreatePrivateDirectories(dataDir);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    ServerConfig cfg;
    cfg.listenHost = "127.0.0.1";
    cfg.listenPort = 0;
    cfg.dbPath = dataDir / "game.db";
    cfg.mailDir = dataDir / "mail";
    cfg.pictureDir = dataDir / "pictures";
    cfg.roomTicketKeyPath = dataDir / "room-ticket.key";
    // A designer (or a test) sets the events of the local server by dropping this file in.
    if (std::error_code ec; std::filesystem::exists(dataDir / "events.json", ec))
        cfg.eventsPath = dataDir / "events.json";
    // A single player's own server on loopback: social sign-in works without the social
    // service, since nobody else can reach it.
    cfg.trustUnverifiedSocialIds = true;
    cfg.checkRaceTime = false;
    // Twice the client's connections to one host: pictures and answers never wait for a worker.
    cfg.threadCount = 8;
    auto server = std::make_unique<GameServer>(cfg);
    server->Start();
    return EmbeddedServer(std::move(server));
}

}  // namespace gameserver
