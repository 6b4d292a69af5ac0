#pragma once
// The game's main job: the engine with its scenes, against the configured game server or,
// when none is configured, the reference server started in process on loopback.

#include "app/camelrace/AppOptions.h"

int RunGame(const AppOptions& options);
