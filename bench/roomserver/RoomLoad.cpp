// Load benchmark of the room server (not run by CI): rooms of six, 200 calls a second per
// room, each fanned out to the five others. For each client count it reports the server's
// CPU share, the clients one core would serve at that share, and the fan-out latency
// percentiles (sender's call to each receiver's arrival), and does the same against a bare
// ENet relay that forwards the same packets to the same rooms without a protocol, in the
// same run. Read the figures as ratios to the bare relay: absolute numbers depend on the
// machine and on what else it runs.
//
//   bench_room_load [--clients 600,1200,2400,3600] [--seconds 5]
//
// Each server runs in a child process of its own with one event loop, so /proc tells its
// CPU time apart from the load generator's.
#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/realtime/Protocol.h"
#include "engine/realtime/Ticket.h"
#include "tools/roomserver/RoomServer.h"

namespace {

constexpr int kRoomSize = 6;
constexpr double kRoomRate = 200.0;  // calls a second per room
constexpr int kPeersPerHost = 4000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The bare relay: each packet goes to the other peers of the sender's room (the room is
// the connect data), nothing decoded.
[[noreturn]] void RunRelay(int port) {
    enet_initialize();
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&a, 4095, realtime::kChannelCount, 0, 0);
    if (!host) _exit(3);
    std::vector<std::vector<ENetPeer*>> rooms;
    ENetEvent ev;
    for (;;) {
        if (enet_host_service(host, &ev, 5) <= 0) continue;
        do {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                const auto room = ev.data;
                if (rooms.size() <= room) rooms.resize(room + 1);
                rooms[room].push_back(ev.peer);
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(room));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                auto& r = rooms[reinterpret_cast<std::uintptr_t>(ev.peer->data)];
                std::erase(r, ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                for (ENetPeer* p : rooms[reinterpret_cast<std::uintptr_t>(ev.peer->data)])
                    if (p != ev.peer) enet_peer_send(p, ev.channelID, ev.packet);
                if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
            }
        } while (enet_host_check_events(host, &ev) > 0);
        enet_host_flush(host);
    }
}

[[noreturn]] void RunRooms(int port, realtime::PublicKey key) {
    spdlog::set_level(spdlog::level::err);
    roomserver::RoomServerConfig cfg;
    cfg.listenPort = port;
    cfg.threads = 1;
    cfg.maxClientsPerThread = 4095;
    cfg.ticketKeys = {key};
    roomserver::RoomServer server(cfg);
    server.Start();
    server.Wait();
    _exit(0);
}

int FreePort() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    ENetHost* h = enet_host_create(&a, 1, 1, 0, 0);
    ENetAddress got{};
    enet_socket_get_address(h->socket, &got);
    enet_host_destroy(h);
    return got.port;
}

struct Result {
    int clients = 0;
    double cpuShare = 0;
    double sentPerSecond = 0, receivedPerSecond = 0;
    double p50 = 0, p99 = 0, p999 = 0;  // ms
    int connected = 0;
};

