#pragma once
// Progression in one include: the tiers screen with its gates into every offline race, the
// stored tier counters, the events, the leaderboard, the daily reward and
// the achievements screens.

#include "game/progression/AchievementsMenu.h"
#include "game/progression/DailyRewardMenu.h"
#include "game/progression/EventsMenu.h"
#include "game/progression/LeaderBoardMenu.h"
#include "game/progression/TierProgress.h"
#include "game/progression/TiersMenue.h"
#include "game/progression/TrackSelection.h"

// Makes the progression screens known to the scene loader.
void RegisterProgressionComponents();
