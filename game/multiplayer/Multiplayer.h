#pragma once
// Online play in one include: the connection to the room service, the lobby screens of the
// menu scene (mode, rooms, waiting room with its chat), and what the game shell installs
// for them.

#include <functional>
#include <string>

namespace MultiplayerHooks {

// The room server to connect to, "host:port": the setting "rooms.address", or the server
// the game starts in process beside its embedded game server (started on the first call,
// so a player who never goes online never runs one). Empty, with the reason in `why`, when
// there is none. Unset: the setting alone.
inline std::function<std::string(std::string* why)> roomServerAddress;

std::string RoomServerAddress(std::string* why);

// The platform's share sheet: on the desktop the text goes to the clipboard. Unset: only
// the dialog that shows the text.
inline std::function<void(const std::string& subject, const std::string& text)> share;
inline void Share(const std::string& subject, const std::string& text) {
    if (share) share(subject, text);
}

}  // namespace MultiplayerHooks

// Makes the multiplayer components known to the scene loader.
void RegisterMultiplayerComponents();
