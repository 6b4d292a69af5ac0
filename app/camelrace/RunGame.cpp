#include "app/camelrace/RunGame.h"

#include <spdlog/spdlog.h>

// The engine and the start-up scene plug in here once they exist: open the window (or the
// headless loop), load the manager scene, run frames until quit.
int RunGame(const AppOptions& /*options*/) {
    spdlog::info("camelrace: the game itself is not wired in yet; try `camelrace --help` for the tools");
    return 0;
}
