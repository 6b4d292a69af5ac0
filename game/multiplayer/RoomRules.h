#pragma once
// The rules the clients of a room agree on, as plain functions: the ping indicator's look,
// room names and what a name says about its race, and the bot-list message. The screens of
// the menu-scene lobby and the online lobby scene use them; they never touch the service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "game/records/CurrentRaceBO.h"
#include "game/records/PlayerPropertiesHandler.h"

namespace RoomRules {

// ---- the ping indicator -------------------------------------------------------------------
struct PingLook {
    Color colour;
    float fill = 1;
};
// Green and full below 100 ms, yellow at 0.45 from 100 to 249, red at a quarter from 250.
PingLook ForPing(int ms);
Color Yellow();

// ---- room names --------------------------------------------------------------------------
// Invitation codes and the number that tells rooms of the same name apart: 0..65558.
inline constexpr int kMaxRoomNumber = 65558;
inline constexpr int kRoomPlayers = 6;
inline constexpr const char* kCustomLobby = "Custom";
inline constexpr const char* kPrivateLobby = "Private";

// The parts of a room name: split on ':' with empty parts dropped.
std::vector<std::string> SplitName(std::string_view name);
// A typed room name without the separator, which would shift the parts after it.
std::string WithoutSeparators(std::string_view typed);

// "Quick:" t ":" l ":" n.
std::string QuickRoomName(int t, int l, int n);
// room name ":" t ":" l ":" code (private and custom rooms).
std::string MenuRoomName(std::string_view roomName, int t, int l, int code);

// What a menu-scene room name says about its race: the track (3 (t - 1) + l, None when a
// part names no index) and the whip budget (8, 15, 20 by l; 8 for anything else). A part
// is read by the first of "1", "2", "3" it contains.
struct RaceOfRoom {
    CurrentRaceBO::Track track = CurrentRaceBO::Track::None;
    std::int32_t staminaSteps = 8;
    int t = 0;  // 1..3, 0 when none
    int l = 0;
};
RaceOfRoom MenuRace(std::string_view trackPart, std::string_view lengthPart);
RaceOfRoom MenuRaceOfName(std::string_view roomName);
// The track names shown by index t (1..3): "Al-Marmoom", "Al-Wathba", "Al-Rehma"; anything
// else shows the third. The length shown by l: "4Km", "6KM", "8KM" (8KM for anything else).
std::string TrackNameOf(int t);
std::string LengthTextOf(int l);

// ---- the online lobby scene's rooms --------------------------------------------------------
// Track keys by selector value 1..3; "" for anything else.
std::string LobbyTrackKey(int value);
// room name ":" track key ":" length caption ":" n, the room name cut to what the service
// allows in all.
std::string LobbyRoomName(std::string_view roomName, std::string_view trackKey, std::string_view lengthCaption, int n);
// The race of a lobby-scene room name: the track key part (3, 6, 9 minus 2 for a length
// part holding "4", minus 1 for "6"), 0 when either names nothing; steps 8, 15, 20 when
// the length part is exactly "4", "6", "8", otherwise 8.
RaceOfRoom LobbyRace(std::string_view roomName);

// The length selector's captions, which are the names' length parts: 4, 6 and 8 km.
inline constexpr const char* kLobbyLengths[] = {"4", "6", "8"};
inline constexpr int kLobbyRoomCoins = 500;

// Why a room cannot be made from a track key, a length caption and a typed name (checked
// in that order), or None.
enum class LobbyRefusal { None, Track, Length, Name };
LobbyRefusal CheckLobbyRoom(std::string_view trackKey, std::string_view lengthCaption, std::string_view typedName);

// What a room row reads from a lobby room name: the track shown ("AlMarmoon", "AlWastba",
// "AlRahma", for the key after a ':'), then "-4KM", "-6KM" or "-8KM" for a length part of
// exactly "4", "6" or "8"; the key and the length digit, empty when the name has none.
struct LobbyRow {
    std::string mapName;  // the track alone
    std::string currentMap;
    std::string trackName;
    std::string trackNo;
};
LobbyRow LobbyRowOf(std::string_view roomName);
// The race a row joins: 3, 6 or 9 by the key, minus 2 for "4" and 1 for "6" (0 when either
// names nothing); steps 8, 15, 20 by the length digit, `otherSteps` for anything else.
RaceOfRoom LobbyRowRace(std::string_view trackName, std::string_view trackNo, std::int32_t otherSteps);

// ---- the chat -----------------------------------------------------------------------------
// A chat line cut (between characters) to what the room service carries.
std::string FitChatLine(std::string_view line);
// The first bytes of a UTF-8 text, at most `maxBytes`, never cutting a character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// ---- the bot list ------------------------------------------------------------------------
// The message of one bot; `levelKey` is "Level" (menu-scene rooms) or "level" (the online
// lobby scene's room page).
std::string BotMessage(const PlayerPropertiesHandler& bot, int number, const char* levelKey = "Level");
// The bot a message describes; nullopt (logged by the caller) for a text that is no such
// object. Numbers that do not fit are refused, not wrapped.
std::optional<PlayerPropertiesHandler> BotFromMessage(std::string_view text, const char* levelKey = "Level");

}  // namespace RoomRules
