#pragma once
// `camelrace script FILE`: runs the headless game under a script (ScriptDriver.h) against
// the embedded game server or a given one. Exit status: 0 passed, 1 an expectation failed
// (line and difference on stderr), 2 a malformed script or bad options.

#include "app/camelrace/AppOptions.h"

namespace CLI {
class App;
}

CLI::App* AddScriptCommand(CLI::App& app);
int RunScript(const CLI::App& cmd, const AppOptions& options);
