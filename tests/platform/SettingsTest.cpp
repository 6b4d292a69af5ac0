/*
 * Checks how Settings answers typed reads by dotted key from a TOML file and from key=value
 * overrides, and what it gives when either is missing or malformed. The fixture writes one sample
 * file into its temporary folder and loads it before each test, so overrides added in one case
 * never reach another. The tests add overrides, load other text or swap the logger, then read back
 * through the same object. Together they fix the order of a lookup: the override first, then the
 * file, then the caller's default.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "TempDir.h"
#include "engine/platform/Settings.h"

namespace {

constexpr const char* kFile = R"(
[server]
base_url = "http://127.0.0.1:8080"
timeout_seconds = 30

[audio]
volume = 0.5
enabled = true

[ads.rewarded]
provider = "local"
)";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before LoadFile reads it.
        std::ofstream(dir / "settings.toml") << kFile;
        ASSERT_TRUE(settings.LoadFile(dir / "settings.toml"));
    }
    TempDir dir;
    Settings settings;
};

TEST_F(SettingsTest, TypedReadsByDottedKey) {
    EXPECT_EQ(settings.GetString("server.base_url"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.GetInt("server.timeout_seconds"), 30);
    EXPECT_DOUBLE_EQ(settings.GetDouble("server.timeout_seconds"), 30.0);  // integers read as reals
    EXPECT_DOUBLE_EQ(settings.GetDouble("audio.volume"), 0.5);
    EXPECT_TRUE(settings.GetBool("audio.enabled"));
    EXPECT_EQ(settings.GetString("ads.rewarded.provider"), "local");
    EXPECT_TRUE(settings.Has("server.base_url"));
    EXPECT_FALSE(settings.Has("server.missing"));
}

TEST_F(SettingsTest, MissingKeysAndOtherTypesGiveTheDefault) {
    std::ostringstream log;
    // The capturing logger writes into the local stream `log`, so the previous one is put back
    // before that stream goes out of scope.
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)));
    EXPECT_EQ(settings.GetString("server.missing", "d"), "d");
    EXPECT_EQ(log.str(), "") << "a missing key is no mistake";
    EXPECT_EQ(settings.GetInt("server.base_url", 7), 7);
    EXPECT_EQ(settings.GetString("server.timeout_seconds", "d"), "d");
    EXPECT_FALSE(settings.GetBool("server.base_url", false));
    EXPECT_EQ(settings.GetInt("server", 3), 3);  // a table is not a value
    // Repeats the first wrong-type read, which must not add a second warning.
    EXPECT_EQ(settings.GetInt("server.base_url", 7), 7);
    spdlog::set_default_logger(previous);
    // Each key of the wrong type is named once, with what it should be.
    const std::string text = log.str();
    EXPECT_NE(text.find("\"server.base_url\" in the settings file is not a whole number"), std::string::npos) << text;
    EXPECT_NE(text.find("\"server.timeout_seconds\" in the settings file is not text"), std::string::npos) << text;
    EXPECT_NE(text.find("\"server\""), std::string::npos) << text;
    // The first warning logged is the one for server.base_url. Searching from just inside its
    // "whole number" skips that line, so a hit can only be a second warning for the same key.
    EXPECT_EQ(text.find("server.base_url\" in the settings file is not a whole number", text.find("whole number") + 1),
              std::string::npos)
        << "warned twice: " << text;
}

TEST_F(SettingsTest, OverridesWinOverTheFile) {
    // The value itself holds an equals sign: the split is at the first one, and "a=b" stays whole.
    EXPECT_TRUE(settings.AddOverride("server.base_url=http://127.0.0.1:9999/a=b"));
    EXPECT_TRUE(settings.AddOverride("server.timeout_seconds=5"));
    EXPECT_TRUE(settings.AddOverride("audio.enabled=false"));
    EXPECT_TRUE(settings.AddOverride("new.key=x"));
    EXPECT_EQ(settings.GetString("server.base_url"), "http://127.0.0.1:9999/a=b");
    EXPECT_EQ(settings.GetInt("server.timeout_seconds"), 5);
    // The default is true, so false can only come from the override.
    EXPECT_FALSE(settings.GetBool("audio.enabled", true));
    EXPECT_EQ(settings.GetString("new.key"), "x");
    EXPECT_TRUE(settings.Has("new.key"));
    // The last override of a key wins.
    EXPECT_TRUE(settings.AddOverride("server.timeout_seconds=6"));
    EXPECT_EQ(settings.GetInt("server.timeout_seconds"), 6);
}

TEST_F(SettingsTest, OverrideThatDoesNotConvertFallsBackToTheFile) {
    // The override is accepted although it is no number; conversion happens on the read, which
    // then goes on to the file's 30 and not to the default 1.
    EXPECT_TRUE(settings.AddOverride("server.timeout_seconds=soon"));
    EXPECT_EQ(settings.GetInt("server.timeout_seconds", 1), 30);
    EXPECT_TRUE(settings.AddOverride("audio.volume=loud"));
    EXPECT_DOUBLE_EQ(settings.GetDouble("audio.volume"), 0.5);
}

TEST_F(SettingsTest, MalformedOverridesAreRejected) {
    for (const char* bad : {"no-equals-sign", "=value", ""}) {
        EXPECT_FALSE(settings.AddOverride(bad)) << bad;
    }
    // An empty value is a real value, unlike an empty key, so the read gives "" and not "d".
    EXPECT_TRUE(settings.AddOverride("empty.value="));
    EXPECT_EQ(settings.GetString("empty.value", "d"), "");
}

TEST_F(SettingsTest, BadTomlGivesDefaults) {
    std::ofstream(dir / "bad.toml") << "[server\nbase_url = \"x\"\n";
    EXPECT_FALSE(settings.LoadFile(dir / "bad.toml"));
    // A failed load also drops what SetUp had loaded; the old address must not shine through.
    EXPECT_EQ(settings.GetString("server.base_url", "default"), "default");
    EXPECT_FALSE(settings.LoadString("a = = 1"));
    EXPECT_EQ(settings.GetInt("a", 4), 4);
}

TEST_F(SettingsTest, MissingFileIsNotAnError) {
    EXPECT_TRUE(settings.LoadFile(dir / "absent.toml"));
    // Loading an absent file succeeds but still replaces the earlier values with nothing.
    EXPECT_EQ(settings.GetString("server.base_url", "default"), "default");
}

}  // namespace
