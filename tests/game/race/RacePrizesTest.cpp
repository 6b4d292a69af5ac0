// Prizes by place with halves rounded to even, the result rows of an offline race, and the
// practice race's set-up.

#include <gtest/gtest.h>

#include "GameState.h"
#include "game/race/RacePrizes.h"
#include "game/race/RaceSetup.h"

namespace {

class RacePrizesTest : public GameState {};

// In a single race the second place gets 60 percent of the coins and gems, the fifth 10 and the
// sixth 5. A tournament pays 40 percent to the second, 20 to the third and nothing to the fourth.
// XP has shares of its own: sixth place earns 1 of 5 XP but only 8 of 150 coins.
TEST_F(RacePrizesTest, PlacesPayTheirShareRoundedHalfToEven) {
    struct Case {
        bool tournament;
        int place;
        std::int32_t fullXp, fullCoins, fullGems;
        std::int32_t xp, coins, gems;
    };
    const Case cases[] = {
        {false, 2, 5, 150, 2, 3, 90, 1},  // 1.2 gems → 1
        {false, 6, 5, 150, 2, 1, 8, 0},   // 7.5 coins → 8, 0.1 gems → 0
        {false, 1, 5, 150, 2, 5, 150, 2}, {false, 5, 5, 150, 2, 1, 15, 0},
        {true, 3, 12, 500, 8, 6, 100, 2},                                    // 1.6 gems → 2
        {true, 4, 12, 500, 8, 0, 0, 0},   {true, 2, 12, 500, 8, 8, 200, 3},  // 8.4 XP → 8, 3.2 gems → 3
        {false, 7, 5, 150, 2, 0, 0, 0},                                      // no seventh place
    };
    for (const Case& c : cases) {
        const auto p = RacePrizes::OfflinePrize(c.place, c.tournament, c.fullXp, c.fullCoins, c.fullGems);
        EXPECT_EQ(p.xp, c.xp) << "place " << c.place << (c.tournament ? " tournament" : "");
        EXPECT_EQ(p.coins, c.coins) << "place " << c.place << (c.tournament ? " tournament" : "");
        EXPECT_EQ(p.gems, c.gems) << "place " << c.place << (c.tournament ? " tournament" : "");
    }
    // Halves go to the even neighbour, both ways.
    EXPECT_EQ(RacePrizes::PercentOf(5, 50), 2);  // 2.5
    // Together with the 2.5 above this tells half-to-even from the usual rounding, which would
    // also give 4 here but turn 2.5 into 3.
    EXPECT_EQ(RacePrizes::PercentOf(7, 50), 4);  // 3.5
    EXPECT_EQ(RacePrizes::PercentOf(1, 50), 0);  // 0.5
    // Negative halves follow the same rule: -2.5 goes to -2, not -3.
    EXPECT_EQ(RacePrizes::PercentOf(-5, 50), -2);

    // Online prizes are a multiple of the amount passed in: double for first, one and a half times
    // for second, the same amount for third, nothing for fourth.
    EXPECT_EQ(RacePrizes::OnlinePrize(1, 1000), 2000);
    EXPECT_EQ(RacePrizes::OnlinePrize(2, 1000), 1500);
    EXPECT_EQ(RacePrizes::OnlinePrize(3, 1000), 1000);
    EXPECT_EQ(RacePrizes::OnlinePrize(4, 1000), 0);
}

TEST_F(RacePrizesTest, RowsNameThePlayerAndTheOpponentsInFinishingOrder) {
    CurrentRaceBO race;
    race.rewardCoins = 150;
    race.rewardGems = 2;
    race.rewardXP = 5;
    // The finishing entries say only "AI", so nothing ties an entry to a certain bot. Names are
    // handed out in list order as AI entries come up.
    std::vector<PlayerPropertiesHandler> bots(5);
    const char* names[] = {"Saeed", "Hamad", "Rashid", "Majid", "Khalid"};
    for (int i = 0; i < 5; ++i) bots[i].Name = names[i];

    // The player first: the five opponents keep all five names.
    const std::vector<std::string> rank = {"Player-01:15", "AI-01:16", "AI-01:17", "AI-01:18", "AI-01:19", "AI-01:20"};
    const auto rows = RacePrizes::OfflineRows(rank, race, bots, "Mona");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, "Mona \"YOU\"");
    EXPECT_TRUE(rows[0].isPlayer);
    EXPECT_EQ(rows[0].time, "01:15");
    EXPECT_EQ(rows[0].prize.coins, 150);
    // The player's row uses up no name, hence the shift by one.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(rows[i].name, names[i - 1]) << "row " << i;
    EXPECT_EQ(rows[5].rank, 6);
    // Five percent of 150 is 7.5, which rounds to the even 8.
    EXPECT_EQ(rows[5].prize.coins, 8);

