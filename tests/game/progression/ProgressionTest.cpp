// The rules of the tiers screen: the order of Continue's gates, the lobby gates, the jockey
// table, the stored tier counters a new player starts with, the track-info table, and the
// events screen's track table and entry rules.

#include <gtest/gtest.h>

#include "GameState.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/progression/EventsMenu.h"
#include "game/progression/TierProgress.h"
#include "game/race/RaceGates.h"
#include "game/records/UserPrefs.h"

namespace {

using RaceGates::Gate;
using Track = CurrentRaceBO::Track;

// Adds nothing to GameState; it only gives these tests a suite name of their own, with GameState's
// set-up and tear-down around each. The events tests further down use plain TEST and go without
// it.
class ProgressionTest : public GameState {};

// Every condition starts at 100, so a test that lowers one value or picks an age knows that
// nothing else about the camel can fail a gate.
AttributesBO FitCamel(std::int32_t age) {
    AttributesBO c;
    c.Age = age;
    c.Health = c.Energy = 100;
    c.CamelCleanliness = 100;
    return c;
}

// Rows that break several rules at once pin the order: currency, then age, then medical, then
// jockey. With no coins, age 6, a failed medical and jockey 0, the answer is still Currency.
TEST_F(ProgressionTest, ContinueGatesFailInTheirOrder) {
    CurrentRaceBO race;
    // Level 2 is the lowest that needs a jockey above 0, which is what lets the jockey row fail.
    race.tierLevel = 2;
    // This is why 299 coins are refused although the fee would be only 150.
    race.rewardCoins = 300;  // the fee is half of it; the gate reads the reward
    race.rewardGems = 4;
    const AttributesBO ok = FitCamel(7);
    struct Case {
        const char* name;
        std::int64_t coins, gems;
        std::int32_t age;
        bool medical;
        std::int32_t jockey;
        bool selected;
        Gate expected;
    };
    // The ages 7 to 15 pass, both ends included; 6 and 16 are the nearest failures on either side.
    const Case cases[] = {
        {"all pass", 300, 4, 7, true, 1, true, Gate::Passed},
        {"one coin short", 299, 4, 7, true, 1, true, Gate::Currency},
        {"one gem short", 300, 3, 7, true, 1, true, Gate::Currency},
        {"currency before age", 0, 0, 6, false, 0, true, Gate::Currency},
        {"age 6", 300, 4, 6, true, 1, true, Gate::TooYoung},
        {"age 16", 300, 4, 16, true, 1, true, Gate::TooOld},
        {"age 15", 300, 4, 15, true, 1, true, Gate::Passed},
        {"age before medical", 300, 4, 16, false, 0, true, Gate::TooOld},
        {"medical", 300, 4, 7, false, 1, true, Gate::Medical},
        {"medical before jockey", 300, 4, 7, false, 0, true, Gate::Medical},
        {"jockey 0 on level 2", 300, 4, 7, true, 0, true, Gate::Jockey},
        {"no level chosen", 300, 4, 7, true, 1, false, Gate::NoLevel},
    };
    for (const Case& c : cases) {
        AttributesBO camel = ok;
        camel.Age = c.age;
        // The medical result is handed in as a flag, not worked out from the camel here. That is
        // why a camel with every condition at 100 can still be stopped at Medical. The initialiser
        // goes by position, so reordering the struct's fields would mix up the gates.
        RaceGates::ContinueInput in{c.coins, c.gems, &race, &camel, c.medical, c.jockey, c.selected};
        EXPECT_EQ(RaceGates::CheckContinue(in), c.expected) << c.name;
    }
    RaceGates::ContinueInput none{1000, 1000, nullptr, &ok, true, 5, true};
    EXPECT_EQ(RaceGates::CheckContinue(none), Gate::NoLevel) << "no race record: nothing to check";
    // Everything else in this input would pass, so the answer comes from the absent camel alone. A
    // null camel is reported as too young instead of being dereferenced, and the lobby check does
    // the same.
    RaceGates::ContinueInput noCamel{1000, 1000, &race, nullptr, true, 5, true};
    EXPECT_EQ(RaceGates::CheckContinue(noCamel), Gate::TooYoung);
}

TEST_F(ProgressionTest, JockeyLevelsByTierLevelAndMedicalCheck) {
    // Indexed by level, with entry 0 unused. The need is half the level rounded down: level 1
    // takes any jockey, level 2 needs 1, level 9 needs 4 and level 10 needs 5.
    const std::int32_t needed[11] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(RaceGates::JockeyLevelNeeded(k), needed[k]) << "level " << k;

    CurrentRaceBO race;
    race.deductEnergy = 26;
    race.deductHealth = 21;
    race.deductCleaniness = 21;
    AttributesBO camel = FitCamel(8);
    camel.Energy = 26;
    camel.Health = 21;
    camel.CamelCleanliness = 21;
    EXPECT_TRUE(RaceGates::MedicalPasses(camel, race)) << "equal to the costs passes";
    // Just under the cost of 21 must fail. Rounding the health to a whole number before comparing
    // would give 21 and let the camel through.
    camel.Health = 20.9f;
    EXPECT_FALSE(RaceGates::MedicalPasses(camel, race));
}

// A camel needs at least 30 in each condition, and 500 coins where coins are checked. The camel is
// changed step by step, so later checks keep the earlier changes.
TEST_F(ProgressionTest, LobbyGates) {
    AttributesBO c = FitCamel(7);
    c.Health = c.Energy = 30;
    c.CamelCleanliness = 30;
    EXPECT_EQ(RaceGates::CheckLobby(&c, 500, true), Gate::Passed);
    EXPECT_EQ(RaceGates::CheckLobby(&c, 499, true), Gate::Coins);
    // The last argument switches the coin check on; with false, even 0 coins pass.
    EXPECT_EQ(RaceGates::CheckLobby(&c, 0, false), Gate::Passed) << "the tiers screen checks no coins";
    c.Health = 29.9f;
    EXPECT_EQ(RaceGates::CheckLobby(&c, 500, true), Gate::Condition);
    // Health is still 29.9 from the check above, so getting TooYoung here, and TooOld below, shows
    // that age is judged before condition.
    c.Age = 6;
    EXPECT_EQ(RaceGates::CheckLobby(&c, 500, true), Gate::TooYoung);
    c.Age = 16;
    EXPECT_EQ(RaceGates::CheckLobby(&c, 500, true), Gate::TooOld);
    EXPECT_EQ(RaceGates::CheckLobby(nullptr, 500, true), Gate::TooYoung);
}

TEST_F(ProgressionTest, NewPlayerCountersAndATournamentBought) {
    EXPECT_EQ(TierProgress::UnlockedTiers(), 1);
    EXPECT_EQ(TierProgress::TournamentsBought(), 0);
    // Must come before the first OpenLevels(1), because that read is what creates the key.
    EXPECT_FALSE(PlayerPrefs::HasKey("UnlockTier1Levels"));
    EXPECT_EQ(TierProgress::OpenLevels(1), 1);
    // The fallback is 0, so a 1 can only come from a stored value.
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockTier1Levels", 0), 1) << "stored on first read";
    // Only the first tier starts with a level open; a later tier reads 0 until something opens it.
    EXPECT_EQ(TierProgress::OpenLevels(2), 0);
    EXPECT_EQ(TierProgress::OpenTournamentLevels(1), 0);

    // A top-three finish of level 1 opens level 2; the counters the screen reads follow.
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {Camel(1, 1, 15.0f, "M")}});
    // unlockLevel takes just the finishing place and works on the race selected last, so the
    // selection has to come first.
    UserPrefs::SelectTrack(1, 1, false);
    UserPrefs::unlockLevel(3);
    EXPECT_EQ(TierProgress::OpenLevels(1), 2);
    // Moves on to level 2, the newest open one. Repeating level 1 would prove nothing, as its
    // successor is open already; here the count stays at 2 only because of the fourth place.
    UserPrefs::SelectTrack(1, 2, false);
    UserPrefs::unlockLevel(4);
    EXPECT_EQ(TierProgress::OpenLevels(1), 2) << "fourth place opens nothing";

    // Buying raises the count of tournaments from 0 to 1 and also opens the first level of that
    // tournament, which was 0 above.
    TierProgress::RecordTournamentBought(1);
    EXPECT_EQ(TierProgress::TournamentsBought(), 1);
    EXPECT_EQ(TierProgress::OpenTournamentLevels(1), 1);

    // The amounts asked for are half the rewards: 900 of 1800 coins here, and 500 of 1000 coins
    // and 8 of 16 gems for the tournament below.
    const auto single = TierProgress::SingleLevelLabels(3, 4);
    EXPECT_EQ(single.rewardCoins, 1800);
    EXPECT_EQ(single.requiredCoins, 900);
    EXPECT_EQ(single.rewardGems, 11);
    const auto t = TierProgress::TournamentLabels(2);
    EXPECT_EQ(t.rewardCoins, 1000);
    EXPECT_EQ(t.rewardGems, 16);
    EXPECT_EQ(t.requiredCoins, 500);
    EXPECT_EQ(t.requiredGems, 8);
    // The uneven spacing, a blank after the opening bracket and none before the closing one, is
    // part of the expected text.
    EXPECT_EQ(TierProgress::TierText(1), "[ 1 / 10]");
}

