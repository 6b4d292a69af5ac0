#pragma once
// Race set-up: the rules that turn a choice of race into UserPrefs::currentRaceInfo. The
// operations themselves are static members of UserPrefs (SelectTrack,
// setCurrentRaceInformation, MakeEventRace, GenerateBots, unlockLevel,
// ResetRaceInformation); these are the pieces they share with the room and event screens.

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/records/CurrentRaceBO.h"
#include "game/records/UserPrefs.h"

namespace RaceSetup {

// The venues, numbered as rooms and designer tools name them.
enum class Venue : std::int32_t { AlMarmoom = 1, AlWathba = 2, AlRehma = 3 };

// The venue's base (1, 4, 7) plus 0, 1, 2 for 4, 6, 8 km; None for any other venue or length.
CurrentRaceBO::Track TrackFor(Venue venue, std::int32_t lengthKm);
// Build index of the race scene serving `track`: 1, 2 or 3 by venue; 0 for None and
// values outside the enumeration.
std::int32_t SceneFor(CurrentRaceBO::Track track);
// Whips of online and event races: 20 for 8 km, 15 for 6 km, 8 for anything else.
std::int32_t OnlineWhipBudget(std::int32_t lengthKm);
// The event rule for the venue: exactly "marmoom", or a name containing "wathba" or
// "rehma"; nullopt for any other name.
std::optional<Venue> EventVenue(std::string_view trackName);
// The race's whip increment with the jockey bonus, in single precision:
// c + c * (jockeySpeed / 100).
float IncreaseWithJockey(float changeInSpeed, std::int32_t jockeySpeed);
// Length in km of a track value: 4, 6 or 8; 0 for None and values outside the enumeration.
std::int32_t LengthOf(CurrentRaceBO::Track track);
// A practice race on `track` (the track selection screen): the camel in use, the whip
// budget and decay of a tier race of that length, no fee, no prize, no care costs. It is
// reported to nobody and unlocks nothing. False (nothing changed) for None or a value
// outside the enumeration.
bool SetUpPracticeRace(CurrentRaceBO::Track track);

}  // namespace RaceSetup
