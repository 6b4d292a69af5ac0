/*
 * Converts race tracks to their names and back through one table, so both directions agree.
 */
#include "game/records/CurrentRaceBO.h"

#include <array>

namespace {

// Positions must follow the enumeration: AlWathba6KM is 4 + 1 = 5, the sixth entry.
constexpr std::array<std::string_view, 10> kTrackNames = {
    "None",        "AlMarmoom4KM", "AlMarmoom6KM", "AlMarmoom8KM", "AlWathba4KM",
    "AlWathba6KM", "AlWathba8KM",  "AlRehma4KM",   "AlRehma6KM",   "AlRehma8KM",
};

}  // namespace

std::string_view ToString(CurrentRaceBO::Track track) {
    const auto i = static_cast<std::size_t>(track);
    return i < kTrackNames.size() ? kTrackNames[i] : kTrackNames[0];
}

std::optional<CurrentRaceBO::Track> TrackFromName(std::string_view name) {
    for (std::size_t i = 0; i < kTrackNames.size(); ++i)
        if (kTrackNames[i] == name) return static_cast<CurrentRaceBO::Track>(i);
    // Matching is exact, case included. "None" is a match and gives Track::None; unknown text
    // gives nullopt.
    return std::nullopt;
}
