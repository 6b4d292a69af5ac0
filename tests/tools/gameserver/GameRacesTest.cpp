// The game's own race reports against the server: every race the game's tables set up
// (tier races, tournament races, each also entered by skipping the medical report) opens on
// the server with the request body the game builds, and its first-place prize is paid.

#include "game/race/RaceSetup.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

using GameRacesTest = ServerTest;

TEST_F(GameRacesTest, EveryRaceOfTheGamesTablesIsRecognisedAndPaid) {
    Player p = SignUp("career");
    GiveCurrency(p, 100'000'000, 1'000'000);
    const Json camel = FirstCamel(p);
    UserPrefs::ResetState();
    UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    UserPrefs::PlayerProfile->currentHiredCamel.CamelId = camel["_id"].get<std::int64_t>();
    UserPrefs::PlayerProfile->currentHiredCamel.CamelSubId = camel["sub_id"].get<std::int64_t>();
    UserPrefs::UserId = p.id;
    spdlog::set_level(spdlog::level::err);  // the race set-up warns that no catalogue is loaded

    int races = 0;
    for (const bool tournament : {false, true}) {
        for (int tier = 1; tier <= 10; ++tier) {
            for (int level = 1; level <= (tournament ? 3 : 10); ++level) {
                for (const bool skipped : {false, true}) {
                    SCOPED_TRACE((tournament ? "tournament " : "single ") + std::to_string(tier) + "/" +
                                 std::to_string(level) + (skipped ? " skipped" : ""));
                    UserPrefs::SelectTrack(tier, level, tournament);
                    CurrentRaceBO& race = *UserPrefs::currentRaceInfo;
                    race.isSkip = skipped;
                    const auto start = ServerRequests::Gameplay(race, false);
                    ASSERT_TRUE(Ok(PostText(start.endpoint->path, start.ToJson(), p.token)));
                    // The result panel reports the place's share; first place is the whole prize.
                    now += 10 * 60 * 1000;
                    const auto result = ServerRequests::GameplayUpdate(race, false, 1);
                    const auto coins = Coins(p);
                    ASSERT_TRUE(Ok(PostText(result.endpoint->path, result.ToJson(), p.token)));
                    EXPECT_EQ(Coins(p), coins + race.rewardCoins);
                    ++races;
                }
            }
        }
    }
    EXPECT_EQ(races, 2 * (100 + 30));
    UserPrefs::ResetState();
}

}  // namespace
}  // namespace gameserver::test
