/*
 * Builds the game's file locations from environment variables, with defaults below the home
 * directory. Each layer extends the one before: home, base directory, game folder, file name.
 * Nothing is cached or created on disk, so each call reads the environment again and callers must
 * make the folders themselves.
 */
#include "engine/platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

// Relative values are ignored as the XDG rules require: they would make the game's files
// depend on the directory it was started from.
fs::path FromEnv(const char* name, const fs::path& fallbackBelowHome) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
        fs::path p(value);
        if (p.is_absolute()) return p;
    }
    // The fallback has to be relative, because joining an absolute path would discard the home
    // directory.
    return Paths::HomeDir() / fallbackBelowHome;
}

}  // namespace

namespace Paths {

fs::path HomeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return fs::path(home);
    // HOME comes first so that a user can redirect it; the account database serves processes
    // started without it, and the working directory is the last resort.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return fs::path(pw->pw_dir);
    return fs::current_path();
}

fs::path DataHome() { return FromEnv("XDG_DATA_HOME", ".local/share"); }
fs::path ConfigHome() { return FromEnv("XDG_CONFIG_HOME", ".config"); }
fs::path StateHome() { return FromEnv("XDG_STATE_HOME", ".local/state"); }
fs::path CacheHome() { return FromEnv("XDG_CACHE_HOME", ".cache"); }

fs::path AppDataDir() { return DataHome() / "camelrace"; }
fs::path AppConfigDir() { return ConfigHome() / "camelrace"; }
fs::path AppStateDir() { return StateHome() / "camelrace"; }
fs::path AppCacheDir() { return CacheHome() / "camelrace"; }

fs::path DefaultPrefsFile() { return AppDataDir() / "prefs.json"; }
fs::path DefaultSettingsFile() { return AppConfigDir() / "settings.toml"; }

}  // namespace Paths
