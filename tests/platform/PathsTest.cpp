/*
 * Checks how the base folders are resolved from the environment and where the game's own files sit
 * beneath them. Each case sets its variables through a guard object, calls the resolver while the
 * guard lives, and gets the old environment back when the guard is destroyed. The environment
 * belongs to the whole process, so these tests must not run in parallel threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/platform/Paths.h"

namespace {

// Sets or unsets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string at once, because the setenv below may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals and
    // table entries.
    const char* name_;
    std::optional<std::string> old_;
};

struct XdgCase {
    const char* variable;
    std::optional<std::string> value;
    std::filesystem::path (*resolve)();
    std::string expected;  // "~" stands for the test's HOME
};

TEST(Paths, XdgVariablesWithEmptyMeaningUnset) {
    const std::string home = "/home/tester";
    ScopedEnv h("HOME", home);
    const XdgCase cases[] = {
        {"XDG_DATA_HOME", std::nullopt, Paths::DataHome, "~/.local/share"},
        {"XDG_DATA_HOME", "", Paths::DataHome, "~/.local/share"},
        {"XDG_DATA_HOME", "/srv/data", Paths::DataHome, "/srv/data"},
        {"XDG_DATA_HOME", "relative/data", Paths::DataHome, "~/.local/share"},
        {"XDG_CONFIG_HOME", std::nullopt, Paths::ConfigHome, "~/.config"},
        {"XDG_CONFIG_HOME", "", Paths::ConfigHome, "~/.config"},
        {"XDG_CONFIG_HOME", "/etc/cfg", Paths::ConfigHome, "/etc/cfg"},
        {"XDG_STATE_HOME", std::nullopt, Paths::StateHome, "~/.local/state"},
        {"XDG_STATE_HOME", "", Paths::StateHome, "~/.local/state"},
        {"XDG_STATE_HOME", "/var/st", Paths::StateHome, "/var/st"},
        {"XDG_CACHE_HOME", std::nullopt, Paths::CacheHome, "~/.cache"},
        {"XDG_CACHE_HOME", "relative/cache", Paths::CacheHome, "~/.cache"},
        {"XDG_CACHE_HOME", "/var/cache/u", Paths::CacheHome, "/var/cache/u"},
    };
    for (const XdgCase& c : cases) {
        // Undone at the end of each pass, so no case sees the value of another.
        ScopedEnv v(c.variable, c.value);
        std::string expected = c.expected;
        // With this HOME, "~/.config" becomes "/home/tester/.config".
        if (expected.rfind("~", 0) == 0) expected = home + expected.substr(1);
        EXPECT_EQ(c.resolve().string(), expected) << c.variable << "=" << c.value.value_or("<unset>");
    }
}

TEST(Paths, GameFilesLiveInTheirOwnFolder) {
    ScopedEnv d("XDG_DATA_HOME", "/d");
    ScopedEnv c("XDG_CONFIG_HOME", "/c");
    ScopedEnv s("XDG_STATE_HOME", "/s");
    EXPECT_EQ(Paths::DefaultPrefsFile().string(), "/d/camelrace/prefs.json");
    EXPECT_EQ(Paths::DefaultSettingsFile().string(), "/c/camelrace/settings.toml");
    EXPECT_EQ(Paths::AppStateDir().string(), "/s/camelrace");
}

}  // namespace
