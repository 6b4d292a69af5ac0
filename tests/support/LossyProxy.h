#pragma once
// A UDP relay on loopback between clients and a server port, for tests of links that lose,
// delay and reorder datagrams, and of links that are cut. Drops and delays are drawn from
// a seeded generator so a failure can be replayed.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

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
    // From now on nothing passes either way, as when a phone loses its network: the
    // ends are told nothing and find out by their own time-outs.
    void Cut() { cut_ = true; }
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
        if (cut_ || u(rng_) < drop_) {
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
    std::atomic<bool> cut_{false};
    std::thread thread_;
};
