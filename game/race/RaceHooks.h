#pragma once
// Where the race meets systems that are not part of it: the room service's offline-mode
// flag, the sound manager, the server reports of the race's costs and result, adverts,
// the pause dialog and the way back to the menu. Those systems install themselves here
// at start-up; until they do, a race runs offline, silently, without reports, which is
// what headless runs and tests want.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/platform/Analytics.h"

class GameObject;
class GameplayScript;
class Transform;
struct CurrentRaceBO;

namespace RaceHooks {

enum class Sound { ButtonClick, GameStart, Silence };

// The room service's offline-mode flag. Unset: offline.
inline std::function<bool()> offlineMode;
inline bool IsOfflineMode() { return !offlineMode || offlineMode(); }
// Switches the room service into offline mode (the offline races) or out of it (the online
// lobby). Unset: nothing to switch.
inline std::function<void(bool)> setOfflineMode;
inline void SetOfflineMode(bool on) {
    if (setOfflineMode) setOfflineMode(on);
}

// The sound manager's click sound, game-start and silent states.
inline std::function<void(Sound)> playSound;
inline void Play(Sound s) {
    if (playSound) playSound(s);
}

// Reporting the race's costs to the game server when the race scene starts.
inline std::function<void(GameplayScript&)> raceCostsDue;

// Reporting the player's place and prize (the record's reward fields hold the prize),
// with `target` the result panel's object.
inline std::function<void(GameObject& target, const CurrentRaceBO& race, int place)> raceResultDue;

// An advert break after a race: "TournamentRace", "MultiplayerRace" or "" for a plain one.
inline std::function<void(const std::string& kind)> advertBreak;

// The pause dialog under `parent` with Resume and Exit; `onExit` runs on Exit. Unset: the
// race logs that it cannot pause and goes on.
inline std::function<void(Transform& parent, std::function<void()> onExit)> pauseDialog;

// The message that an online race's room link was lost, under `parent`, with one Ok;
// `onOk` runs on Ok. Unset: the race goes back to the menu at once.
inline std::function<void(Transform& parent, std::function<void()> onOk)> connectionLostDialog;

// An analytics event with one parameter, text or a whole number.
inline std::function<void(const std::string& event, const std::string& key, const AnalyticsValue& value)> analytics;
inline void Log(const std::string& event, const std::string& key, const AnalyticsValue& value) {
    if (analytics) analytics(event, key, value);
}
inline void Log(const std::string& event, const std::string& key, const char* value) {
    Log(event, key, AnalyticsValue{std::string(value)});
}
inline void Log(const std::string& event, const std::string& key, std::int64_t value) {
    Log(event, key, AnalyticsValue{value});
}

// Leaving the race's room and the realtime service before going back to the menu.
inline std::function<void()> leaveRoom;

}  // namespace RaceHooks
