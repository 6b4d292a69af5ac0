/*
 * Builds and reads the colon-joined room names from which clients work out the race, so two
 * clients holding the same name reach the same track, length and step budget. The name builders
 * put track and length right after the room name; SplitName takes them apart, and the race
 * functions turn them into a track number from 1 to 9. The menu scene writes plain indices, the
 * lobby scene writes track keys and length captions. A second pair turns a computer camel into a
 * JSON text and back, with strict checks on the way in. The functions keep no state between calls.
 */
#include "game/multiplayer/RoomRules.h"

#include "engine/realtime/Protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RoomRules {

namespace {
bool Has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }
// The digits are tried in the order 1, 2, 3, wherever they stand in the text: "21" gives 1,
// because "1" is tested first. 0 means that no index was found.
int IndexIn(std::string_view part) {
    if (Has(part, "1")) return 1;
    if (Has(part, "2")) return 2;
    if (Has(part, "3")) return 3;
    return 0;
}
std::int32_t StepsOf(int l) { return l == 2 ? 15 : l == 3 ? 20 : 8; }
}  // namespace

Color Yellow() { return {1, 0.92f, 0.016f, 1}; }

PingLook ForPing(int ms) {
    // 100 ms itself falls between the table's green and yellow rows; it is a middling ping.
    if (ms < 100) return {Color::green(), 1.0f};
    if (ms < 250) return {Yellow(), 0.45f};
    return {Color::red(), 0.25f};
}