TEST_F(ProgressionTest, TrackInfoTable) {
    struct Case {
        Track track;
        const char *country, *name, *length;
    };
    // Both None and a number outside the enum get dashes in all three columns, so a bad stored
    // track still yields printable labels. The events screen uses three dashes instead of one.
    const Case cases[] = {
        {Track::AlMarmoom4KM, "Dubai", "Al-Marmoom", "4 KM"},
        {Track::AlMarmoom8KM, "Dubai", "Al-Marmoom", "8 KM"},
        {Track::AlWathba6KM, "Abu Dhabi", "Al-Wathba", "6 KM"},
        {Track::AlRehma4KM, "Saudi Arabia", "Al-Rehma", "4 KM"},
        {Track::AlRehma8KM, "Saudi Arabia", "Al-Rehma", "8 KM"},
        {Track::None, "-", "-", "-"},
        {static_cast<Track>(42), "-", "-", "-"},
    };
    for (const Case& c : cases) {
        const auto info = TierProgress::TrackInfoOf(c.track);
        EXPECT_EQ(info.country, c.country) << static_cast<int>(c.track);
        EXPECT_EQ(info.track, c.name) << static_cast<int>(c.track);
        EXPECT_EQ(info.length, c.length) << static_cast<int>(c.track);
    }
}

