#pragma once
// A raw TCP connection to a test server from a chosen loopback address (127.0.0.2 ...
// stand for other machines), for what an HTTP client library would not send.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace gameserver::test {

using Clock = std::chrono::steady_clock;

// A raw TCP connection from a chosen loopback address.
class Socket {
public:
    Socket(int port, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        // The local port is left at zero, so the kernel picks a free one and only the source
        // address is fixed.
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    // The moved-from object gives up its descriptor, otherwise both destructors would close it.
    Socket(Socket&& o) noexcept : fd_(o.fd_), connected_(o.connected_) { o.fd_ = -1; }
    Socket(const Socket&) = delete;

    bool Connected() const { return connected_; }
    // Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into a
    // false result instead of a SIGPIPE that would end the test process.
    bool Send(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Readable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
    // What arrives within `ms` or until the server closes; "" for a closed connection.
    std::string Receive(int ms) {
        std::string out;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            const int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            // A remainder under a millisecond rounds to 0, and a negative timeout would make poll
            // wait forever, so the wait is at least 1 ms.
            if (!Readable(std::max(1, left))) break;
            char buf[65536];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            if (AnswerComplete(out)) break;
        }
        return out;
    }
    // True when the server closed the connection within `ms`.
    bool ClosedWithin(int ms) {
        // Bytes that still arrive are read and dropped; only a recv of 0 or an error counts as
        // closed.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (!Readable(50)) continue;
            char buf[4096];
            if (recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
        return false;
    }

private:
    static bool AnswerComplete(const std::string& s) {
        const auto head = s.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        const auto cl = s.find("Content-Length: ");
        if (cl == std::string::npos || cl > head) return true;
        // With the blank line at 40 and a length of 20, the answer is complete at 40 + 4 + 20 = 64
        // bytes; 16 is the length of "Content-Length: ".
        return s.size() >= head + 4 + std::stoul(s.substr(cl + 16));
    }
    int fd_ = -1;
    bool connected_ = false;
};

inline std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
inline std::string Body(const std::string& answer) {
    const auto head = answer.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : answer.substr(head + 4);
}
inline std::string PostRequest(const std::string& path, const std::string& body, const std::string& token = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\ntoken: " + token +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
// One request on a fresh connection from `from`; the answer's body.
inline std::string PostFrom(int port, const char* from, const std::string& path, const std::string& body) {
    Socket s(port, from);
    s.Send(PostRequest(path, body));
    return Body(s.Receive(30000));
}

}  // namespace gameserver::test
