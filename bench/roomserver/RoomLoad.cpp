// Load benchmark of the room server (not run by CI): rooms of six, 200 calls a second per
// room, each fanned out to the five others. For each client count it reports the server's
// CPU share, the clients one core would serve at that share, and the fan-out latency
// percentiles (sender's call to each receiver's arrival), and does the same against a bare
// ENet relay that forwards the same packets to the same rooms without a protocol, in the
// same run. Read the figures as ratios to the bare relay: absolute numbers depend on the
// machine and on what else it runs.
//
//   bench_room_load [--clients 600,1200,2400,3600] [--seconds 5] [--generators N] [--tick-us N]
//
// --tick-us sets both servers' shortest time between passes (the room server's default
// otherwise). "clients/core" is the clients divided by the server's CPU share: read it
// where the server is not saturated (its CPU well under 100%) and p99 meets the goal.
//
// Each server runs in a child process of its own with one event loop, so /proc tells its
// CPU time apart from the load generator's.
#include <enet/enet.h>
#include <poll.h>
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
#include <random>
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
// the connect data), nothing decoded. It runs its host the way the room server does (a
// pass at most every tick, events taken without walking the peers again, one flush), so
// the two differ by the protocol alone.
[[noreturn]] void RunRelay(int port, int peers, int tickMicros) {
    enet_initialize();
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&a, static_cast<std::size_t>(peers), realtime::kChannelCount, 0, 0);
    if (!host) _exit(3);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    const auto tick =
        std::chrono::microseconds(tickMicros >= 0 ? tickMicros : roomserver::RoomServerConfig{}.tickMicros);
    std::vector<std::vector<ENetPeer*>> rooms;
    ENetEvent ev;
    for (;;) {
        pollfd wait{static_cast<int>(host->socket), POLLIN, 0};
        ::poll(&wait, 1, 5);
        const auto tickStart = std::chrono::steady_clock::now();
        while (enet_host_service(host, &ev, 0) > 0) {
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
            pollfd more{static_cast<int>(host->socket), POLLIN, 0};
            if (::poll(&more, 1, 0) <= 0) break;
        }
        enet_host_flush(host);
        std::this_thread::sleep_until(tickStart + tick);
    }
}

[[noreturn]] void RunRooms(int port, realtime::PublicKey key, int peers, int tickMicros) {
    spdlog::set_level(spdlog::level::err);
    roomserver::RoomServerConfig cfg;
    cfg.listenPort = port;
    cfg.threads = 1;
    cfg.maxClientsPerThread = peers;
    cfg.ticketKeys = {key};
    if (tickMicros >= 0) cfg.tickMicros = tickMicros;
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
    double generatorShare = 0;  // the load generator's CPU, in cores
    double sentPerSecond = 0, receivedPerSecond = 0;
    double p50 = 0, p99 = 0, p999 = 0;  // ms
    int connected = 0;
};

// One generator thread: its own ENet host with its share of the clients (whole rooms).
struct Share {
    int first = 0, count = 0;
    int connected = 0;
    std::int64_t sent = 0, received = 0;
    std::vector<std::int64_t> latencies;
};

