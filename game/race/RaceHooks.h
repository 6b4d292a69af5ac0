#pragma once
// Where the race meets systems that are not part of it: the room service's offline-mode
// flag, the sound manager, the server report of the race's costs and the result panel.
// Those systems install themselves here at start-up; until they do, a race runs offline,
// silently, without reports, which is what headless runs and tests want.

#include <functional>

class GameplayScript;

namespace RaceHooks {

enum class Sound { ButtonClick, GameStart };

// The room service's offline-mode flag. Unset: offline.
inline std::function<bool()> offlineMode;
inline bool IsOfflineMode() { return !offlineMode || offlineMode(); }

// The sound manager's click sound and game-start state.
inline std::function<void(Sound)> playSound;
inline void Play(Sound s) {
    if (playSound) playSound(s);
}

// Reporting the race's costs to the game server when the race scene starts.
inline std::function<void(GameplayScript&)> raceCostsDue;

}  // namespace RaceHooks
