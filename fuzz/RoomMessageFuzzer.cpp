// Feeds arbitrary text to what the game reads from other players through the room service:
// room names (split into parts, read as a race by both lobbies' rules and by a lobby row)
// and bot-list messages. Names read as a track always name one of the nine or none; a bot
// read from a message says the same when written out and read again; any name a player can
// type still makes a room name the service takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/realtime/Protocol.h"
#include "game/multiplayer/RoomRules.h"

namespace {
void Check(bool ok) {
    if (!ok) __builtin_trap();
}
bool IsTrack(CurrentRaceBO::Track t) {
    const int v = static_cast<int>(t);
    return v >= 0 && v <= 9;
}
bool Same(const PlayerPropertiesHandler& a, const PlayerPropertiesHandler& b) {
    return a.PlayerLevel == b.PlayerLevel && a.CamelName == b.CamelName && a.Name == b.Name &&
           a.ReinsId == b.ReinsId && a.SaddleId == b.SaddleId && a.JockeyId == b.JockeyId && a.Number == b.Number;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t kept = 0;
    for (const std::string& part : RoomRules::SplitName(text)) {
        Check(!part.empty() && part.find(':') == std::string::npos);
        kept += part.size();
    }
    Check(kept <= text.size());

    const RoomRules::RaceOfRoom menu = RoomRules::MenuRaceOfName(text);
    Check(IsTrack(menu.track) && menu.t >= 0 && menu.t <= 3 && menu.l >= 0 && menu.l <= 3);
    const RoomRules::RaceOfRoom lobby = RoomRules::LobbyRace(text);
    Check(IsTrack(lobby.track) && (lobby.staminaSteps == 8 || lobby.staminaSteps == 15 || lobby.staminaSteps == 20));
    const RoomRules::LobbyRow row = RoomRules::LobbyRowOf(text);
    Check(row.trackNo.empty() || row.trackNo == "4" || row.trackNo == "6" || row.trackNo == "8");
    Check(IsTrack(RoomRules::LobbyRowRace(row.trackName, row.trackNo, 0).track));
    // What the row joins is what the room page starts, for every name that has both parts.
    if (!row.trackName.empty() && !row.trackNo.empty() && RoomRules::SplitName(text).size() > 1 &&
        RoomRules::SplitName(text)[1] == row.trackName)
        Check(RoomRules::LobbyRowRace(row.trackName, row.trackNo, 0).track == lobby.track);

    for (const char* key : {"Level", "level"})
        if (const auto bot = RoomRules::BotFromMessage(text, key)) {
            const auto again = RoomRules::BotFromMessage(RoomRules::BotMessage(*bot, bot->Number, key), key);
            Check(again && Same(*bot, *again));
        }

    if (realtime::ValidText(text, 1 << 20, false)) {
        const std::string typed = RoomRules::WithoutSeparators(text);
        if (!typed.empty()) {
            const std::string name = RoomRules::LobbyRoomName(typed, "ALMarmoom", "8", RoomRules::kMaxRoomNumber);
            Check(realtime::ValidName(name));
            Check(RoomRules::SplitName(name).size() == 4);
            Check(RoomRules::LobbyRace(name).track == CurrentRaceBO::Track::AlMarmoom8KM);
        }
    }
    return 0;
}
