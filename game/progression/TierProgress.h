#pragma once
// The tiers screen's view of the stored unlock counters, and what each level button shows.
// The counters are written by race results (UserPrefs::unlockLevel) and tournament
// purchases; these read them with the defaults the screen uses.

#include <cstdint>
#include <string>

#include "game/records/CurrentRaceBO.h"

namespace TierProgress {

inline constexpr std::int32_t TierCount = 10;
inline constexpr std::int32_t LevelCount = 10;
inline constexpr std::int32_t TournamentLevelCount = 3;

// "UnlockTiers" (default 1): tiers 1..value are open.
std::int32_t UnlockedTiers();
// "UnlockTiersTournament" (default 0): tournaments bought.
std::int32_t TournamentsBought();
// "UnlockTier<n>Levels" (default 0); "UnlockTier1Levels" is stored as 1 the first time it
// is read and found absent, so a new player can play tier 1 level 1.
std::int32_t OpenLevels(std::int32_t tier);
// "UnlockTier<n>TLevels" (default 0).
std::int32_t OpenTournamentLevels(std::int32_t tier);

// Records a bought tournament of `tier`: the count goes up by one and the tier's first
// tournament level opens. Saved at once.
void RecordTournamentBought(std::int32_t tier);

// The labels of a level button: what the race pays and what the player must hold.
struct LevelLabels {
    std::int64_t rewardCoins, rewardGems, requiredCoins, requiredGems;
};
LevelLabels SingleLevelLabels(std::int32_t tier, std::int32_t level);
LevelLabels TournamentLabels(std::int32_t tier);

// The track-info group of a tier page.
struct TrackInfo {
    std::string country, track, length;
};
// For a track value; "-" three times for None or a value outside the enumeration. Country
// and track are English (they are also the term keys of their translations).
TrackInfo TrackInfoOf(CurrentRaceBO::Track track);

// "[ n / 10]".
std::string TierText(std::int32_t tier);

}  // namespace TierProgress