void Generate(int port, bool protocol, Share& share, const realtime::TicketSigner* signer,
              std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(nullptr, static_cast<std::size_t>(share.count), realtime::kChannelCount, 0, 0);
    std::vector<ENetPeer*> peers;
    for (int k = 0; k < share.count; ++k) {
        const int i = share.first + k;
        ENetPeer* p = enet_host_connect(host, &a, realtime::kChannelCount, static_cast<enet_uint32>(i / kRoomSize));
        p->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(k));
        peers.push_back(p);
    }
    std::vector<char> ready(share.count, 0);
    share.latencies.reserve(1 << 20);
    // The payload: the send time, then padding to a typical call's size. A room server
    // packet may hold several calls.
    auto stamp = [&](std::int64_t t) {
        if (t <= 0) return;
        ++share.received;
        share.latencies.push_back(NowNs() - t);
    };
    auto stampsOf = [&](const ENetPacket* p) {
        std::int64_t t = -1;
        if (!protocol) {
            if (p->dataLength >= sizeof t) std::memcpy(&t, p->data, sizeof t);
            return stamp(t);
        }
        realtime::ForEachMessage(p->data, p->dataLength, [&](const std::uint8_t* data, std::size_t size) {
            auto m = realtime::DecodeServerMessage(data, size, nullptr);
            if (!m) return false;
            if (m->op == static_cast<int>(realtime::Sv::Call) && m->fields[3].is_binary()) {
                const auto& bin = m->fields[3].get_binary();
                if (bin.size() >= sizeof t) std::memcpy(&t, bin.data(), sizeof t);
                stamp(t);
            }
            return true;
        });
    };
    bool measuring = false;
    // Waits up to `waitMs` for the first event, then takes whatever else has come.
    auto service = [&](int waitMs) {
        ENetEvent ev;
        while (enet_host_service(host, &ev, static_cast<enet_uint32>(std::exchange(waitMs, 0))) > 0) {
            const int k = static_cast<int>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                if (!protocol) {
                    ready[k] = 1;
                    continue;
                }
                const int i = share.first + k;
                const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
                auto hello = realtime::Message(realtime::Op::Hello, realtime::kProtocolVersion, "bench",
                                               signer->Issue({"u" + std::to_string(i), "B", now, now + 600'000}));
                enet_peer_send(ev.peer, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
                auto join = realtime::Message(realtime::Op::JoinOrCreate, "room" + std::to_string(i / kRoomSize), "",
                                              realtime::EncodeOptions({}));
                enet_peer_send(ev.peer, 0, enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (protocol && !ready[k]) {
                    realtime::ForEachMessage(ev.packet->data, ev.packet->dataLength,
                                             [&](const std::uint8_t* data, std::size_t size) {
                                                 auto m = realtime::DecodeServerMessage(data, size, nullptr);
                                                 if (m && m->op == static_cast<int>(realtime::Sv::Joined)) ready[k] = 1;
                                                 return m.has_value();
                                             });
                } else if (measuring) {
                    stampsOf(ev.packet);
                }
                enet_packet_destroy(ev.packet);
            }
        }
    };
    while (std::chrono::steady_clock::now() < start) {
        service(1);
    }
    share.connected = static_cast<int>(std::count(ready.begin(), ready.end(), 1));
    const std::int64_t interval = static_cast<std::int64_t>(1e9 / (kRoomRate / kRoomSize));
    std::vector<std::int64_t> next(share.count);
    // Each client at its own moment, drawn from a seeded generator: players' frames are not
    // in step, and a room whose six players all sent at once would flatter the batching.
    std::mt19937_64 rng(static_cast<std::uint64_t>(share.first) * 7919 + 1);
    std::uniform_int_distribution<std::int64_t> phase(0, interval - 1);
    const std::int64_t t0 = NowNs();
    for (int k = 0; k < share.count; ++k) next[k] = t0 + phase(rng);
    measuring = true;
    std::uint8_t pad[40] = {};
    // What is due goes out, what has come is taken, then the thread naps a fifth of a
    // millisecond. It looks at its socket rather than sleeping on it: on loopback the
    // sender's system call delivers the datagram and wakes a sleeping receiver itself, so a
    // generator blocked in poll would bill the server for waking the clients, which on a
    // real network their own machines do. Spinning instead would take cores the server
    // needs on a shared machine.
    while (std::chrono::steady_clock::now() < end) {
        const std::int64_t now = NowNs();
        for (int k = 0; k < share.count; ++k) {
            if (!ready[k] || now < next[k]) continue;
            next[k] += interval;
            std::memcpy(pad, &now, sizeof now);
            std::vector<std::uint8_t> bytes;
            if (protocol)
                bytes = realtime::Message(realtime::Op::Call, static_cast<int>(realtime::Target::Others),
                                          realtime::Value::array(), static_cast<int>(realtime::kReliableCall), "Move",
                                          realtime::Value::binary(std::vector<std::uint8_t>(pad, pad + sizeof pad)), 0);
            else
                bytes.assign(pad, pad + sizeof pad);
            enet_peer_send(peers[k], 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            ++share.sent;
        }
        enet_host_flush(host);
        service(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (ENetPeer* p : peers) enet_peer_disconnect_now(p, 0);
    enet_host_flush(host);
    enet_host_destroy(host);
}

// Runs `clients` simulated clients (rooms of six) against a server for `seconds`, spread
// over generator threads so the generator is not what saturates.
Result Drive(int port, bool protocol, int clients, double seconds, pid_t serverPid,
             const realtime::TicketSigner* signer, int generators) {
    Result r;
    r.clients = clients;
    const int rooms = (clients + kRoomSize - 1) / kRoomSize;
    std::vector<Share> shares(static_cast<std::size_t>(generators));
    for (int g = 0, room = 0; g < generators; ++g) {
        const int mine = rooms / generators + (g < rooms % generators ? 1 : 0);
        shares[g].first = room * kRoomSize;
        shares[g].count = std::min(clients, (room + mine) * kRoomSize) - shares[g].first;
        room += mine;
    }
    const auto start = std::chrono::steady_clock::now() + std::chrono::seconds(3 + clients / 1000);
    const auto end =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (auto& sh : shares)
        if (sh.count > 0) threads.emplace_back([&, s = &sh] { Generate(port, protocol, *s, signer, start, end); });
    std::this_thread::sleep_until(start);
    const double cpu0 = CpuSeconds(serverPid), gen0 = CpuSeconds(getpid());
    std::this_thread::sleep_until(end);
    const double cpu1 = CpuSeconds(serverPid), gen1 = CpuSeconds(getpid());
    r.generatorShare = (gen1 - gen0) / seconds;
    for (auto& t : threads) t.join();
    std::vector<std::int64_t> latencies;
    std::int64_t sent = 0, received = 0;
    for (auto& sh : shares) {
        r.connected += sh.connected;
        sent += sh.sent;
        received += sh.received;
        latencies.insert(latencies.end(), sh.latencies.begin(), sh.latencies.end());
    }
    r.cpuShare = (cpu1 - cpu0) / seconds;
    r.sentPerSecond = static_cast<double>(sent) / seconds;
    r.receivedPerSecond = static_cast<double>(received) / seconds;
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
    return r;
}

void Print(const char* what, const Result& r) {
    std::printf("%-12s %7d %9d %8.1f%% %12.0f %10.0f %10.0f %8.2f %8.2f %8.2f %8.2f\n", what, r.clients, r.connected,
                r.cpuShare * 100, r.cpuShare > 0 ? r.clients / r.cpuShare : 0.0, r.sentPerSecond, r.receivedPerSecond,
                r.p50, r.p99, r.p999, r.generatorShare);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {600, 1200, 2400, 3600};
    double seconds = 5;
    int generators = std::max(1u, std::thread::hardware_concurrency() / 2);
    int tickMicros = -1;  // the server's default
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seconds") seconds = std::stod(argv[i + 1]);
        if (flag == "--generators") generators = std::max(1, std::stoi(argv[i + 1]));
        if (flag == "--tick-us") tickMicros = std::max(0, std::stoi(argv[i + 1]));
        if (flag == "--clients") {
            counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(std::stoi(n));
        }
    }
    enet_initialize();
    auto signer = realtime::TicketSigner::Generate();
    const int relayPort = FreePort(), roomsPort = FreePort();
    // Both servers hold as many peers as the largest step needs: ENet walks all of a
    // host's peer slots on every pass, used or not.
    const int peers = std::min(roomserver::kMaxPeersPerHost, *std::max_element(counts.begin(), counts.end()) + 64);
    const pid_t relay = fork();
    if (relay == 0) RunRelay(relayPort, peers, tickMicros);
    const pid_t rooms = fork();
    if (rooms == 0) RunRooms(roomsPort, signer.Public(), peers, tickMicros);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::printf("rooms of %d, %.0f calls a second per room, %.0f s a step; servers on one core each\n", kRoomSize,
                kRoomRate, seconds);
    std::printf("%-12s %7s %9s %9s %12s %10s %10s %8s %8s %8s %8s\n", "server", "clients", "in rooms", "cpu",
                "clients/core", "sent/s", "recv/s", "p50 ms", "p99 ms", "p99.9 ms", "gen cores");
    for (int n : counts) {
        Print("bare relay", Drive(relayPort, false, n, seconds, relay, nullptr, generators));
        Print("room server", Drive(roomsPort, true, n, seconds, rooms, &signer, generators));
    }
    kill(relay, SIGKILL);
    kill(rooms, SIGTERM);
    waitpid(relay, nullptr, 0);
    waitpid(rooms, nullptr, 0);
    return 0;
}
