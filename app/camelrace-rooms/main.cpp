// camelrace-rooms --listen ADDR:PORT [--game-server URL | --ticket-key HEX|FILE] [--threads N] [--tick-us N]
//                 [--log-level L]
//
// Runs the realtime room server until SIGTERM or SIGINT, then tells its clients it is going
// away and stops.

#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "engine/platform/ListenAddress.h"
#include "tools/roomserver/RoomServer.h"

// Turns the command line into a RoomServerConfig, gathers the public keys that players' tickets
// are checked against, and runs one RoomServer with them. A malformed listen address exits with 2;
// a missing or unreadable key, or a failed start, exits with 1. Once the server has started, the
// main thread stays in Wait while a second thread waits for a signal and calls Stop.
int main(int argc, char** argv) {
    CLI::App app{"Camel Race room server: lobbies, rooms, calls, chat and voice for online races over UDP"};
    std::string listen = "127.0.0.1:5055", gameServer, ticketKey, logLevel = "info";
    int threads = 1;
    int tickUs = roomserver::RoomServerConfig{}.tickMicros;
    app.add_option("--listen", listen,
                   "IPv4 address and UDP port to serve on, e.g. 0.0.0.0:5055 (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--game-server", gameServer,
                   "the game server whose room tickets admit players; its public key is fetched once at start");
    app.add_option(
        "--ticket-key", ticketKey,
        "the game server's public ticket key (64 hex digits, or a file holding them) instead of fetching it");
    app.add_option("--threads", threads, "event loops, one a thread; rooms are spread over them")
        ->capture_default_str();
    app.add_option("--tick-us", tickUs,
                   "shortest time between two passes of a loop, in microseconds: what arrives meanwhile is "
                   "answered together, a packet a player (more delay, less CPU)")
        ->check(CLI::Range(0, 20'000))
        ->capture_default_str();
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    spdlog::set_level(spdlog::level::from_str(logLevel));
    roomserver::RoomServerConfig cfg;
    if (!ParseListenAddress(listen, cfg.listenHost, cfg.listenPort)) {
        std::cerr << "--listen wants ADDRESS:PORT, e.g. 127.0.0.1:5055\n";
        return 2;
    }
    cfg.threads = threads;
    cfg.tickMicros = tickUs;
    try {
        if (!ticketKey.empty()) {
            std::string hex = ticketKey;
            // Exactly 64 characters are taken as the key itself and never opened as a file; any
            // other length is a path. The stream read takes the first word of the file, so a
            // trailing newline does no harm.
            if (hex.size() != 64) {
                std::ifstream in(ticketKey);
                if (!(in >> hex)) throw std::runtime_error("--ticket-key: cannot read " + ticketKey);
            }
            auto key = realtime::ParsePublicKey(hex);
            if (!key) throw std::runtime_error("--ticket-key wants 64 hex digits");
            cfg.ticketKeys.push_back(*key);
        }
        // Given together with --ticket-key, this adds a second key after the first, and an
        // exception from the fetch still ends the start with 1.
        if (!gameServer.empty()) cfg.ticketKeys.push_back(roomserver::FetchTicketKey(gameServer));
        if (cfg.ticketKeys.empty())
            throw std::runtime_error("give --game-server URL (or --ticket-key) so players' tickets can be checked");
    } catch (const std::exception& e) {
        spdlog::error("cannot start: {}", e.what());
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before any thread is created, because new threads inherit this mask. A thread with
    // SIGTERM unblocked could take its default action, which ends the process before Stop is
    // called.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    roomserver::RoomServer server(cfg);
    try {
        server.Start();
    } catch (const std::exception& e) {
        spdlog::error("cannot start: {}", e.what());
        return 1;
    }
    std::cout << "camelrace-rooms listening on " << cfg.listenHost << ":" << server.Port() << std::endl;
    std::thread watcher([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        spdlog::info("signal {} received, shutting down", sig);
        server.Stop();
    });
    server.Wait();
    // The watcher uses server and signals by reference, so both must outlive it.
    watcher.join();
    return 0;
}
