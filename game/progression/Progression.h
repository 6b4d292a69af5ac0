#pragma once
// Progression in one include: the tiers screen with its gates into every offline race, and
// the stored tier counters.

#include "game/progression/TierProgress.h"
#include "game/progression/TiersMenue.h"
#include "game/progression/TrackSelection.h"

// Makes the progression screens known to the scene loader.
void RegisterProgressionComponents();
