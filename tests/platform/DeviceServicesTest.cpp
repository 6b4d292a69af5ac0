// The local analytics file (exact lines, rotation by size, turned off) and the local push
// service's registration token (issued once, kept, readable by the player only).

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/PushService.h"

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(LocalAnalyticsTest, LinesKeepNamesAndKeysExactlyAndTypedValues) {
    struct Case {
        std::string service, name;
        AnalyticsParams params;
        std::string line;
    } cases[] = {
        {"custom",
         " User Event : ",
         {{"Level Completed", std::string("Tier: 1, Level: 2, Position: 3")}},
         R"({"time":"T","service":"custom","event":" User Event : ","params":{"Level Completed":"Tier: 1, Level: 2, Position: 3"}})"},
        {"custom",
         "Vide Ad Rewarded: Orvik",
         {{"Rewareded Event ", std::int64_t{5'000'000'000}}},
         R"({"time":"T","service":"custom","event":"Vide Ad Rewarded: Orvik","params":{"Rewareded Event ":5000000000}})"},
        {"app", "login", {}, R"({"time":"T","service":"app","event":"login"})"},
        // A player's name that is not valid UTF-8 does not lose the event.
        {"custom",
         "n",
         {{"k", std::string("a\xff")}},
         "{\"time\":\"T\",\"service\":\"custom\",\"event\":\"n\",\"params\":{\"k\":\"a\xEF\xBF\xBD\"}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalAnalytics::Line("T", c.service, c.name, c.params), c.line);
}

TEST(LocalAnalyticsTest, RotatesBySizeKeepingTheNewestFiles) {
    TempDir dir;
    LocalAnalytics::Options o;
    o.folder = dir / "analytics";
    o.maxBytes = 1024;
    o.keepFiles = 2;
    LocalAnalytics a(o);
    const std::string pad(100, 'x');
    for (int i = 0; i < 40; ++i) a.LogEvent("e" + std::to_string(i), {{"pad", pad}});
    const auto cur = Lines(a.File()), one = Lines(o.folder / "events.1.jsonl"),
               two = Lines(o.folder / "events.2.jsonl");
    EXPECT_FALSE(std::filesystem::exists(o.folder / "events.3.jsonl"));
    ASSERT_FALSE(cur.empty());
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_LE(std::filesystem::file_size(a.File()), 1024u);
    EXPECT_LE(std::filesystem::file_size(o.folder / "events.1.jsonl"), 1024u);
    // Nothing lost between the files kept: the newest event last in the current file, and
    // the first of the current file follows the last of events.1.
    EXPECT_NE(cur.back().find("\"event\":\"e39\""), std::string::npos);
    const auto number = [](const std::string& line) {
        const auto at = line.find("\"event\":\"e") + 10;
        return std::stoi(line.substr(at));
    };
    EXPECT_EQ(number(cur.front()), number(one.back()) + 1);
    EXPECT_EQ(number(one.front()), number(two.back()) + 1);
}

TEST(LocalAnalyticsTest, TurnedOffWritesNothing) {
    TempDir dir;
    bool on = false;
    LocalAnalytics::Options o;
    o.folder = dir / "analytics";
    o.enabled = [&on] { return on; };
    LocalAnalytics a(o);
    a.LogEvent("User left the game");
    EXPECT_FALSE(std::filesystem::exists(a.File()));
    on = true;
    a.LogEvent("User left the game");
    EXPECT_EQ(Lines(a.File()).size(), 1u);
}

TEST(LocalPushServiceTest, IssuesTheTokenOnceAndKeepsItForThePlayerOnly) {
    TempDir dir;
    const auto file = dir / "data" / "push-token";
    std::vector<std::string> got;
    {
        LocalPushService push(file);
        push.SetTokenReceivedHandler([&got](const std::string& t) { got.push_back(t); });
        EXPECT_TRUE(got.empty());  // not before registration is on
        push.SetTokenRegistrationOnInitEnabled(true);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        LocalPushService again(file);  // the next start: the same token
        again.SetTokenRegistrationOnInitEnabled(true);
        again.SetTokenReceivedHandler([&got](const std::string& t) { got.push_back(t); });
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], got[0]);
    // A damaged file gets a new token rather than sending the damage to the server.
    std::ofstream(file) << "not a token\n";
    LocalPushService fresh(file);
    const std::string token = fresh.Token();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(token, got[0]);
    EXPECT_EQ(Read(file), token + "\n");
}
