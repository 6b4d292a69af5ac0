#pragma once
// The realtime room server: lobbies, rooms, properties, remote calls, the master client,
// network-instantiated objects with state sync, synchronised scene loads, chat channels
// and voice relay, over UDP with ENet (protocol in engine/realtime/Protocol.h).
//
// Threads: one event loop per thread, each with its own ENet hosts (one a 4,095 clients) on
// the same UDP port (SO_REUSEPORT: the kernel keeps each client on one socket). Every room is pinned to one
// loop by its name and only that loop touches it; a loop hands work for another loop's
// rooms or clients through that loop's mailbox. The shared directory (room summaries for
// the lobbies, who is connected, chat channels, voice rooms) sits behind one mutex.
//
// Admission: a client proves who it is with a ticket signed by the game server
// (engine/realtime/Ticket.h); the server checks it with the game server's public key.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/realtime/Ticket.h"

namespace roomserver {

inline constexpr int kMaxPeersPerHost = 4095;

struct RoomServerConfig {
    std::string listenHost = "127.0.0.1";  // IPv4; "0.0.0.0" for every interface
    int listenPort = 5055;                 // 0: any free port (read it back with Port())
    int threads = 1;
    // Connections a loop holds. ENet allows at most kMaxPeersPerHost peers a host (UDP
    // socket), so a loop of more has several hosts on the shared port.
    int maxClientsPerThread = 4000;
    int peersPerHost = kMaxPeersPerHost;          // tests lower it to try several hosts a loop
    std::vector<realtime::PublicKey> ticketKeys;  // the game servers whose tickets admit players
    // Milliseconds since the Unix epoch, for the tickets' validity; tests move it.
    std::function<std::int64_t()> clock;
    // A client that stops answering is dropped after this long (ENet's bounds: at least the
    // minimum, at most the maximum, depending on how many packets went unanswered).
    int peerTimeoutMinMs = 3000;
    int peerTimeoutMaxMs = 8000;
    // The shortest time between two ticks of a loop: what clients send meanwhile is handled
    // together and what goes to each client in a tick leaves as one packet a channel. The
    // added delay is at most this; under light load a message is handled when it arrives.
    int tickMicros = 1000;
    // How long a new connection may take to present its ticket.
    int helloTimeoutMs = 10'000;
    // The flood limits (messages a second, sustained and burst); tests lower them.
    double messagesPerSecond = 0;  // 0: the protocol's defaults
    double messageBurst = 0;
};

// What the server holds right now; every count is 0 once everyone has gone.
struct RoomServerStats {
    int sessions = 0;  // connections, signed in or not
    int rooms = 0;
    int actors = 0;  // active and inactive players in rooms
    int buffered = 0;
    int objects = 0;
    int listedRooms = 0;  // directory entries, removed ones excluded
    int chatSubscriptions = 0;
    int voiceMembers = 0;
};

class RoomServer {
public:
    explicit RoomServer(RoomServerConfig config);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the port and starts the loops. Throws std::runtime_error saying what to fix.
    void Start();
    // Tells every client the server is going away, then stops the loops. Idempotent.
    void Stop();
    // Blocks until Stop() is called.
    void Wait();

    int Port() const;
    RoomServerStats Stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The game server's public key, fetched once from "<gameServerUrl>/rooms/key".
// Throws std::runtime_error when it cannot be had.
realtime::PublicKey FetchTicketKey(const std::string& gameServerUrl);

}  // namespace roomserver
