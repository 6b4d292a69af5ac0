/*
 * Checks how a tier and level, an online choice or an event becomes a race record, and what a
 * finished race unlocks. Most tests work through UserPrefs' static state: the fixture fills the
 * store and the profile, SelectTrack or setCurrentRaceInformation writes currentRaceInfo, and
 * Race() reads it back, so a setup call has to come first. MakeEventRace differs in that it
 * returns its record and leaves the current one alone. Later tests cover the bots, drawn from the
 * name lists and the store, and unlockLevel, which reads the current race and writes counters to
 * the saved preferences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "GameState.h"
#include "TempDir.h"
#include "game/race/RaceSetup.h"

namespace {

using Track = CurrentRaceBO::Track;

// The tier tables as the designers write them: "track/whips" per level, one row per tier.
constexpr const char* kSingleTable[10] = {
    "1/10 1/10 4/10 4/10 7/10 7/10 1/10 1/10 4/10 4/10", "2/15 2/15 7/15 7/15 4/10 4/10 7/10 7/10 2/15 2/15",
    "5/15 5/15 2/15 2/15 7/15 7/15 1/15 1/15 5/15 5/15", "8/15 8/15 5/15 5/15 8/15 8/15 4/15 4/15 2/15 2/15",
    "3/25 3/25 8/25 8/25 5/15 5/15 8/15 8/15 3/25 3/25", "6/25 6/25 2/25 2/25 3/25 3/25 8/15 8/15 6/25 6/25",
    "9/25 9/25 6/25 6/25 3/25 3/25 8/25 8/25 9/25 9/25", "3/25 3/25 6/25 6/25 9/25 9/25 3/25 3/25 6/25 6/25",
    "6/25 6/25 3/25 3/25 9/25 9/25 3/25 3/25 6/25 6/25", "9/25 9/25 6/25 6/25 3/25 3/25 9/25 9/25 6/25 6/25",
};
// Read it as row = tier and column = level, both counted from 1. The third cell of the last row is
// "3/25", so tier 10 level 3 runs on track 3 with 25 whips, which a test below checks in full.
constexpr const char* kTournamentTable[10] = {
    "1/10 1/10 4/10 4/10 7/10 7/10 1/10 1/10 4/10 4/10", "7/10 7/10 2/15 4/10 4/10 4/10 7/10 7/10 4/10 4/10",
    "2/15 8/15 8/15 5/15 5/15 5/15 7/10 7/10 5/15 5/15", "5/15 5/15 3/25 2/15 2/15 2/15 5/15 5/15 2/15 2/15",
    "8/15 2/15 6/25 5/15 5/15 5/15 8/15 8/15 5/15 5/15", "3/25 3/25 6/25 3/25 3/25 3/25 8/15 8/15 3/25 3/25",
    "6/25 6/25 9/25 6/25 6/25 6/25 9/25 9/25 6/25 6/25", "9/25 9/25 3/25 6/25 6/25 6/25 9/25 9/25 6/25 6/25",
    "6/25 9/25 3/25 6/25 6/25 6/25 9/25 9/25 6/25 6/25", "6/25 9/25 3/25 6/25 6/25 6/25 9/25 9/25 6/25 6/25",
};

// Gives every test a store with two camels and a profile that has hired the second of them.
class RaceSetupTest : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        // The two camels differ in id, sub-id, speed and gender, so a test can tell from the race
        // record alone which one was picked.
        UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {Camel(21, 1, 14.5f, "F"), Camel(22, 3, 16.0f, "M")}});
        auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
        // The second camel is hired on purpose. If it were the first, a failed lookup that falls
        // back to the first camel would look the same as a successful one.
        hired.CamelId = 22;
        hired.CamelSubId = 3;
        UserPrefs::PlayerProfile->ChangeInSpeed = 15.0f;
    }
    // Follows the pointer without a check, so it may only be used after a setup call has made a
    // record.
    const CurrentRaceBO& Race() const { return *UserPrefs::currentRaceInfo; }
};

// Walks all 200 cells of the two tables and compares each with the record SelectTrack makes, so
// changing a cell in the game also means changing it here.
TEST_F(RaceSetupTest, EveryCellOfBothTierTables) {
    for (bool tournament : {false, true}) {
        const auto& table = tournament ? kTournamentTable : kSingleTable;
        for (int tier = 1; tier <= 10; ++tier) {
            std::istringstream row(table[tier - 1]);
            for (int level = 1; level <= 10; ++level) {
                std::string cell;
                row >> cell;
                // The cell is split at the slash: "8/15" gives track 8 and 15 whips.
                const int track = std::stoi(cell.substr(0, cell.find('/')));
                const int whips = std::stoi(cell.substr(cell.find('/') + 1));
                SCOPED_TRACE((tournament ? "tournament " : "single ") + std::to_string(tier) + "/" +
                             std::to_string(level));
                UserPrefs::SelectTrack(tier, level, tournament);
                // Stops here if there is no record, since Race() would otherwise follow a null
                // pointer.
                ASSERT_TRUE(UserPrefs::currentRaceInfo);
                EXPECT_EQ(static_cast<int>(Race().currentTrack), track);
                EXPECT_EQ(Race().numberOfStaminaSteps, whips);
                EXPECT_EQ(Race().numberOfStaminaStepsLeft, whips);
                // The decay follows from the whip count: races with 25 whips lose 0.15 a second,
                // the shorter budgets 0.25.
                EXPECT_EQ(Race().decreaseInSpeedRate, whips == 25 ? 0.15f : 0.25f);
                // Tracks are numbered in threes by venue and the division is whole: track 3 gives
                // 2 / 3 + 1 = 1, track 4 gives 3 / 3 + 1 = 2.
                EXPECT_EQ(Race().sceneNo, (track - 1) / 3 + 1);
                EXPECT_EQ(Race().tierNo, tier);
                EXPECT_EQ(Race().tierLevel, level);
                EXPECT_EQ(Race().isTournament, tournament);
            }
        }
    }
}

TEST_F(RaceSetupTest, TierOneLevelOneSingle) {
    UserPrefs::SelectTrack(1, 1, false);
    const CurrentRaceBO& r = Race();
    EXPECT_EQ(r.currentTrack, Track::AlMarmoom4KM);
    EXPECT_EQ(r.numberOfStaminaSteps, 10);
    EXPECT_EQ(r.decreaseInSpeedRate, 0.25f);
    EXPECT_EQ(r.sceneNo, 1);
    EXPECT_EQ(r.rewardCoins, 150);
    EXPECT_EQ(r.rewardGems, 2);
    EXPECT_EQ(r.rewardXP, 5);
    // The coins to enter are half of the coins to win, 150 / 2, but in a single race the gems are
    // charged at the full reward.
    EXPECT_EQ(r.deductCoins, 75);
    EXPECT_EQ(r.deductGems, 2);
    EXPECT_EQ(r.deductHealth, 21);
    EXPECT_EQ(r.deductCleaniness, 21);
    // Energy costs 5 more than health and cleanliness, 21 + 5.
    EXPECT_EQ(r.deductEnergy, 26);
    EXPECT_EQ(r.uncertainityInAIStartSpeed, 2.0f);
    EXPECT_FALSE(r.isRaceStarted);
    EXPECT_FALSE(r.isSkip);
    EXPECT_FALSE(r.isEvent);
    // The hired camel is the second one owned.
    EXPECT_EQ(r.defaultCamelSpeed, 16.0f);
    EXPECT_EQ(r.currentSpeed, 16.0f);
    EXPECT_EQ(r.isCamelGender, "M");
    // This is the profile's ChangeInSpeed of 15 with no jockey bonus on top.
    EXPECT_EQ(r.defaultIncreaseCamelSpeed, 15.0f);
}

TEST_F(RaceSetupTest, TierTenLevelThreeTournament) {
    UserPrefs::SelectTrack(10, 3, true);
    const CurrentRaceBO& r = Race();
    EXPECT_EQ(r.currentTrack, Track::AlMarmoom8KM);
    EXPECT_EQ(r.numberOfStaminaSteps, 25);
    EXPECT_EQ(r.decreaseInSpeedRate, 0.15f);
    EXPECT_EQ(r.rewardCoins, 5000);
    EXPECT_EQ(r.rewardGems, 80);
    EXPECT_EQ(r.rewardXP, 30);
    EXPECT_EQ(r.deductCoins, 2500);
    // In a tournament the gems to enter are half of the reward, 80 / 2, as the coins are; a single
    // race asks for all of them.
    EXPECT_EQ(r.deductGems, 40);
    EXPECT_EQ(r.deductHealth, 78);
    EXPECT_EQ(r.deductCleaniness, 78);
    EXPECT_EQ(r.deductEnergy, 83);
}

TEST_F(RaceSetupTest, PrizeTableByKindOfRace) {
    // In every row the coins to pay are half of the reward. The gems to pay equal the reward in
    // single races and are half of it in tournaments, 16 against 8. Energy is 5 above health
    // except in the online row, where all three costs are 30.
    const struct {
        int track, tier, level;
        bool tournament;
        int coins, gems, xp, payCoins, payGems, health, clean, energy;
    } cases[] = {
        {5, 3, 4, false, 1800, 8, 9, 900, 8, 34, 34, 39},
        {2, 10, 10, false, 15000, 20, 23, 7500, 20, 75, 75, 80},
        {7, 2, 1, true, 1000, 16, 14, 500, 8, 36, 36, 41},
        // The tournament column wins even without tier and level.
        {1, 0, 0, true, 0, 0, 10, 0, 0, 25, 25, 30},
        {5, 0, 0, false, 1000, 0, 0, 500, 0, 30, 30, 30},  // online
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tier) + "/" + std::to_string(c.level) + (c.tournament ? " T" : ""));
        // The whips and the decay are the same for every row, since the prizes and costs checked
        // here follow from the track, tier, level and tournament flag.
        UserPrefs::setCurrentRaceInformation(c.track, 10, 0.25f, c.tier, c.level, c.tournament);
        const CurrentRaceBO& r = Race();
        EXPECT_EQ(r.rewardCoins, c.coins);
        EXPECT_EQ(r.rewardGems, c.gems);
        EXPECT_EQ(r.rewardXP, c.xp);
        EXPECT_EQ(r.deductCoins, c.payCoins);
        EXPECT_EQ(r.deductGems, c.payGems);
        EXPECT_EQ(r.deductHealth, c.health);
        EXPECT_EQ(r.deductCleaniness, c.clean);
        EXPECT_EQ(r.deductEnergy, c.energy);
    }
}

// Follows the path of an online race: venue and length give a track, the length gives the whips,
// and tier and level 0 select the online prizes. Al Wathba at 6 km is track 5, so the prizes match
// the online row of the test above.
TEST_F(RaceSetupTest, OnlineSixKmAlWathba) {
    const Track track = RaceSetup::TrackFor(RaceSetup::Venue::AlWathba, 6);
    ASSERT_EQ(track, Track::AlWathba6KM);
    UserPrefs::setCurrentRaceInformation(static_cast<int>(track), RaceSetup::OnlineWhipBudget(6), 0.25f, 0, 0, false);
    const CurrentRaceBO& r = Race();
    EXPECT_EQ(r.currentTrack, Track::AlWathba6KM);
    EXPECT_EQ(r.numberOfStaminaSteps, 15);
    EXPECT_EQ(r.decreaseInSpeedRate, 0.25f);
    EXPECT_EQ(r.sceneNo, 2);
    EXPECT_EQ(r.rewardCoins, 1000);
    EXPECT_EQ(r.deductCoins, 500);
    EXPECT_EQ(r.deductHealth, 30);
    EXPECT_EQ(r.deductCleaniness, 30);
    EXPECT_EQ(r.deductEnergy, 30);
}

TEST(RaceSetupRules, TracksScenesAndBudgets) {
    using RaceSetup::Venue;
    // A venue and length that do not go together give Track::None and scene 0, but the whip budget
    // looks at the length alone and falls back to 8. The budget therefore says nothing about
    // whether the race exists.
    const struct {
        Venue venue;
        int km;
        Track track;
        int scene;
        int onlineWhips;
    } cases[] = {
        {Venue::AlMarmoom, 4, Track::AlMarmoom4KM, 1, 8}, {Venue::AlMarmoom, 8, Track::AlMarmoom8KM, 1, 20},
        {Venue::AlWathba, 4, Track::AlWathba4KM, 2, 8},   {Venue::AlWathba, 8, Track::AlWathba8KM, 2, 20},
        {Venue::AlRehma, 6, Track::AlRehma6KM, 3, 15},    {Venue::AlRehma, 8, Track::AlRehma8KM, 3, 20},
        {Venue::AlRehma, 5, Track::None, 0, 8},           {static_cast<Venue>(4), 4, Track::None, 0, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RaceSetup::TrackFor(c.venue, c.km), c.track) << static_cast<int>(c.venue) << "/" << c.km;
        EXPECT_EQ(RaceSetup::SceneFor(c.track), c.scene);
        EXPECT_EQ(RaceSetup::OnlineWhipBudget(c.km), c.onlineWhips);
    }
    // Values cast from outside the enum, on either side of it, must give scene 0 as well; a bare
    // division would turn 10 into scene 4.
    EXPECT_EQ(RaceSetup::SceneFor(static_cast<Track>(10)), 0);
    EXPECT_EQ(RaceSetup::SceneFor(static_cast<Track>(-1)), 0);
}

// A bad track number does not stop the record from being written. Scene 0 is the sign that there
// is nothing to load.
TEST_F(RaceSetupTest, TrackOutsideTheTableHasNoScene) {
    UserPrefs::setCurrentRaceInformation(12, 8, 0.25f, 0, 0, false);
    EXPECT_EQ(Race().sceneNo, 0);
    UserPrefs::setCurrentRaceInformation(0, 8, 0.25f, 0, 0, false);
    EXPECT_EQ(Race().sceneNo, 0);
}

// A camel is identified by id and sub-id together. With 22 and 1 neither camel matches, so the
// first one races, and the profile is rewritten to 21 and 1 to agree with it.
TEST_F(RaceSetupTest, HiredCamelNotOwnedFallsBackToTheFirstCamel) {
    auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.CamelId = 22;
    hired.CamelSubId = 1;  // id matches the second camel, sub-id the first: no camel is both
    UserPrefs::SelectTrack(2, 5, false);
    EXPECT_EQ(Race().defaultCamelSpeed, 14.5f);
    EXPECT_EQ(Race().isCamelGender, "F");
    EXPECT_EQ(hired.CamelId, 21) << "the profile now names the camel raced";
    EXPECT_EQ(hired.CamelSubId, 1);
}

TEST_F(RaceSetupTest, NoOwnCamelsStillSetsUpTheRace) {
    // Two ways of owning no camel: the category is absent from the store, or it is there with an
    // empty list.
    for (bool categoryPresent : {false, true}) {
        UserPrefs::Store.clear();
        if (categoryPresent) UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {}});
        UserPrefs::SelectTrack(1, 2, false);
        ASSERT_TRUE(UserPrefs::currentRaceInfo);
        EXPECT_EQ(Race().currentTrack, Track::AlMarmoom4KM);
        EXPECT_EQ(Race().defaultCamelSpeed, 0.0f);
        EXPECT_EQ(Race().isCamelGender, "M");
        // There is no first camel to fall back to, so the hired id in the profile stays as it was
        // while the race gets speed 0 and gender "M".
        EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 22);
    }
}

// The jockey's speed is a percentage added to ChangeInSpeed: 2.5 with 15 gives 2.5 + 0.375 =
// 2.875. The comparison is exact, so reordering the arithmetic or doing it in double can make a
// case fail.
TEST_F(RaceSetupTest, JockeyBonusInSinglePrecision) {
    const struct {
        float change;
        int jockey;
        float expected;
    } cases[] = {{10.0f, 50, 15.0f}, {15.0f, 20, 18.0f}, {15.0f, 0, 15.0f}, {0.0f, 80, 0.0f}, {2.5f, 15, 2.875f}};
    for (const auto& c : cases) {
        UserPrefs::PlayerProfile->ChangeInSpeed = c.change;
        UserPrefs::PlayerProfile->CurrentJockeySpeed = c.jockey;
        UserPrefs::SelectTrack(1, 1, false);
        EXPECT_EQ(Race().defaultIncreaseCamelSpeed, c.expected) << c.change << " with " << c.jockey;
    }
}

TEST_F(RaceSetupTest, TierOrLevelOutsideTheTableKeepsThePreviousRace) {
    UserPrefs::SelectTrack(3, 3, false);
    const auto before = UserPrefs::currentRaceInfo;
    // 0 and 11 lie just outside the range of 1 to 10, tried once for the tier and once for the
    // level, in both tables.
    for (auto [tier, level] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 11}, {-1, -1}}) {
        UserPrefs::SelectTrack(tier, level, false);
        UserPrefs::SelectTrack(tier, level, true);
        // This compares pointers, so it shows that the very same record is still in place and not
        // a new one with equal values.
        EXPECT_EQ(UserPrefs::currentRaceInfo, before) << tier << "/" << level;
    }
}

TEST_F(RaceSetupTest, ResetRaceInformationClearsTheRace) {
    UserPrefs::SelectTrack(1, 1, false);
    UserPrefs::ResetRaceInformation();
    EXPECT_EQ(UserPrefs::currentRaceInfo, nullptr);
}

// The first half maps venue names and lengths to tracks; the second checks that prizes, costs and
// the camel come from the arguments.
TEST_F(RaceSetupTest, EventRaces) {
    UserPrefs::PlayerProfile->ChangeInSpeed = 10.0f;
    UserPrefs::PlayerProfile->CurrentJockeySpeed = 50;
    // This camel is not in the store, so a speed of 17 in the record can only have come from the
    // argument and not from the hired camel.
    const AttributesBO camel = Camel(5, 0, 17.0f, "F");
    // Several spellings lead to the same venue, such as "al_wathba" and "wathba". The whips depend
    // on the length alone, so an unknown venue at 6 km still gets 15.
    const struct {
        const char* name;
        int km;
        Track track;
        int scene;
        int whips;
    } cases[] = {
        {"marmoom", 4, Track::AlMarmoom4KM, 1, 8},
        {"marmoom", 8, Track::AlMarmoom8KM, 1, 20},
        {"Marmoom", 4, Track::None, 0, 8},  // the venue name is matched exactly
        {"marmoom", 5, Track::None, 0, 8},
        {"al_wathba", 6, Track::AlWathba6KM, 2, 15},
        {"wathba", 8, Track::AlWathba8KM, 2, 20},
        {"Wathba", 6, Track::None, 0, 15},
        {"alrehma", 4, Track::AlRehma4KM, 3, 8},
        {"marmoom2", 4, Track::None, 0, 8},
        {"", 6, Track::None, 0, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.km));
        EventsBO e;
        e.trackName = c.name;
        e.trackLength = c.km;
        const auto r = UserPrefs::MakeEventRace(e, true, camel);
        EXPECT_EQ(r->currentTrack, c.track);
        EXPECT_EQ(r->sceneNo, c.scene);
        EXPECT_EQ(r->numberOfStaminaSteps, c.whips);
        EXPECT_EQ(r->numberOfStaminaStepsLeft, c.whips);
    }

    EventsBO e;
    e.trackName = "rehma";
    e.trackLength = 6;
    e.coinsReward = 300;
    e.gemsReward = 4;
    e.xpReward = 12;
    e.coinsRequired = 100;
    e.gemsRequired = 1;
    e.healthRequired = 20;
    // Stamina and cleanliness are given values of their own, 99 and 98, so that it shows when they
    // are used. The record takes all three costs from healthRequired, 20.
    e.staminaRequired = 99;
    e.cleaninessRequired = 98;
    UserPrefs::SelectTrack(1, 1, false);
    const auto before = UserPrefs::currentRaceInfo;
    const auto r = UserPrefs::MakeEventRace(e, false, camel);
    EXPECT_EQ(UserPrefs::currentRaceInfo, before) << "the events screen stores the record itself";
    EXPECT_EQ(r->rewardCoins, 300);
    EXPECT_EQ(r->rewardGems, 4);
    EXPECT_EQ(r->rewardXP, 12);
    EXPECT_EQ(r->deductCoins, 100);
    EXPECT_EQ(r->deductGems, 1);
    EXPECT_EQ(r->deductHealth, 20);
    EXPECT_EQ(r->deductEnergy, 20);
    EXPECT_EQ(r->deductCleaniness, 20);
    EXPECT_EQ(r->defaultCamelSpeed, 17.0f);
    EXPECT_EQ(r->currentSpeed, 17.0f);
    EXPECT_EQ(r->isCamelGender, "F");
    // ChangeInSpeed and the jockey still come from the profile: 10 raised by 50% is 15.
    EXPECT_EQ(r->defaultIncreaseCamelSpeed, 15.0f);
    EXPECT_EQ(r->decreaseInSpeedRate, 0.25f);
    EXPECT_EQ(r->uncertainityInAIStartSpeed, 2.0f);
    // Tier and level 0 mark a race outside the tiers, the same mark that makes the race scene skip
    // its intro.
    EXPECT_EQ(r->tierNo, 0);
    EXPECT_EQ(r->tierLevel, 0);
    EXPECT_FALSE(r->isTournament);
    EXPECT_TRUE(r->isEvent);
    EXPECT_FALSE(r->isDailyEvent);
    EXPECT_TRUE(UserPrefs::MakeEventRace(e, true, camel)->isDailyEvent);
}

TEST_F(RaceSetupTest, GenerateBotsDrawsFromTheListsAndCatalogue) {
    // The highest bot level is the player's level plus 9, so 3 gives a range from 1 to 12.
    UserPrefs::PlayerProfile->SetLevel(3);
    UserPrefs::Store.push_back(StoreBO{"Reins", {Item(101), Item(102)}});
    UserPrefs::Store.push_back(StoreBO{"Saddle", {Item(201)}});
    UserPrefs::Store.push_back(StoreBO{"Jockies", {Item(301), Item(302), Item(303)}});
    // The draw is not seeded here, so the count has to be large. If the levels are equally likely,
    // the chance that 200 draws miss one of the 12 is about 3 in 10 million.
    UserPrefs::GenerateBots(200);
    ASSERT_EQ(UserPrefs::bots.size(), 200u);
    std::set<int> levels;
    for (const PlayerPropertiesHandler& b : UserPrefs::bots) {
        levels.insert(b.PlayerLevel);
        EXPECT_GE(b.PlayerLevel, 1);
        EXPECT_LE(b.PlayerLevel, 12);
        EXPECT_EQ(b.UserId, "BOT");
        EXPECT_NE(std::find(UserPrefs::botLists.begin(), UserPrefs::botLists.end(), b.Name), UserPrefs::botLists.end());
        EXPECT_NE(std::find(UserPrefs::botCamelLists.begin(), UserPrefs::botCamelLists.end(), b.CamelName),
                  UserPrefs::botCamelLists.end());
        EXPECT_TRUE(b.ReinsId == 101 || b.ReinsId == 102);
        EXPECT_EQ(b.SaddleId, 201);
        EXPECT_TRUE(b.JockeyId >= 301 && b.JockeyId <= 303);
        // The bots own no camel of the store and have no view or number yet, so these stay at 0.
        EXPECT_EQ(b.CamelId, 0);
        EXPECT_EQ(b.ViewId, 0);
        EXPECT_EQ(b.Number, 0);
    }
    EXPECT_EQ(levels.size(), 12u) << "every level from 1 to level + 9 is drawn";

    // Each call replaces the list and does not add to it; a count of zero or less therefore leaves
    // it empty.
    UserPrefs::GenerateBots(0);
    EXPECT_TRUE(UserPrefs::bots.empty());
    UserPrefs::GenerateBots(-3);
    EXPECT_TRUE(UserPrefs::bots.empty());
}

TEST_F(RaceSetupTest, GenerateBotsWithMissingGearCategories) {
    // "Reins" acts as the switch for all gear: while it is absent, none of the three ids is drawn.
    // The sum is 0 only because ids are not negative.
    UserPrefs::GenerateBots(5);  // no "Reins": no gear
    ASSERT_EQ(UserPrefs::bots.size(), 5u);
    for (const auto& b : UserPrefs::bots) EXPECT_EQ(b.ReinsId + b.SaddleId + b.JockeyId, 0);

    // "Reins" without "Saddle" or with an empty "Jockies" must not crash.
    UserPrefs::Store.push_back(StoreBO{"Reins", {Item(101)}});
    UserPrefs::Store.push_back(StoreBO{"Jockies", {}});
    UserPrefs::GenerateBots(3);
    // Three and not eight: the five bots from the first call are gone.
    ASSERT_EQ(UserPrefs::bots.size(), 3u);
    for (const auto& b : UserPrefs::bots) {
        EXPECT_EQ(b.ReinsId, 101);
        // A missing category and an empty one both come out as id 0, while the reins are still
        // drawn.
        EXPECT_EQ(b.SaddleId, 0);
        EXPECT_EQ(b.JockeyId, 0);
    }
}

TEST_F(RaceSetupTest, GenerateBotsIsRepeatableWithASeed) {
    Random::InitState(77);
    UserPrefs::GenerateBots(5);
    // This has to be a copy, because the second call refills the same list.
    const auto first = UserPrefs::bots;
    Random::InitState(77);
    UserPrefs::GenerateBots(5);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(UserPrefs::bots[i].Name, first[i].Name);
        EXPECT_EQ(UserPrefs::bots[i].CamelName, first[i].CamelName);
        EXPECT_EQ(UserPrefs::bots[i].PlayerLevel, first[i].PlayerLevel);
    }
}

// Counters: {key, value} pairs in the store before and after one unlockLevel call.
using Counters = std::vector<std::pair<std::string, std::int64_t>>;

// Only places 1 to 3 count, and only on the highest open level: with counter 4, winning level 4
// gives 5, but with counter 6 nothing changes. When all 10 single and 3 tournament levels are
// open, a good place on the last of either kind opens the next tier, provided this tier is the
// highest open one. The new tier's level counter is then raised to at least 1: 0 becomes 1 and 6
// stays 6.
TEST_F(RaceSetupTest, UnlockLevel) {
    const struct {
        const char* what;
        int tier, level;
        bool tournament;
        // The finishing place handed to unlockLevel, with 1 for the winner.
        int pos;
        Counters before;
        Counters after;  // every key of `before` plus new ones; absent keys must stay absent
    } cases[] = {
        {"fourth place changes nothing", 2, 4, false, 4, {{"UnlockTier2Levels", 4}}, {{"UnlockTier2Levels", 4}}},
        {"top three on the highest open level opens the next",
         2,
         4,
         false,
         1,
         {{"UnlockTier2Levels", 4}},
         {{"UnlockTier2Levels", 5}}},
        {"a lower level than the highest open changes no counter",
         2,
         4,
         false,
         1,
         {{"UnlockTier2Levels", 6}},
         {{"UnlockTier2Levels", 6}}},
        {"an absent level counter reads as 1", 1, 1, false, 3, {}, {{"UnlockTier1Levels", 2}}},
        {"tournament level", 2, 2, true, 2, {{"UnlockTier2TLevels", 2}}, {{"UnlockTier2TLevels", 3}}},
        {"absent tournament counter reads as 1", 4, 1, true, 1, {}, {{"UnlockTier4TLevels", 2}}},
        {"single level 10 with all open opens the next tier",
         3,
         10,
         false,
         1,
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 3}},
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 4}, {"UnlockTier4Levels", 1}}},
        {"tournament level 3 does the same",
         3,
         3,
         true,
         2,
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 3}, {"UnlockTier4Levels", 0}},
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 4}, {"UnlockTier4Levels", 1}}},
        {"next tier's progress is kept",
         3,
         10,
         false,
         1,
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 3}, {"UnlockTier4Levels", 6}},
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 4}, {"UnlockTier4Levels", 6}}},
        {"a tier below the highest open opens nothing",
         3,
         10,
         false,
         1,
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 5}},
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 3}, {"UnlockTiers", 5}}},
        {"absent UnlockTiers reads as 1",
         1,
         10,
         false,
         1,
         {{"UnlockTier1Levels", 10}, {"UnlockTier1TLevels", 3}},
         {{"UnlockTier1Levels", 10}, {"UnlockTier1TLevels", 3}, {"UnlockTiers", 2}, {"UnlockTier2Levels", 1}}},
        {"tournaments not all open",
         3,
         10,
         false,
         1,
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 2}, {"UnlockTiers", 3}},
         {{"UnlockTier3Levels", 10}, {"UnlockTier3TLevels", 2}, {"UnlockTiers", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory per case means the store starts with nothing but the keys in `before`;
        // counters from an earlier case would change what is read as absent.
        TempDir caseDir;
        PlayerPrefs::Open(caseDir / "prefs.json");
        for (const auto& [k, v] : c.before) PlayerPrefs::SetInt(k, v);
        PlayerPrefs::Save();
        // unlockLevel takes only the place; tier, level and kind of race come from the current
        // record, so this call must come first.
        UserPrefs::SelectTrack(c.tier, c.level, c.tournament);
        UserPrefs::unlockLevel(c.pos);

        // A second store reads the file again, so the test fails if unlockLevel changes the
        // counters in memory without saving them.
        PrefsStore onDisk(caseDir / "prefs.json");  // what a restart would see
        // The default of -1 is no valid counter, so a missing key cannot pass for a stored value.
        for (const auto& [k, v] : c.after) EXPECT_EQ(onDisk.GetInt(k, -1), v) << k;
        // The loop above cannot notice keys that should not exist. This one can: a listed counter
        // must be on disk exactly when `after` names it, so reading an absent counter as 1 must
        // not write it.
        for (const char* k : {"UnlockTiers", "UnlockTier1Levels", "UnlockTier2Levels", "UnlockTier3Levels",
                              "UnlockTier4Levels", "UnlockTier2TLevels", "UnlockTier3TLevels", "UnlockTier4TLevels"}) {
            const bool expected = std::any_of(c.after.begin(), c.after.end(), [&](auto& p) { return p.first == k; });
            EXPECT_EQ(onDisk.HasKey(k), expected) << k;
        }
        // Moves the preferences off the file before caseDir goes out of scope at the end of this
        // pass.
        PlayerPrefs::OpenInMemory();
    }
}

// The fixture sets no race, so there is no tier to count for. A key for tier 0 would mean that a
// default value had been used in place of a race.
TEST_F(RaceSetupTest, UnlockLevelWithoutARaceDoesNothing) {
    UserPrefs::unlockLevel(1);
    EXPECT_FALSE(PlayerPrefs::HasKey("UnlockTier0Levels"));
    EXPECT_FALSE(PlayerPrefs::HasKey("UnlockTiers"));
}

}  // namespace
