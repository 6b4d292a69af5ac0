// Fetching the game server's ticket key at start-up. After that the room server admits
// players without the game server.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tools/roomserver/RoomServer.h"

namespace roomserver {

// Makes one blocking request and either returns a parsed key or throws std::runtime_error with a
// message meant for whoever starts the server. Connecting and reading have a limit of five seconds
// each, so an unresponsive game server cannot hang the start.
realtime::PublicKey FetchTicketKey(const std::string& gameServerUrl) {
    // Trailing slashes are dropped because the request path brings its own leading slash.
    std::string base = gameServerUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    httplib::Client client(base);
    if (!client.is_valid()) throw std::runtime_error("--game-server wants an address like http://127.0.0.1:8080");
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    auto res = client.Post("/rooms/key", "{}", "application/json");
    if (!res)
        throw std::runtime_error("cannot reach the game server at " + base + " (" + httplib::to_string(res.error()) +
                                 ")");
    if (res->status != 200)
        throw std::runtime_error("the game server at " + base + " answered " + std::to_string(res->status) +
                                 " for its ticket key");
    // With exceptions turned off, broken JSON comes back as a discarded value. The next condition
    // must test for that and for an object first, before it looks up any field.
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.value("status", false) || !j.contains("result") ||
        !j["result"].is_string())
        throw std::runtime_error("the game server at " + base + " has no room ticket key set up (" +
                                 (j.is_object() && j.contains("result") && j["result"].is_string()
                                      ? j["result"].get<std::string>()
                                      : std::string("unexpected answer")) +
                                 ")");
    // A string result is still only text at this point; an empty parse result is turned into an
    // error, so the caller never receives a missing key.
    auto key = realtime::ParsePublicKey(j["result"].get<std::string>());
    if (!key) throw std::runtime_error("the game server at " + base + " sent a malformed ticket key");
    return *key;
}

}  // namespace roomserver
