#pragma once
// The race in one include: set-up, the race controller and the camels, cars, clock and
// finish line it runs.

#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/CarAIController.h"
#include "game/race/EndGamePositioning.h"
#include "game/race/GameplayScript.h"
#include "game/race/HeadlessRace.h"
#include "game/race/RaceAssets.h"
#include "game/race/RaceHooks.h"
#include "game/race/RacePrizes.h"
#include "game/race/RaceResult.h"
#include "game/race/RaceSceneComponents.h"
#include "game/race/RaceSetup.h"
#include "game/race/TapStateAnimationCompleted.h"
#include "game/race/TrackLayout.h"
#include "game/race/UserTimerScript.h"
