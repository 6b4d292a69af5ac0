#pragma once
#include "app/camelrace/AppOptions.h"

// Starts the game: what `camelrace` does without a subcommand. Returns the exit code.
int RunGame(const AppOptions& options);
