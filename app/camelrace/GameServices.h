#pragma once
// Every hook and service the game needs from outside its own layer, installed in one place:
// the game, the script driver, the tools and the tests that run the whole game all call
// InstallGameServices() and nothing else.
//
//   Engine engine;
//   InstallGameServices();
//   if (!CheckGameServices()) return 1;   // a missing one is named in the log
//
// It registers the components that scene and prefab files name (shell, farm, race), makes
// decoded pictures the engine's texture loader, and fills the hooks lower layers leave
// for higher ones: the parser's error dialogs and reader of the stored camel, the race's
// sounds. A hook a later feature brings (the race's reports, the pause dialog, adverts, the
// room service...) is installed here and gets a row in GameServices(), so a game that
// starts without it fails its test instead of quietly doing nothing.
//
// Hooks are process-wide; components and the race prefabs are registered only while an
// engine runs, so call it after the engine exists (again for each new engine). Without
// an engine it installs the hooks alone (the commands that never start one).

#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct GameService {
    const char* name;
    bool (*installed)();
    void (*remove)();  // for tests: takes it away again
};

void InstallGameServices();
// The device services that keep files: analytics (JSON lines under `stateDir`/analytics,
// settings analytics.*) and the push registration (its token in `dataDir`/push-token).
void InstallDeviceServices(const std::filesystem::path& dataDir, const std::filesystem::path& stateDir);
// Every service the game cannot run correctly without, with how to tell it is there.
std::span<const GameService> GameServices();
// The names of those that are not installed.
std::vector<std::string> MissingGameServices();
// Logs an error naming each missing service; false when one is missing.
bool CheckGameServices();
