/*
 * Keeps the tier counters in PlayerPrefs and derives the texts and numbers shown for tiers and
 * tracks. Nothing is cached, so each getter reads the stored value.
 */
#include "game/progression/TierProgress.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/records/UserPrefs.h"

namespace TierProgress {

using Keys = UserPrefs::Keys;

// The default of 1 leaves the first tier open for a new player.
std::int32_t UnlockedTiers() { return PlayerPrefs::GetInt(Keys::UnlockTiers, 1); }
std::int32_t TournamentsBought() { return PlayerPrefs::GetInt(Keys::UnlockTiersTournament, 0); }

std::int32_t OpenLevels(std::int32_t tier) {
    // Any call opens level 1 of tier 1 if it was never stored, whichever tier is asked for. On an
    // empty store OpenLevels(3) writes that entry and returns 0.
    const std::string first = Keys::UnlockTierLevels(1);
    if (!PlayerPrefs::HasKey(first)) {
        PlayerPrefs::SetInt(first, 1);
        PlayerPrefs::Save();
    }
    return PlayerPrefs::GetInt(Keys::UnlockTierLevels(tier), 0);
}

std::int32_t OpenTournamentLevels(std::int32_t tier) { return PlayerPrefs::GetInt(Keys::UnlockTierTLevels(tier), 0); }

// Each call raises the count, even for the same tier, so call it once per purchase.
void RecordTournamentBought(std::int32_t tier) {
    PlayerPrefs::SetInt(Keys::UnlockTiersTournament, TournamentsBought() + 1);
    PlayerPrefs::SetInt(Keys::UnlockTierTLevels(tier), 1);
    PlayerPrefs::Save();
}

LevelLabels SingleLevelLabels(std::int32_t n, std::int32_t k) {
    // For n = 2 and k = 3 this gives 900, 9, 450 and 9. The LL constants make the products 64-bit.
    return {150LL * n * k, 2LL * k + 3, 75LL * n * k, 2LL * k + 3};
}

LevelLabels TournamentLabels(std::int32_t n) { return {500LL * n, 8LL * n, 250LL * n, 4LL * n}; }

TrackInfo TrackInfoOf(CurrentRaceBO::Track track) {
    const auto i = static_cast<std::int32_t>(track);
    if (i < 1 || i > 9) return {"-", "-", "-"};
    static constexpr const char* kCountry[3] = {"Dubai", "Abu Dhabi", "Saudi Arabia"};
    static constexpr const char* kTrack[3] = {"Al-Marmoom", "Al-Wathba", "Al-Rehma"};
    // The length comes from the track's name, as the designers name them.
    const std::string_view name = ToString(track);
    std::string length = "-";
    for (const char* km : {"4", "6", "8"})
        if (name.find(km) != std::string_view::npos) {
            length = std::string(km) + " KM";
            break;
        }
    // Each venue covers three consecutive track values: 1 to 3 give 0, 4 to 6 give 1, 7 to 9 give
    // 2.
    const int venue = (i - 1) / 3;
    return {kCountry[venue], kTrack[venue], length};
}

std::string TierText(std::int32_t tier) { return "[ " + std::to_string(tier) + " / 10]"; }

}  // namespace TierProgress
