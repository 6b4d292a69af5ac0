/*
 * Starts a room server inside the process on demand. Offering it only stores the game server's URL
 * and installs a hook; the first call that finds no configured address fetches the ticket key,
 * starts the server and records its address as a setting override, which later calls then return.
 */
#include "app/camelrace/EmbeddedRooms.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "engine/platform/Settings.h"
#include "game/multiplayer/Multiplayer.h"
#include "tools/roomserver/RoomServer.h"

namespace {
std::unique_ptr<roomserver::RoomServer> gRooms;
std::string gGameServer;
}  // namespace

void OfferEmbeddedRoomServer(const std::string& gameServerUrl) {
    gGameServer = gameServerUrl;
    MultiplayerHooks::roomServerAddress = [](std::string* why) -> std::string {
        Settings& settings = Settings::Global();
        std::string address = settings.GetString("rooms.address", "");
        if (!address.empty()) return address;
        if (gGameServer.empty()) {
            if (why) *why = "no room server is configured (rooms.address)";
            return "";
        }
        try {
            roomserver::RoomServerConfig cfg;
            cfg.listenPort = 0;
            // It admits the players whose tickets the embedded game server signs.
            cfg.ticketKeys = {roomserver::FetchTicketKey(gGameServer)};
            auto rooms = std::make_unique<roomserver::RoomServer>(cfg);
            rooms->Start();
            address = "127.0.0.1:" + std::to_string(rooms->Port());
            // Kept only once Start has succeeded: a failure destroys the local server and sets no
            // override, so the next call tries again.
            gRooms = std::move(rooms);
            settings.AddOverride("rooms.address=" + address);
            spdlog::info("camelrace: embedded room server at {}", address);
            return address;
        } catch (const std::exception& e) {
            if (why) *why = std::string("the room server did not start: ") + e.what();
            return "";
        }
    };
}

void StopEmbeddedRoomServer() {
    // The hook goes first, so later requests cannot start another server through it.
    MultiplayerHooks::roomServerAddress = nullptr;
    if (gRooms) gRooms->Stop();
    gRooms.reset();
    gGameServer.clear();
}
