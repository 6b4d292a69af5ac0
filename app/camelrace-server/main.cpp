// camelrace-server --listen ADDR:PORT --db FILE --mail-dir DIR [--room-ticket-key FILE] [--tls-cert PEM --tls-key PEM]
//
// Runs the reference game server until SIGTERM or SIGINT, then finishes the requests in
// flight and closes the database cleanly.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "engine/platform/ListenAddress.h"
#include "tools/gameserver/GameServer.h"

// Gathers flags into a ServerConfig, fits the connection cap to the process's open-file limit, and
// runs one GameServer from it. The order matters: signals are blocked before any thread can exist,
// and the cap is lowered before the server is built from the config. A malformed listen address
// exits with 2 and a failed start with 1. After Start, the main thread blocks in Wait and a
// watcher thread turns the first SIGTERM or SIGINT into a call to Stop.
int main(int argc, char** argv) {
    CLI::App app{"Camel Race game server: accounts, catalogue, races and rewards over HTTP/JSON"};
    std::string listen = "127.0.0.1:8080";
    std::string db, mailDir, pictureDir, catalogue, events, publicUrl, cert, key, roomKey, logLevel = "info";
    int threads = 0;
    bool trustSocial = false;
    gameserver::ServerConfig cfg;
    // The config holds milliseconds but the flags take seconds, so its defaults are converted here
    // to appear in the help, and the final values are converted back after parsing.
    double headTimeout = cfg.headTimeoutMs / 1000.0, bodyTimeout = cfg.bodyTimeoutMs / 1000.0,
           idleTimeout = cfg.idleTimeoutMs / 1000.0, shutdownTimeout = cfg.shutdownTimeoutMs / 1000.0;
    app.add_option("--listen", listen, "address and port to serve on, e.g. 0.0.0.0:8080 (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--db", db, "SQLite database file (created when absent)")->required();
    app.add_option("--mail-dir", mailDir, "mail-drop folder: one .eml file per message sent")->required();
    app.add_option("--picture-dir", pictureDir, "folder for uploaded photos (default: beside the database)");
    app.add_option("--catalogue", catalogue, "catalogue seed file (default: the source tree's assets/gameserver)");
    app.add_option("--events", events, "events file: the daily and weekly event fields to serve (default: generated)");
    app.add_option("--public-url", publicUrl, "base of picture links when clients reach the server by another name");
    app.add_option("--tls-cert", cert, "PEM certificate: serve HTTPS");
    app.add_option("--tls-key", key, "PEM private key of --tls-cert");
    app.add_option(
        "--room-ticket-key", roomKey,
        "Ed25519 key file that signs room tickets (default: room-ticket.key beside the database; made when absent)");
    app.add_option("--threads", threads, "threads running request handlers (default: sized to the machine)");
    app.add_option("--head-timeout", headTimeout, "seconds a client may take to send a request head")
        ->capture_default_str();
    app.add_option("--body-timeout", bodyTimeout, "seconds a client may take to send a request body")
        ->capture_default_str();
    app.add_option("--idle-timeout", idleTimeout, "seconds a kept-alive connection may wait for its next request")
        ->capture_default_str();
    app.add_option("--shutdown-timeout", shutdownTimeout,
                   "seconds requests in flight may take to finish after SIGTERM before connections are closed")
        ->capture_default_str();
    // These two options write straight into the config, so its own values serve as their defaults;
    // the open-file check further down may still lower this one.
    app.add_option("--max-connections", cfg.maxConnections, "open connections at once")->capture_default_str();
    app.add_option("--max-connections-per-address", cfg.maxConnectionsPerAddress,
                   "open connections at once from one client address")
        ->capture_default_str();
    app.add_flag("--trust-unverified-social-ids", trustSocial,
                 "accept social sign-ups without checking them (development only)");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error")->capture_default_str();
    // The macro returns from main by itself, for --help as well as for a bad or missing flag, so
    // nothing below runs in those cases.
    CLI11_PARSE(app, argc, argv);

    // Logs go to stderr; stdout carries only the line saying where the server listens.
    spdlog::set_default_logger(spdlog::stderr_color_mt("server"));
    spdlog::set_level(spdlog::level::from_str(logLevel));
    // Clamps while still in seconds, so the cast to int cannot overflow: 2.5 gives 2500, and the
    // top of 86400 (one day) gives 86400000. Zero or a negative number becomes 1 ms, so 0 does not
    // mean "no timeout".
    const auto ms = [](double seconds) { return static_cast<int>(std::clamp(seconds, 0.001, 86400.0) * 1000); };
    cfg.headTimeoutMs = ms(headTimeout);
    cfg.bodyTimeoutMs = ms(bodyTimeout);
    cfg.idleTimeoutMs = ms(idleTimeout);
    cfg.shutdownTimeoutMs = ms(shutdownTimeout);
    if (!ParseListenAddress(listen, cfg.listenHost, cfg.listenPort)) {
        std::cerr << "--listen wants ADDRESS:PORT, e.g. 127.0.0.1:8080\n";
        return 2;
    }
    cfg.dbPath = db;
    cfg.mailDir = mailDir;
    cfg.pictureDir = pictureDir;
    // With --db data/game.db the key path is data/room-ticket.key. A bare game.db has an empty
    // parent path, which leaves room-ticket.key relative to the working directory.
    cfg.roomTicketKeyPath =
        roomKey.empty() ? std::filesystem::path(db).parent_path() / "room-ticket.key" : std::filesystem::path(roomKey);
    cfg.cataloguePath = catalogue;
    cfg.eventsPath = events;
    cfg.publicUrl = publicUrl;
    cfg.tlsCertificate = cert;
    cfg.tlsPrivateKey = key;
    cfg.threadCount = threads;
    cfg.trustUnverifiedSocialIds = trustSocial;

    // Signals are taken on a thread of their own (sigwait), so shutdown runs as ordinary code
    // rather than inside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads inherit the mask of the thread that creates them, so blocking here, before the
    // server and the watcher exist, leaves sigwait as the one place that takes these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which by default ends the
    // process; ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Each connection is a descriptor: take the hard limit, and keep the connection cap
    // below it so the database and accepts always find one.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Raising the soft limit up to the hard one needs no privilege. The limit is read again
        // afterwards so that the sum below uses what is really in force, even if the change was
        // refused.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        // Holds back 64 descriptors: with a limit of 1024 a cap of 2000 becomes 960, while a cap
        // of 500 stays. An unlimited value turns negative in the signed cast, so the test below
        // leaves the cap alone.
        const auto room = static_cast<long long>(files.rlim_cur) - 64;
        if (room > 0 && cfg.maxConnections > room) {
            spdlog::warn("--max-connections lowered to {} by the open-file limit", room);
            cfg.maxConnections = static_cast<int>(room);
        }
    }

    gameserver::GameServer server(cfg);
    try {
        server.Start();
    } catch (const std::exception& e) {
        spdlog::error("cannot start: {}", e.what());
        return 1;
    }
    std::cout << "camelrace-server listening on " << server.BaseUrl() << std::endl;
    std::thread watcher([&] {
        int sig = 0;
        // Takes one signal and the thread then goes on to Stop. Both signals stay blocked, so a
        // second Ctrl-C does not cut the shutdown short.
        sigwait(&signals, &sig);
        spdlog::info("signal {} received, shutting down", sig);
        server.Stop();
    });
    server.Wait();
    // Stop may still be running on the watcher when Wait returns; joining keeps the server alive
    // until that call ends, and destroying an unjoined std::thread would terminate the process.
    watcher.join();
    return 0;
}
