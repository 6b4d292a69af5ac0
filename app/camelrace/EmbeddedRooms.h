#pragma once
// The room server the game runs in process beside its embedded game server, started only
// when a player first goes online (a player who never does never runs one), and stopped
// before the game server it trusts.

#include <string>

// Offers a room server in process for the game server at `gameServerUrl` (the embedded
// one): installs MultiplayerHooks::roomServerAddress, which answers the setting
// "rooms.address" when it is set and otherwise starts the room server on a free loopback
// port on its first call. An empty URL offers none: only the setting counts.
void OfferEmbeddedRoomServer(const std::string& gameServerUrl);
// Stops the room server if one was started, and takes the offer back.
void StopEmbeddedRoomServer();
