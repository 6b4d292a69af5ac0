#pragma once
// Where the game keeps its files, following the XDG base-directory rules.
//
// A variable that is unset, empty or not an absolute path counts as unset, and the usual
// default under the home directory is used instead:
//   XDG_DATA_HOME    ~/.local/share   (preferences, the embedded server's database)
//   XDG_CONFIG_HOME  ~/.config        (settings.toml)
//   XDG_STATE_HOME   ~/.local/state   (logs, analytics)
//   XDG_CACHE_HOME   ~/.cache         (downloaded pictures; safe to delete)
// The game's own files live in a "camelrace" folder below each of them.

#include <filesystem>

namespace Paths {

std::filesystem::path HomeDir();
std::filesystem::path DataHome();
std::filesystem::path ConfigHome();
std::filesystem::path StateHome();
std::filesystem::path CacheHome();

std::filesystem::path AppDataDir();    // DataHome()/camelrace
std::filesystem::path AppConfigDir();  // ConfigHome()/camelrace
std::filesystem::path AppStateDir();   // StateHome()/camelrace
std::filesystem::path AppCacheDir();   // CacheHome()/camelrace

std::filesystem::path DefaultPrefsFile();     // AppDataDir()/prefs.json
std::filesystem::path DefaultSettingsFile();  // AppConfigDir()/settings.toml

}  // namespace Paths
