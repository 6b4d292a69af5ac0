#pragma once
// The "--listen" address of the project's servers: "host:port", "[v6]:port", or ":port"
// for every address. Header-only, so the server programs share it without linking more.

#include <cstddef>
#include <exception>
#include <string>

// Splits `text` into `host` (brackets of an IPv6 literal removed; empty means 0.0.0.0) and
// `port` (0 to 65535, 0 for any free port). False for anything else.
inline bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}