std::vector<std::string> SplitName(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A name without a final ':' ends its last part at size(), which moves start to size() + 1 and
    // ends the loop. Dropping empty parts shifts the later ones: ":2:3:5" yields "2", "3", "5", so
    // the readers below would take "3" for the track.
    while (start <= name.size()) {
        std::size_t end = name.find(':', start);
        if (end == std::string_view::npos) end = name.size();
        if (end > start) parts.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string WithoutSeparators(std::string_view typed) {
    std::string s(typed);
    std::erase(s, ':');
    return s;
}

std::string QuickRoomName(int t, int l, int n) {
    return "Quick:" + std::to_string(t) + ":" + std::to_string(l) + ":" + std::to_string(n);
}

std::string MenuRoomName(std::string_view roomName, int t, int l, int code) {
    return std::string(roomName) + ":" + std::to_string(t) + ":" + std::to_string(l) + ":" + std::to_string(code);
}

RaceOfRoom MenuRace(std::string_view trackPart, std::string_view lengthPart) {
    RaceOfRoom r;
    r.t = IndexIn(trackPart);
    r.l = IndexIn(lengthPart);
    r.staminaSteps = StepsOf(r.l);
    // Tracks are numbered in threes, one group per t: t = 2 and l = 3 give 3 * 1 + 3 = 6. If
    // either index is 0 the track stays None, while the steps set above still hold.
    if (r.t && r.l) r.track = static_cast<CurrentRaceBO::Track>(3 * (r.t - 1) + r.l);
    return r;
}

// Works for both menu-scene builders, as they place t and l second and third: "Quick:2:3:17" gives
// t = 2, l = 3, track 6 and 20 steps. Missing parts are read as empty text and give index 0.
RaceOfRoom MenuRaceOfName(std::string_view roomName) {
    const std::vector<std::string> parts = SplitName(roomName);
    return MenuRace(parts.size() > 1 ? parts[1] : "", parts.size() > 2 ? parts[2] : "");
}

std::string TrackNameOf(int t) { return t == 1 ? "Al-Marmoom" : t == 2 ? "Al-Wathba" : "Al-Rehma"; }
std::string LengthTextOf(int l) { return l == 1 ? "4Km" : l == 2 ? "6KM" : "8KM"; }

std::string LobbyTrackKey(int value) {
    switch (value) {
        case 1:
            return "ALMarmoom";
        case 2:
            return "ALWathba";
        case 3:
            return "ALRehma";
        default:
            return "";
    }
}

std::string LobbyRoomName(std::string_view roomName, std::string_view trackKey, std::string_view lengthCaption, int n) {
    const std::string rest = ":" + std::string(trackKey) + ":" + std::string(lengthCaption) + ":" + std::to_string(n);
    // The service takes names of a bounded length: a long typed name is cut (between
    // characters) so that the race's parts always fit behind it.
    return CutUtf8(roomName, realtime::Limits::kMaxNameBytes - std::min(rest.size(), realtime::Limits::kMaxNameBytes)) +
           rest;
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    // In UTF-8 the bytes after a character's first one have the form 10xxxxxx, so the cut steps
    // back until the byte behind it starts a character. A two-byte character with maxBytes 1 is
    // dropped whole. A text that fits entirely skips the loop, which also keeps text[keep] inside
    // the text.
    std::size_t keep = std::min(text.size(), maxBytes);
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return std::string(text.substr(0, keep));
}

std::string FitChatLine(std::string_view line) { return CutUtf8(line, realtime::Limits::kMaxChatBytes); }

RaceOfRoom LobbyRace(std::string_view roomName) {
    const std::vector<std::string> parts = SplitName(roomName);
    const std::string key = parts.size() > 1 ? parts[1] : "";
    const std::string len = parts.size() > 2 ? parts[2] : "";
    RaceOfRoom r;
    int base = Has(key, "ALMarmoom") ? 3 : Has(key, "ALWathba") ? 6 : Has(key, "ALRehma") ? 9 : 0;
    // -1 stands for no known length, since 0 is the real offset of the 8 km race.
    int minus = Has(len, "4") ? 2 : Has(len, "6") ? 1 : Has(len, "8") ? 0 : -1;
    if (base && minus >= 0) {
        // For "ALWathba" and "6" this is 6 - 1 = 5, with t = 6 / 3 = 2 and l = 3 - 1 = 2; that
        // agrees with the menu formula 3 * (2 - 1) + 2.
        r.track = static_cast<CurrentRaceBO::Track>(base - minus);
        r.t = base / 3;
        r.l = 3 - minus;
    }
    r.staminaSteps = len == "6" ? 15 : len == "8" ? 20 : 8;
    return r;
}

LobbyRefusal CheckLobbyRoom(std::string_view trackKey, std::string_view lengthCaption, std::string_view typedName) {
    if (trackKey.empty() || Has(trackKey, "Select")) return LobbyRefusal::Track;
    if (lengthCaption.empty() || Has(lengthCaption, "0")) return LobbyRefusal::Length;
    // The name is tested after its colons are removed, so ":::" is refused like a blank one. An
    // empty first part would be dropped by SplitName and shift the track and length.
    const std::string name = WithoutSeparators(typedName);
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) return LobbyRefusal::Name;
    return LobbyRefusal::None;
}

LobbyRow LobbyRowOf(std::string_view roomName) {
    LobbyRow row;
    // The ':' in the search keeps a typed name from posing as the track: "ALRehma
    // cup:ALWathba:6:12" matches ":ALWathba" and shows "AlWastba-6KM".
    if (Has(roomName, ":ALMarmoom")) {
        row.mapName = "AlMarmoon";
        row.trackName = "ALMarmoom";
    } else if (Has(roomName, ":ALWathba")) {
        row.mapName = "AlWastba";
        row.trackName = "ALWathba";
    } else if (Has(roomName, ":ALRehma")) {
        row.mapName = "AlRahma";
        row.trackName = "ALRehma";
    }
    row.currentMap = row.mapName;
    // Names are joined with ':', so the length is the third part, as the room page reads it.
    const std::vector<std::string> parts = SplitName(roomName);
    const std::string len = parts.size() > 2 ? parts[2] : "";
    for (const char* l : kLobbyLengths)
        if (len == l) {
            row.currentMap += std::string("-") + l + "KM";
            row.trackNo = l;
        }
    return row;
}

RaceOfRoom LobbyRowRace(std::string_view trackName, std::string_view trackNo, std::int32_t otherSteps) {
    RaceOfRoom r;
    // Unlike LobbyRace this compares whole strings, as it takes the key and digit that LobbyRowOf
    // has already picked out. "ALRehma" with "4" gives 9 - 2 = 7; an empty key or digit leaves the
    // track None.
    const int base = trackName == "ALMarmoom" ? 3 : trackName == "ALWathba" ? 6 : trackName == "ALRehma" ? 9 : 0;
    const int minus = trackNo == "4" ? 2 : trackNo == "6" ? 1 : trackNo == "8" ? 0 : -1;
    if (base && minus >= 0) {
        r.track = static_cast<CurrentRaceBO::Track>(base - minus);
        r.t = base / 3;
        r.l = 3 - minus;
    }
    r.staminaSteps = trackNo == "4" ? 8 : trackNo == "6" ? 15 : trackNo == "8" ? 20 : otherSteps;
    return r;
}

// The level travels as a string and the ids and number as integers, the types BotFromMessage
// insists on; changing one side alone makes the messages unreadable. The number comes from the
// parameter, not from bot.Number. The names must be valid UTF-8, or dump() throws.
std::string BotMessage(const PlayerPropertiesHandler& bot, int number, const char* levelKey) {
    nlohmann::ordered_json j;
    j[levelKey] = std::to_string(bot.PlayerLevel);
    j["CamelName"] = bot.CamelName;
    j["Name"] = bot.Name;
    j["ReinsId"] = bot.ReinsId;
    j["SaddleId"] = bot.SaddleId;
    j["JockeyId"] = bot.JockeyId;
    j["Number"] = number;
    return j.dump();
}

std::optional<PlayerPropertiesHandler> BotFromMessage(std::string_view text, const char* levelKey) {
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so is refused by the next line.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto str = [&](const char* k) -> std::optional<std::string> {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto num = [&](const char* k) -> std::optional<std::int64_t> {
        auto it = j.find(k);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    const auto level = str(levelKey);
    const auto camel = str("CamelName");
    const auto name = str("Name");
    const auto reins = num("ReinsId"), saddle = num("SaddleId"), jockey = num("JockeyId"), number = num("Number");
    if (!level || !camel || !name || !reins || !saddle || !jockey || !number) return std::nullopt;
    PlayerPropertiesHandler bot;
    try {
        std::size_t used = 0;
        const long long lv = std::stoll(*level, &used);
        // stoll stops at the first character that is no digit, so the used count is compared with
        // the length: "12x" uses 2 of 3 characters and is refused. Text without a number, or too
        // large for long long, throws and ends in the catch.
        if (used != level->size() || lv < std::numeric_limits<std::int32_t>::min() ||
            lv > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        bot.PlayerLevel = static_cast<std::int32_t>(lv);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (*number < 0 || *number > 1000) return std::nullopt;
    bot.Name = *name;
    bot.CamelName = *camel;
    bot.ReinsId = *reins;
    bot.SaddleId = *saddle;
    bot.JockeyId = *jockey;
    bot.Number = static_cast<std::int32_t>(*number);
    // The user id is not part of the message; this fixed value is set on the receiving side.
    bot.UserId = "BOT";
    return bot;
}

}  // namespace RoomRules