// Runs `clients` simulated clients (rooms of six) against a server for `seconds`.
Result Drive(int port, bool protocol, int clients, double seconds, pid_t serverPid,
             const realtime::TicketSigner* signer) {
    Result r;
    r.clients = clients;
    const int hosts = (clients + kPeersPerHost - 1) / kPeersPerHost;
    std::vector<ENetHost*> hs;
    std::vector<ENetPeer*> peers;
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    for (int h = 0; h < hosts; ++h)
        hs.push_back(enet_host_create(nullptr, kPeersPerHost, realtime::kChannelCount, 0, 0));
    for (int i = 0; i < clients; ++i) {
        ENetPeer* p = enet_host_connect(hs[i / kPeersPerHost], &a, realtime::kChannelCount,
                                        static_cast<enet_uint32>(i / kRoomSize));
        p->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
        peers.push_back(p);
    }
    std::vector<char> ready(clients, 0);
    std::vector<std::int64_t> latencies;
    latencies.reserve(1 << 22);
    std::int64_t received = 0, sent = 0;
    auto serviceAll = [&](auto&& onMessage) {
        ENetEvent ev;
        for (ENetHost* h : hs) {
            while (enet_host_service(h, &ev, 0) > 0) {
                const int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    if (protocol) {
                        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count();
                        auto hello =
                            realtime::Message(realtime::Op::Hello, realtime::kProtocolVersion, "bench",
                                              signer->Issue({"u" + std::to_string(i), "B", now, now + 600'000}));
                        enet_peer_send(ev.peer, 0,
                                       enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
                        auto join =
                            realtime::Message(realtime::Op::JoinOrCreate, "room" + std::to_string(i / kRoomSize), "",
                                              realtime::EncodeOptions({}));
                        enet_peer_send(ev.peer, 0,
                                       enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
                    } else {
                        ready[i] = 1;
                    }
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    onMessage(i, ev.packet);
                    enet_packet_destroy(ev.packet);
                }
            }
        }
    };
    // The payload: the send time, then padding to a typical call's size.
    auto stampOf = [&](const ENetPacket* p) -> std::int64_t {
        if (!protocol) {
            std::int64_t t;
            std::memcpy(&t, p->data, sizeof t);
            return t;
        }
        auto m = realtime::DecodeServerMessage(p->data, p->dataLength, nullptr);
        if (!m || m->op != static_cast<int>(realtime::Sv::Call)) return -1;
        const auto& bin = m->fields[3].get_binary();
        std::int64_t t;
        std::memcpy(&t, bin.data(), sizeof t);
        return t;
    };
    const auto connectUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < connectUntil && std::count(ready.begin(), ready.end(), 1) < clients) {
        serviceAll([&](int i, const ENetPacket* p) {
            auto m = realtime::DecodeServerMessage(p->data, p->dataLength, nullptr);
            if (m && m->op == static_cast<int>(realtime::Sv::Joined)) ready[i] = 1;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.connected = static_cast<int>(std::count(ready.begin(), ready.end(), 1));
    // Let the joins settle, then measure.
    const double perClient = kRoomRate / kRoomSize;
    const std::int64_t interval = static_cast<std::int64_t>(1e9 / perClient);
    std::vector<std::int64_t> next(clients);
    for (int i = 0; i < clients; ++i) next[i] = NowNs() + (interval * i) / clients;
    const double cpu0 = CpuSeconds(serverPid);
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    std::uint8_t pad[40] = {};
    while (std::chrono::steady_clock::now() < end) {
        const std::int64_t now = NowNs();
        for (int i = 0; i < clients; ++i) {
            if (!ready[i] || now < next[i]) continue;
            next[i] += interval;
            std::memcpy(pad, &now, sizeof now);
            std::vector<std::uint8_t> bytes;
            if (protocol) {
                bytes = realtime::Message(realtime::Op::Call, static_cast<int>(realtime::Target::Others),
                                          realtime::Value::array(), static_cast<int>(realtime::kReliableCall), "Move",
                                          realtime::Value::binary(std::vector<std::uint8_t>(pad, pad + sizeof pad)), 0);
            } else {
                bytes.assign(pad, pad + sizeof pad);
            }
            enet_peer_send(peers[i], 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            ++sent;
        }
        for (ENetHost* h : hs) enet_host_flush(h);
        serviceAll([&](int, const ENetPacket* p) {
            const auto t = stampOf(p);
            if (t <= 0) return;
            ++received;
            latencies.push_back(NowNs() - t);
        });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpuShare = (CpuSeconds(serverPid) - cpu0) / wall;
    r.sentPerSecond = static_cast<double>(sent) / wall;
    r.receivedPerSecond = static_cast<double>(received) / wall;
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double q) {
        return latencies.empty()
                   ? 0.0
                   : static_cast<double>(
                         latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))]) /
                         1e6;
    };
    r.p50 = pct(0.50);
    r.p99 = pct(0.99);
    r.p999 = pct(0.999);
    for (ENetPeer* p : peers) enet_peer_disconnect_now(p, 0);
    for (ENetHost* h : hs) {
        enet_host_flush(h);
        enet_host_destroy(h);
    }
    return r;
}

void Print(const char* what, const Result& r) {
    std::printf("%-12s %7d %9d %8.1f%% %12.0f %10.0f %10.0f %8.2f %8.2f %8.2f\n", what, r.clients, r.connected,
                r.cpuShare * 100, r.cpuShare > 0 ? r.clients / r.cpuShare : 0.0, r.sentPerSecond, r.receivedPerSecond,
                r.p50, r.p99, r.p999);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {600, 1200, 2400, 3600};
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seconds") seconds = std::stod(argv[i + 1]);
        if (flag == "--clients") {
            counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(std::stoi(n));
        }
    }
    enet_initialize();
    auto signer = realtime::TicketSigner::Generate();
    const int relayPort = FreePort(), roomsPort = FreePort();
    const pid_t relay = fork();
    if (relay == 0) RunRelay(relayPort);
    const pid_t rooms = fork();
    if (rooms == 0) RunRooms(roomsPort, signer.Public());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::printf("rooms of %d, %.0f calls a second per room, %.0f s a step; servers on one core each\n", kRoomSize,
                kRoomRate, seconds);
    std::printf("%-12s %7s %9s %9s %12s %10s %10s %8s %8s %8s\n", "server", "clients", "in rooms", "cpu",
                "clients/core", "sent/s", "recv/s", "p50 ms", "p99 ms", "p99.9 ms");
    for (int n : counts) {
        Print("bare relay", Drive(relayPort, false, n, seconds, relay, nullptr));
        Print("room server", Drive(roomsPort, true, n, seconds, rooms, &signer));
    }
    kill(relay, SIGKILL);
    kill(rooms, SIGTERM);
    waitpid(relay, nullptr, 0);
    waitpid(rooms, nullptr, 0);
    return 0;
}
