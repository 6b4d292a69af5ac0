// camelrace: the game (no subcommand) and the designer tools (subcommands).

#include <iostream>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "app/camelrace/AppOptions.h"
#include "app/camelrace/GameServices.h"
#include "app/camelrace/RaceInfoCommand.h"
#include "app/camelrace/RunGame.h"
#include "app/camelrace/ScreenshotCommand.h"
#include "app/camelrace/ScriptCommand.h"
#include "app/camelrace/SimulateCommand.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "game/records/UserPrefs.h"

// Registers all options, parses them, and only then prepares settings, preferences and services,
// since each depends on the parsed values. At most one subcommand runs; its return value becomes
// the exit code.
int main(int argc, char** argv) {
    // Logs go to stderr so that tools can print their results on stdout.
    spdlog::set_default_logger(spdlog::stderr_color_mt("camelrace"));

    CLI::App app{
        "Camel Race: a camel-racing game, and the designer tools around it.\n"
        "Without a subcommand the game starts."};
    AppOptions options;
    app.add_option("--prefs", options.prefsFile, "Preference file (default: $XDG_DATA_HOME/camelrace/prefs.json)");
    // A vector option would otherwise take the plain words after it as further assignments. With
    // this limit each --set takes exactly one, and several settings need the flag repeated.
    app.add_option("--set", options.settingOverrides,
                   "Override a setting of settings.toml, as key=value (e.g. server.base_url=http://127.0.0.1:8080); "
                   "repeatable")
        ->allow_extra_args(false);
    app.add_option(
        "--server", options.serverUrl,
        "Game server base address (default: settings' server.base_url, else an embedded server on loopback)");
    app.add_flag("--headless", options.headless, "Run without a window, stepping frames at 60 per second");
    app.add_option("--seconds", options.seconds,
                   "Quit after this many seconds, with a window or headless (0: run until quit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--lang", options.lang, "Language of the game, en or ar (kept as the player's choice)")
        ->check(CLI::IsMember({"en", "ar"}));
    // Zero is allowed because a bare command line starts the game; two tools in one call are
    // refused.
    app.require_subcommand(0, 1);

    // The parser writes into these objects through references, so they live in main until after
    // the command has run.
    RaceInfoOptions raceInfo;
    CLI::App* raceInfoCmd = AddRaceInfoCommand(app, raceInfo);
    CLI::App* simulateCmd = AddSimulateCommand(app);
    CLI::App* scriptCmd = AddScriptCommand(app);
    AddWindowFlags(app, options.window);
    ScreenshotOptions shot;
    CLI::App* shotCmd = AddScreenshotCommand(app, shot);

    // This macro returns from main by itself, both for a parse error and for --help, so nothing
    // below runs in those cases.
    CLI11_PARSE(app, argc, argv);

    Settings& settings = Settings::Global();
    settings.LoadFile(Paths::DefaultSettingsFile());
    // Applied after the file is loaded and before any service is installed, so that everything
    // started later sees the overridden values. A malformed assignment ends the program with code
    // 2, before preferences are opened.
    for (const std::string& assignment : options.settingOverrides)
        if (!settings.AddOverride(assignment)) {
            std::cerr << "camelrace: --set expects key=value, got \"" << assignment << "\"\n";
            return 2;
        }

    // A script keeps its preferences in its own data folder, never in the player's.
    if (!scriptCmd->parsed() || !options.prefsFile.empty())
        PlayerPrefs::Open(
            options.prefsFile.empty() ? Paths::DefaultPrefsFile() : std::filesystem::path(options.prefsFile),
            {UserPrefs::Keys::AuthToken});
    InstallGameServices();

    int code = 0;
    if (scriptCmd->parsed())
        code = RunScript(*scriptCmd, options);
    else if (raceInfoCmd->parsed())
        code = RunRaceInfo(*raceInfoCmd, raceInfo);
    else if (simulateCmd->parsed())
        code = RunSimulate(*simulateCmd, options.window.noAudio);
    else if (shotCmd->parsed())
        code = RunScreenshot(shot, InstallGameServices);
    else
        code = RunGame(options);

    // Each branch only stores its code instead of returning, so that every command passes through
    // here and the preferences are closed before the exit.
    PlayerPrefs::Close();
    return code;
}
