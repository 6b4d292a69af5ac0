/*
 * Runs the server inside the test process and drives the clients from the test's own thread. Rig
 * starts the server with the public half of its signing key, so the tickets it issues are
 * accepted, and hands out connected clients. These move only while PumpUntil or PumpFor calls
 * Service on them, so a client left out of the list stands still, and after the short time-outs
 * set here the server may drop it. JoinAll brings clients into a room one by one in list order.
 * RawPeer encodes its own messages and has its own Pump, so a test with both kinds serves them in
 * turn.
 */
#pragma once
// A real room server on a free loopback UDP port, real clients of it, a raw ENet peer for
// sending what no well-behaved client would, and a seeded lossy UDP proxy (LossyProxy.h).

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "LossyProxy.h"
#include "engine/realtime/RoomClient.h"
#include "tools/roomserver/RoomServer.h"

namespace roomtest {

using ::LossyProxy;

using realtime::RoomClient;
using realtime::Value;

// Tickets carry wall-clock times, so this uses the system clock. The waits below use the steady
// clock, which a change of the machine's time cannot stretch or cut short.
inline std::int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Services every client until `done` holds or the time runs out.
inline bool PumpUntil(const std::vector<RoomClient*>& clients, const std::function<bool()>& done, int ms = 4000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        for (auto* c : clients) c->Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more pass after the deadline, so a condition met during the last sleep still counts.
    // With ms at 0 this pass is the only one.
    for (auto* c : clients) c->Service();
    return done();
}

// The condition never holds, so the full time is spent. Tests use it to give a message that should
// not come the chance to show up.
inline void PumpFor(const std::vector<RoomClient*>& clients, int ms) {
    PumpUntil(
        clients, [] { return false; }, ms);
}

struct Rig {
    realtime::TicketSigner signer = realtime::TicketSigner::Generate();
    std::unique_ptr<roomserver::RoomServer> server;
    std::string address;
    // Read each time Client is called, so a test that needs more patience sets it before making
    // its clients.
    int clientTimeoutMs = 5000;

    explicit Rig(int threads = 2, std::function<void(roomserver::RoomServerConfig&)> tune = {}) {
        spdlog::set_level(spdlog::level::warn);
        roomserver::RoomServerConfig cfg;
        cfg.listenPort = 0;
        cfg.threads = threads;
        cfg.ticketKeys = {signer.Public()};
        cfg.peerTimeoutMinMs = 600;
        cfg.peerTimeoutMaxMs = 1500;
        // Runs after the defaults and before the server is built, so a test can override any
        // setting above.
        if (tune) tune(cfg);
        server = std::make_unique<roomserver::RoomServer>(cfg);
        server->Start();
        address = "127.0.0.1:" + std::to_string(server->Port());
    }

    // The shift moves issue and expiry together: minus twice the lifetime gives a correctly signed
    // ticket that ran out one lifetime ago.
    std::string Ticket(const std::string& uid, const std::string& nick, std::int64_t shiftMs = 0) const {
        const std::int64_t now = WallMs() + shiftMs;
        return signer.Issue({uid, nick, now, now + realtime::kTicketLifetimeMs});
    }

    // A connected client signed in as `uid` (nick "Nick-<uid>"), or a failed test.
    std::unique_ptr<RoomClient> Client(const std::string& uid, const std::string& via = "") {
        auto c = std::make_unique<RoomClient>();
        c->Connect({via.empty() ? address : via, Ticket(uid, "Nick-" + uid), "test", clientTimeoutMs});
        // Also ends on Disconnected, so a refused sign-in fails at once with its reason and not
        // after the full wait. A failure here does not stop the test, and the client is returned
        // even when it is not connected.
        EXPECT_TRUE(
            PumpUntil({c.get()}, [&] { return c->IsConnected() || c->State() == realtime::ClientState::Disconnected; }))
            << uid << " did not connect";
        EXPECT_TRUE(c->IsConnected()) << uid << ": " << c->LastRefusal();
        return c;
    }
};

// Joins every client to one room (the first creates it); returns when all are in.
inline void JoinAll(const std::vector<RoomClient*>& clients, const std::string& room,
                    realtime::RoomOptions options = {}) {
    // Each client is in before the next one asks, so actor numbers follow the list: the first
    // creates the room and is actor 1. A failed ASSERT leaves only this function, not the calling
    // test.
    for (auto* c : clients) {
        c->JoinOrCreateRoom(room, options);
        ASSERT_TRUE(PumpUntil(clients, [&] { return c->InRoom(); })) << "did not join " << room;
    }
    // Everyone has heard of everyone.
    ASSERT_TRUE(PumpUntil(clients, [&] {
        for (auto* c : clients)
            if (c->CurrentRoom()->PlayerCount() != static_cast<int>(clients.size())) return false;
        return true;
    }));
}

// An ENet peer that speaks the protocol by hand (or not at all).
class RawPeer {
public:
    explicit RawPeer(int port) {
        host_ = enet_host_create(nullptr, 1, realtime::kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port);
        peer_ = enet_host_connect(host_, &a, realtime::kChannelCount, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        ENetEvent ev;
        while (!connected && std::chrono::steady_clock::now() < until)
            if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
    ~RawPeer() {
        if (host_) {
            // After Vanish there is no host left, so no goodbye is sent and nothing is destroyed
            // twice.
            if (peer_ && !vanished_) {
                enet_peer_disconnect_now(peer_, 0);
                enet_host_flush(host_);
            }
            enet_host_destroy(host_);
        }
    }
    void SendBytes(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(peer_, 0, p);
        enet_host_flush(host_);
    }
    void Send(const Value& msg) { SendBytes(realtime::Encode(msg)); }
    // Collects decoded messages for a while; stops early when `until` says so.
    void Pump(int ms, const std::function<bool()>& until = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent ev;
        while (std::chrono::steady_clock::now() < end && !disconnected) {
            // Zero means that nothing came within 2 ms and a negative value is an error; both go
            // on until the time is up.
            if (enet_host_service(host_, &ev, 2) <= 0) {
                if (until && until()) return;
                continue;
            }
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                ++packets;
                largest = std::max(largest, ev.packet->dataLength);
                realtime::ForEachMessage(ev.packet->data, ev.packet->dataLength,
                                         [&](const std::uint8_t* data, std::size_t size) {
                                             auto m = realtime::DecodeServerMessage(data, size, nullptr);
                                             if (m) received.push_back(std::move(m->fields));
                                             return m.has_value();
                                         });
                enet_packet_destroy(ev.packet);
            }
            if (until && until()) return;
        }
    }
    // An Error message carries its code at index 2, the others at index 1. A negative code matches
    // any. The search covers everything received so far, so clear the list first when only new
    // messages should count.
    bool Got(realtime::Sv op, int code = -1) const {
        for (const auto& m : received)
            if (m[0].get<int>() == static_cast<int>(op) &&
                (code < 0 || (op == realtime::Sv::Error ? m[2].get<int>() : m[1].get<int>()) == code))
                return true;
        return false;
    }
    // Gone without a goodbye, as a phone that lost its network.
    void Vanish() {
        // The peer belonged to the destroyed host, so nothing may be sent or pumped after this.
        vanished_ = true;
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    bool connected = false;
    bool disconnected = false;
    std::vector<Value> received;
    int packets = 0;          // packets they came in
    std::size_t largest = 0;  // bytes of the largest

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool vanished_ = false;
};

}  // namespace roomtest
