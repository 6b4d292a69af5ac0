#pragma once
// The reference game server: the HTTP/JSON service the game talks to for accounts, the
// catalogue, purchases, camel care, races, events, leaderboards and rewards, with its
// state in one SQLite file. The camelrace-server program and the game's embedded default
// (StartEmbedded) are thin shells around GameServer.
//
// Heavy headers (Boost.Beast, nlohmann/json, SQLite, libsodium) stay in the .cpp files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace gameserver {

struct ServerConfig {
    // Where to listen. Port 0 takes a free port (read it back with GameServer::Port()).
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;

    std::filesystem::path dbPath;         // the SQLite file; created with its schema when absent
    std::filesystem::path mailDir;        // mail drop: one .eml file per message sent
    std::filesystem::path pictureDir;     // uploaded photos; empty: "pictures" beside the database
    std::filesystem::path cataloguePath;  // catalogue seed; empty: the one in the source tree's assets
    // The events a designer sets: a JSON object with "daily" and/or "weekly", each holding
    // the event fields to serve instead of the generated ones ("track_name", "track_length",
    // the needs, prices and prizes; "time_left" stays the server's). Read once at start; a
    // malformed file stops the start. Empty: every event is generated.
    std::filesystem::path eventsPath;

    // Base of the picture links handed to clients. Empty: derived from the listen address.
    std::string publicUrl;

    // HTTPS when both are set (PEM files).
    std::filesystem::path tlsCertificate;
    std::filesystem::path tlsPrivateKey;

    // Threads that run request handlers; 0 sizes the pool to the machine. Connections are
    // served by a few event-driven I/O threads whatever this is.
    int threadCount = 0;

    // Deadlines of a connection: for a request head (from its first byte), for a body, for
    // a kept-alive connection waiting for its next request, and for the requests still in
    // flight when the server stops (then every connection is closed).
    int headTimeoutMs = 10'000;
    int bodyTimeoutMs = 30'000;
    int idleTimeoutMs = 20'000;
    int shutdownTimeoutMs = 5'000;
    // Open connections at once, in total and from one client address.
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 128;

    // Password hashing (argon2id). 0 takes libsodium's interactive defaults; tests lower them.
    unsigned long long passwordOpsLimit = 0;
    std::size_t passwordMemLimit = 0;
    // How many hashes may run at once (each takes passwordMemLimit of memory); 0: half the cores.
    int maxConcurrentHashes = 0;

    // Social sign-up sends an access token this server cannot check with the social
    // service. Off: such sign-ups are refused. On only for development and local play.
    bool trustUnverifiedSocialIds = false;

    // Access tokens end after this long unused, and this long after the sign-in that made
    // them; an account keeps at most this many sessions (a new sign-in ends the least
    // recently used).
    std::int64_t sessionIdleSeconds = 30LL * 24 * 60 * 60;
    std::int64_t sessionLifetimeSeconds = 180LL * 24 * 60 * 60;
    int maxSessionsPerAccount = 10;

    // Sign-in throttling per account name and client address together (so a stranger's
    // failures never lock the owner out at their own address): this many failures are
    // free, then each attempt waits a doubling delay up to the maximum; failures are
    // forgotten after the window. Password changes are throttled the same way.
    int signInFreeFailures = 5;
    int signInMaxDelaySeconds = 15 * 60;
    int signInWindowSeconds = 15 * 60;
    // Password and code hashes (sign-in, sign-up, codes, recovery, password changes) per
    // client address in the window, counted before the hash is made.
    int hashesPerAddress = 30;
    int hashWindowSeconds = 60;
    // Mails with codes per recipient address, and new accounts per client address.
    int mailsPerRecipient = 5;
    int mailWindowSeconds = 15 * 60;
    int newAccountsPerAddress = 20;
    int newAccountWindowSeconds = 60 * 60;

    // A race result reported sooner than the race can be run at the camel's top speed is
    // refused. The embedded server turns it off: the headless game may run races faster
    // than real time, and only the local player plays on it.
    bool checkRaceTime = true;

    // Rewarded-advert credits: at most this many a day, each at most these amounts.
    int advertCreditsPerDay = 10;
    int advertCoinsPerCredit = 100;
    int advertGemsPerCredit = 0;

    // Request bodies above these sizes are refused while they are read (413): the photo
    // upload, whose picture travels as a JSON array of byte values (about four times the
    // picture), and every other route.
    std::size_t maxBodyBytes = 8u << 20;
    std::size_t maxSmallBodyBytes = 16u << 10;
    std::size_t maxPhotoBytes = 1u << 20;
    int maxPhotoSide = 1024;

    // The Ed25519 key that signs room tickets (64 hex digits; made on first start, readable
    // by its owner only). Empty: no tickets, so no online play through this server.
    std::filesystem::path roomTicketKeyPath;

    // Milliseconds since the Unix epoch; tests move it to cross days, weeks and code expiry.
    std::function<std::int64_t()> clock;
};

class GameServer {
public:
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens (or creates and migrates) the database, seeds the catalogue, binds the port and
    // serves on background threads. Throws std::runtime_error saying what to fix.
    void Start();
    // Stops accepting, finishes the requests in flight and closes the database. Idempotent.
    void Stop();
    // Blocks until Stop() has been called (from another thread or a signal watcher).
    void Wait();

    int Port() const;
    // "http://host:port" (or https) as clients reach it; picture links start with it.
    std::string BaseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The game's default server when no address is configured: in process, on a free loopback
// port, with its database, mail drop and pictures under dataDir. Stops when destroyed.
class EmbeddedServer {
public:
    EmbeddedServer() = default;
    explicit EmbeddedServer(std::unique_ptr<GameServer> server);
    EmbeddedServer(EmbeddedServer&&) noexcept;
    EmbeddedServer& operator=(EmbeddedServer&&) noexcept;
    ~EmbeddedServer();

    bool Running() const { return server_ != nullptr; }
    const std::string& BaseUrl() const { return baseUrl_; }
    void Stop();

private:
    std::unique_ptr<GameServer> server_;
    std::string baseUrl_;
};

// $XDG_DATA_HOME/camelrace/server, falling back to ~/.local/share/camelrace/server.
std::filesystem::path DefaultDataDir();

// Starts the embedded server; throws std::runtime_error when it cannot (the message says why).
EmbeddedServer StartEmbedded(const std::filesystem::path& dataDir = DefaultDataDir());

}  // namespace gameserver