// ---- events ----------------------------------------------------------------------------------

TEST(EventsRules, TrackTableShowsExactNamesAndRacesLenientOnes) {
    struct Case {
        const char* name;
        std::int32_t km;
        const char* shown;
        const char* country;
        Track raced;
    };
    // The labels depend on the name alone, the raced track on name and length. "rehma" at 5 km
    // therefore shows its venue but has no track, while "al wathba camp" at 4 km shows dashes yet
    // races Al-Wathba. Matching is by case, so "Marmoom" finds nothing.
    const Case cases[] = {
        {"marmoom", 4, "Al-Marmoom", "Dubai", Track::AlMarmoom4KM},
        {"marmoom", 8, "Al-Marmoom", "Dubai", Track::AlMarmoom8KM},
        {"wathba", 6, "Al-Wathba", "Abu Dhabi", Track::AlWathba6KM},
        {"rehma", 8, "Al-Rehma", "Saudi Arabia", Track::AlRehma8KM},
        // Contained is enough for two venues on the race, never for the labels.
        {"al wathba camp", 4, "---", "---", Track::AlWathba4KM},
        {"new-rehma", 6, "---", "---", Track::AlRehma6KM},
        // "marmoom" must be exact even for the race.
        {"old marmoom", 4, "---", "---", Track::None},
        {"Marmoom", 4, "---", "---", Track::None},
        {"jebel-ali", 4, "---", "---", Track::None},
        {"", 4, "---", "---", Track::None},
        // A length no track has.
        {"rehma", 5, "Al-Rehma", "Saudi Arabia", Track::None},
        {"marmoom", 0, "Al-Marmoom", "Dubai", Track::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.km));
        EventsBO e;
        e.trackName = c.name;
        e.trackLength = c.km;
        EXPECT_EQ(EventsMenu::getTrackName(c.name), c.shown);
        EXPECT_EQ(EventsMenu::getTrackCountry(c.name), c.country);
        // Takes the whole event because it needs the length too; the two label calls get only the
        // name.
        EXPECT_EQ(EventsMenu::RaceTrack(e), c.raced);
    }
}

// Daily events and the report accept a condition equal to its need; weekly ones want more. At 50,
// 40 and 30 the daily event opens and the report passes, but the weekly event stays shut until all
// three are higher.
TEST(EventsRules, WeeklyEventWantsEachConditionAboveItsNeedThoughTheReportPasses) {
    EventsBO e;
    // The stamina need is held against the camel's Energy, as the row with energy 39 against 40
    // shows.
    e.healthRequired = 50;
    e.staminaRequired = 40;
    e.cleaninessRequired = 30;
    struct Case {
        float health, energy;
        std::int32_t cleanliness;
        bool daily, weekly, report;
    };
    const Case
        cases[] =
            {
                {50, 40, 30, true, false, true},  // exactly at every need
                {51, 41, 31, true, true, true},
                {51, 41, 30, true, false, true},  // one at its need is enough to keep the weekly shut
                {49.9f, 60, 60, false, false, false},
                {60, 39, 60, false, false, false},
                {60, 60, 29, false, false, false},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + "/" + std::to_string(c.energy) + "/" + std::to_string(c.cleanliness));
        AttributesBO camel = FitCamel(10);
        camel.Health = c.health;
        camel.Energy = c.energy;
        camel.CamelCleanliness = c.cleanliness;
        // The last argument picks the rule: true for a daily event, false for a weekly one.
        EXPECT_EQ(EventsMenu::Qualifies(camel, e, true), c.daily);
        EXPECT_EQ(EventsMenu::Qualifies(camel, e, false), c.weekly);
        EXPECT_EQ(EventsMenu::ReportPasses(camel, e), c.report);
    }
}

}  // namespace
