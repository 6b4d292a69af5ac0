#pragma once
// A real room server on a free loopback UDP port, real clients of it, a raw ENet peer for
// sending what no well-behaved client would, and a seeded lossy UDP proxy.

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

#include "engine/realtime/RoomClient.h"
#include "tools/roomserver/RoomServer.h"

namespace roomtest {

using realtime::RoomClient;
using realtime::Value;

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
    for (auto* c : clients) c->Service();
    return done();
}

inline void PumpFor(const std::vector<RoomClient*>& clients, int ms) {
    PumpUntil(
        clients, [] { return false; }, ms);
}

struct Rig {
    realtime::TicketSigner signer = realtime::TicketSigner::Generate();
    std::unique_ptr<roomserver::RoomServer> server;
    std::string address;
    int clientTimeoutMs = 5000;

    explicit Rig(int threads = 2, std::function<void(roomserver::RoomServerConfig&)> tune = {}) {
        spdlog::set_level(spdlog::level::warn);
        roomserver::RoomServerConfig cfg;
        cfg.listenPort = 0;
        cfg.threads = threads;
        cfg.ticketKeys = {signer.Public()};
        cfg.peerTimeoutMinMs = 600;
        cfg.peerTimeoutMaxMs = 1500;
        if (tune) tune(cfg);
        server = std::make_unique<roomserver::RoomServer>(cfg);
        server->Start();
        address = "127.0.0.1:" + std::to_string(server->Port());
    }

    std::string Ticket(const std::string& uid, const std::string& nick, std::int64_t shiftMs = 0) const {
        const std::int64_t now = WallMs() + shiftMs;
        return signer.Issue({uid, nick, now, now + realtime::kTicketLifetimeMs});
    }

    // A connected client signed in as `uid` (nick "Nick-<uid>"), or a failed test.
    std::unique_ptr<RoomClient> Client(const std::string& uid, const std::string& via = "") {
        auto c = std::make_unique<RoomClient>();
        c->Connect({via.empty() ? address : via, Ticket(uid, "Nick-" + uid), "test", clientTimeoutMs});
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
    bool Got(realtime::Sv op, int code = -1) const {
        for (const auto& m : received)
            if (m[0].get<int>() == static_cast<int>(op) &&
                (code < 0 || (op == realtime::Sv::Error ? m[2].get<int>() : m[1].get<int>()) == code))
                return true;
        return false;
    }
    // Gone without a goodbye, as a phone that lost its network.
    void Vanish() {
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

// A UDP relay on loopback that drops, delays and reorders datagrams in both directions,
// drawn from a seeded generator so a failure can be replayed.
class LossyProxy {
public:
    LossyProxy(int serverPort, unsigned seed, double dropRate, int maxDelayMs)
        : rng_(seed), drop_(dropRate), maxDelay_(maxDelayMs) {
        sock_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        server_.sin_family = AF_INET;
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server_.sin_port = htons(static_cast<std::uint16_t>(serverPort));
        thread_ = std::thread([this] { Run(); });
    }
    ~LossyProxy() {
        stop_ = true;
        thread_.join();
        for (auto& [k, s] : upstream_) ::close(s);
        ::close(sock_);
    }
    int port = 0;
    std::atomic<int> dropped{0}, passed{0};

private:
    struct Pending {
        std::chrono::steady_clock::time_point at;
        int fd;
        sockaddr_in to;
        std::vector<char> data;
    };
    // One upstream socket per client, so the server sees each client as its own address.
    int Upstream(const sockaddr_in& client) {
        const auto key = (static_cast<std::uint64_t>(client.sin_addr.s_addr) << 16) | client.sin_port;
        auto it = upstream_.find(key);
        if (it != upstream_.end()) return it->second;
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        upstream_[key] = s;
        clients_[s] = client;
        return s;
    }
    void Queue(int fd, const sockaddr_in& to, const char* data, std::size_t n) {
        std::uniform_real_distribution<double> u(0, 1);
        if (u(rng_) < drop_) {
            ++dropped;
            return;
        }
        ++passed;
        const int delay = std::uniform_int_distribution<int>(0, maxDelay_)(rng_);
        pending_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), fd, to,
                            std::vector<char>(data, data + n)});
    }
    void Run() {
        char buf[65536];
        while (!stop_) {
            std::vector<pollfd> fds{{sock_, POLLIN, 0}};
            for (auto& [fd, c] : clients_) fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 1);
            for (auto& p : fds) {
                if (!(p.revents & POLLIN)) continue;
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const auto n = ::recvfrom(p.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n <= 0) continue;
                if (p.fd == sock_)
                    Queue(Upstream(from), server_, buf, static_cast<std::size_t>(n));
                else
                    Queue(sock_, clients_[p.fd], buf, static_cast<std::size_t>(n));
            }
            // Datagrams leave when their delay is over, so later ones often overtake.
            const auto now = std::chrono::steady_clock::now();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->at <= now) {
                    ::sendto(it->fd, it->data.data(), it->data.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                             sizeof it->to);
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    std::mt19937 rng_;
    double drop_;
    int maxDelay_;
    int sock_ = -1;
    sockaddr_in server_{};
    std::map<std::uint64_t, int> upstream_;
    std::map<int, sockaddr_in> clients_;
    std::vector<Pending> pending_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace roomtest
