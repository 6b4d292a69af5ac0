#pragma once
// Progression in one include: the tiers screen with its gates into every offline race, the
// stored tier counters and the leaderboard screen.

#include "game/progression/LeaderBoardMenu.h"
#include "game/progression/TierProgress.h"
#include "game/progression/TiersMenue.h"
#include "game/progression/TrackSelection.h"

// Makes the progression screens known to the scene loader.
void RegisterProgressionComponents();