    // Fewer finishers than camels: only they are listed.
    const auto partial = RacePrizes::OfflineRows({"AI-00:59", "Player-01:02"}, race, bots, "Mona");
    ASSERT_EQ(partial.size(), 2u);
    // The first AI entry takes the first name even when it finishes ahead of the player.
    EXPECT_EQ(partial[0].name, "Saeed");
    EXPECT_EQ(partial[1].prize.coins, 90);
    EXPECT_EQ(RacePrizes::EntryTime("x--01:02"), "01:02") << "empty parts are dropped";
    // The time is the second non-empty part between dashes; with no such part the result is an
    // empty string.
    EXPECT_EQ(RacePrizes::EntryTime("Player"), "");

    // The race keeps its rewards of 150 coins and 5 XP, so the zeros below come from this flag
    // alone. The finishing time is still shown.
    race.isPractice = true;
    const auto practice = RacePrizes::OfflineRows(rank, race, bots, "Mona");
    EXPECT_EQ(practice[0].prize.coins, 0);
    EXPECT_EQ(practice[0].prize.xp, 0);
    EXPECT_EQ(practice[0].time, "01:15");
}

// The one camel on sale has speed 14, which is the default speed expected of each practice race.
TEST_F(RacePrizesTest, PracticeRaceCostsAndPaysNothingWithTheTierRaceWhips) {
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {Camel(1, 1, 14.0f, "F")}});
    struct Case {
        CurrentRaceBO::Track track;
        std::int32_t whips;
        float rate;
        std::int32_t scene;
    };
    // Whips rise with the length, 10, 15 and 25, and are not the 8, 15 and 20 steps that online
    // rooms use. The 8 KM race also loses speed at the lower rate, 0.15.
    const Case cases[] = {
        {CurrentRaceBO::Track::AlMarmoom4KM, 10, 0.25f, 1},
        {CurrentRaceBO::Track::AlWathba6KM, 15, 0.25f, 2},
        {CurrentRaceBO::Track::AlRehma8KM, 25, 0.15f, 3},
    };
    for (const Case& c : cases) {
        // Stops the test on failure, since the next line dereferences the race this call sets up.
        ASSERT_TRUE(RaceSetup::SetUpPracticeRace(c.track));
        const CurrentRaceBO& r = *UserPrefs::currentRaceInfo;
        EXPECT_TRUE(r.isPractice);
        EXPECT_EQ(r.currentTrack, c.track);
        EXPECT_EQ(r.numberOfStaminaSteps, c.whips);
        EXPECT_EQ(r.numberOfStaminaStepsLeft, c.whips);
        EXPECT_FLOAT_EQ(r.decreaseInSpeedRate, c.rate);
        EXPECT_EQ(r.sceneNo, c.scene);
        EXPECT_FLOAT_EQ(r.defaultCamelSpeed, 14.0f);
        EXPECT_EQ(r.rewardCoins + r.rewardGems + r.rewardXP, 0);
        EXPECT_EQ(r.deductCoins + r.deductGems + r.deductEnergy + r.deductHealth + r.deductCleaniness, 0);
    }
    // Clears the last case's race first; otherwise it would still be there and the final check
    // could not show that a refused set-up creates none.
    UserPrefs::currentRaceInfo.reset();
    EXPECT_FALSE(RaceSetup::SetUpPracticeRace(CurrentRaceBO::Track::None));
    EXPECT_FALSE(UserPrefs::currentRaceInfo);
}

}  // namespace
