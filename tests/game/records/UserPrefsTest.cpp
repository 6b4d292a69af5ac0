/*
 * Checks how the static UserPrefs fields travel to and from the PlayerPrefs key-value store.
 * InitDefaultValues resets the session, makes a new profile and then reads back what the store
 * holds; the Save methods write the other way. The hired camel is kept as a single JSON text,
 * whose reading rules are tested on ParseManager directly. Fields and store are static, so each
 * test sets up the values it depends on before calling anything. The last tests fix constants, key
 * texts and category names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameState.h"
#include "TempDir.h"
#include "game/records/Categories.h"

namespace {

using UserPrefsTest = GameState;

TEST_F(UserPrefsTest, FirstStartOnANewDevice) {
    // These fields are first given values other than the expected ones, so that the reset itself
    // is seen: the ad counter, for example, goes from 4 back to 1.
    UserPrefs::AuthToken = "stale";
    UserPrefs::Store.push_back(StoreBO{"Foods", {}});
    UserPrefs::music = true;
    UserPrefs::isStartedGame = true;
    UserPrefs::modeSelected = UserPrefs::Mode::CUSTOM;
    UserPrefs::AdShowOnSell = 4;
    // Compared as a pointer: InitDefaultValues has to make a new profile object, not clear the old
    // one in place. Code that keeps a pointer to the profile must fetch it again afterwards.
    const auto oldProfile = UserPrefs::PlayerProfile;

    UserPrefs::InitDefaultValues();

    EXPECT_EQ(UserPrefs::AuthToken, "");
    EXPECT_EQ(UserPrefs::UserId, "");
    EXPECT_EQ(UserPrefs::PushToken, "");
    EXPECT_TRUE(UserPrefs::Store.empty());
    EXPECT_NE(UserPrefs::PlayerProfile, oldProfile);
    EXPECT_FALSE(UserPrefs::PlayerProfile->currentHiredCamel.isCurrentlyHired) << "no camel loaded";
    EXPECT_TRUE(UserPrefs::isNewInstance);
    EXPECT_TRUE(UserPrefs::language) << "English";
    EXPECT_TRUE(UserPrefs::sound);
    EXPECT_FALSE(UserPrefs::music);
    EXPECT_TRUE(UserPrefs::vibration);
    EXPECT_TRUE(UserPrefs::graphics);
    EXPECT_EQ(UserPrefs::modeSelected, UserPrefs::Mode::QUICK);
    EXPECT_FALSE(UserPrefs::isStartedGame);
    EXPECT_EQ(UserPrefs::AdShowOnSell, 1);
    EXPECT_EQ(UserPrefs::ProfilePicImg, nullptr);
}

TEST_F(UserPrefsTest, StoredSettingsAreReadBack) {
    // ≠ 0 for language, sound and music; = 1 for vibration and graphics.
    const struct {
        const char* key;
        std::int64_t stored;
        bool* flag;
        bool expected;
    } cases[] = {
        {"language", 0, &UserPrefs::language, false},   {"language", 2, &UserPrefs::language, true},
        {"Sound", 0, &UserPrefs::sound, false},         {"Sound", 5, &UserPrefs::sound, true},
        {"Music", 1, &UserPrefs::music, true},          {"Music", 0, &UserPrefs::music, false},
        {"Vibration", 0, &UserPrefs::vibration, false}, {"Vibration", 2, &UserPrefs::vibration, false},
        {"Graphics", 0, &UserPrefs::graphics, false},   {"Graphics", 1, &UserPrefs::graphics, true},
    };
    for (const auto& c : cases) {
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt(c.key, c.stored);
        // The flags change only when the store is read again, so this call must follow SetInt.
        UserPrefs::InitDefaultValues();
        EXPECT_EQ(*c.flag, c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(UserPrefsTest, MusicToggleSurvivesARestart) {
    PlayerPrefs::Open(dir / "prefs.json");
    PlayerPrefs::SetInt("Music", 1);
    // No save is requested before this, so the setting has to be in the file by the time Close
    // returns; otherwise the reopened store has no Music key and the flag falls back to false.
    PlayerPrefs::Close();  // the game quits

    PlayerPrefs::Open(dir / "prefs.json");
    UserPrefs::InitDefaultValues();
    EXPECT_TRUE(UserPrefs::music);
    EXPECT_EQ(PlayerPrefs::GetInt("Music", 0), 1);
}

TEST_F(UserPrefsTest, SaveAccessTokenReachesTheDiskAtOnce) {
    PlayerPrefs::Open(dir / "prefs.json");
    UserPrefs::AuthToken = "token-123";
    UserPrefs::UserId = "u-9";
    UserPrefs::SaveAccessToken();

    PrefsStore onDisk(dir / "prefs.json");  // a second reader sees what is on disk only
    EXPECT_EQ(onDisk.GetString("AuthToken"), "token-123");
    // The user id is stored under the key "id", not under the name of its field.
    EXPECT_EQ(onDisk.GetString("id"), "u-9");

    // The opposite direction is checked on values written by hand, so it does not depend on
    // SaveAccessToken having worked.
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetString("AuthToken", "token-123");
    PlayerPrefs::SetString("id", "u-9");
    UserPrefs::InitDefaultValues();
    EXPECT_EQ(UserPrefs::AuthToken, "token-123");
    EXPECT_EQ(UserPrefs::UserId, "u-9");
}

TEST_F(UserPrefsTest, CurrentCamelPrefsExactText) {
    CurrentHiredCamelBO& c = UserPrefs::PlayerProfile->currentHiredCamel;
    c.isCurrentlyHired = true;
    // Each id gets a different number, so two swapped fields would show up in the text.
    c.CamelId = 7;
    c.CamelSubId = 2;
    c.JockeyId = 3;
    c.SaddleId = 4;
    c.ReinsId = 5;
    c.WallHangingsId = 6;
    c.WallTexturesId = 8;
    c.PotsId = 9;
    UserPrefs::SaveCurrentCamelPrefs();
    // Compared letter by letter, including key order and the absence of spaces. A plain
    // nlohmann::json object sorts its keys and would put CamelId first, so the order here has to
    // be produced on purpose.
    EXPECT_EQ(PlayerPrefs::GetString("CurrentCamelPrefs"),
              R"({"isCurrentlyHired":true,"CamelId":7,"CamelSubId":2,"JockeyId":3,"SaddleId":4,"ReinsId":5,)"
              R"("WallHangingsId":6,"WallTexturesId":8,"PotsId":9})");
    // Fields at their defaults are written too. This matters when loading, because a key that is
    // absent leaves the old value in place.
    EXPECT_EQ(UserPrefs::CurrentCamelPrefsJson(CurrentHiredCamelBO{}),
              R"({"isCurrentlyHired":false,"CamelId":0,"CamelSubId":0,"JockeyId":0,"SaddleId":0,"ReinsId":0,)"
              R"("WallHangingsId":0,"WallTexturesId":0,"PotsId":0})");
}

TEST_F(UserPrefsTest, CurrentCamelPrefsIsNotFlushedBySaving) {
    PlayerPrefs::Open(dir / "prefs.json");
    UserPrefs::SaveCurrentCamelPrefs();
    // Unlike SaveAccessToken, saving the camel changes only the store in memory. A caller that
    // needs it on disk must have the store written as well.
    EXPECT_TRUE(PlayerPrefs::Store().HasUnsavedChanges());
    EXPECT_FALSE(PrefsStore(dir / "prefs.json").HasKey("CurrentCamelPrefs"));
}

TEST_F(UserPrefsTest, CurrentCamelRoundTripsThroughTheStore) {
    CurrentHiredCamelBO& c = UserPrefs::PlayerProfile->currentHiredCamel;
    c.isCurrentlyHired = true;
    c.CamelId = 5000000000;  // camel ids are 64-bit
    c.CamelSubId = 3;
    c.PotsId = 11;
    UserPrefs::SaveCurrentCamelPrefs();

    UserPrefs::InitDefaultValues();  // new profile, then the stored camel is loaded
    // InitDefaultValues replaced the profile, so c no longer refers to the current camel and a new
    // reference is taken.
    const CurrentHiredCamelBO& loaded = UserPrefs::PlayerProfile->currentHiredCamel;
    EXPECT_TRUE(loaded.isCurrentlyHired);
    EXPECT_EQ(loaded.CamelId, 5000000000);
    EXPECT_EQ(loaded.CamelSubId, 3);
    EXPECT_EQ(loaded.PotsId, 11);
}

TEST_F(UserPrefsTest, PartialCamelTextSetsOnlyItsKeys) {
    CurrentHiredCamelBO& c = UserPrefs::PlayerProfile->currentHiredCamel;
    c.isCurrentlyHired = true;
    c.CamelSubId = 4;
    c.ReinsId = 12;
    // Loading merges into the existing record: only CamelId changes, and the hired flag, sub id 4
    // and reins 12 stay. The profile is not replaced here, so c remains valid.
    PlayerPrefs::SetString("CurrentCamelPrefs", R"({"CamelId":7})");
    UserPrefs::LoadCurrentCamelPrefs();
    EXPECT_EQ(c.CamelId, 7);
    EXPECT_TRUE(c.isCurrentlyHired);
    EXPECT_EQ(c.CamelSubId, 4);
    EXPECT_EQ(c.ReinsId, 12);
}

TEST(ParseManagerCamel, ReadingRuleOfTheStoredCamel) {
    // Quoted numbers and truth words in any letter case are accepted, and an object without keys
    // is valid and sets nothing. One bad value refuses the whole text: 4294967296 is 2^32 and does
    // not fit a 32-bit id, so the valid CamelId beside it is dropped too.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {R"({"CamelId":"12","isCurrentlyHired":"TRUE","JockeyId":"3"})", true},
        {R"({})", true},
        {R"(not json)", false},
        {R"([1, 2])", false},
        {R"({"CamelId":"x"})", false},
        {R"({"CamelId":7,"JockeyId":4294967296})", false},  // the gear ids are 32-bit
        {R"({"CamelId":7,"isCurrentlyHired":"yes"})", false},
        {R"({"CamelId":null})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        CurrentHiredCamelBO camel;
        // Marker values that no row contains. In the JockeyId row the text offers a valid CamelId
        // of 7, yet 99 must remain, so a reader may not write fields into the record before the
        // whole text has passed.
        camel.CamelId = 99;
        camel.SaddleId = 98;
        const bool ok = ParseManager::LoadCurrentCamel(c.text, camel);
        EXPECT_EQ(ok, c.accepted) << c.text;
        if (!ok) {
            EXPECT_EQ(camel.CamelId, 99) << "a refused text leaves the record: " << c.text;
            EXPECT_EQ(camel.SaddleId, 98) << c.text;
            EXPECT_FALSE(camel.isCurrentlyHired) << c.text;
        }
    }
    // The table compares only acceptance; here the converted values of its first row are checked
    // on a new record.
    CurrentHiredCamelBO camel;
    ASSERT_TRUE(ParseManager::LoadCurrentCamel(R"({"CamelId":"12","isCurrentlyHired":"TRUE","JockeyId":"3"})", camel));
    EXPECT_EQ(camel.CamelId, 12);
    EXPECT_TRUE(camel.isCurrentlyHired);
    EXPECT_EQ(camel.JockeyId, 3);
}

TEST_F(UserPrefsTest, LoadingWithoutStoredCamelOrReaderChangesNothing) {
    UserPrefs::PlayerProfile->currentHiredCamel.CamelId = 3;
    UserPrefs::LoadCurrentCamelPrefs();  // no key
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 3);

    PlayerPrefs::SetString("CurrentCamelPrefs", R"({"CamelId":7})");
    // The loader is a static hook that can be unset. The stored 7 is then not applied and the
    // camel keeps its 3.
    UserPrefs::currentCamelLoader = nullptr;
    UserPrefs::LoadCurrentCamelPrefs();  // logged, not a crash
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 3);
}

TEST(UserPrefsFixed, ConstantsAndNameLists) {
    EXPECT_EQ(UserPrefs::FourKmTrackWhips, 10);
    EXPECT_EQ(UserPrefs::SixKmTrackWhips, 15);
    EXPECT_EQ(UserPrefs::EightKmTrackWhips, 25);
    EXPECT_EQ(static_cast<int>(UserPrefs::Mode::QUICK), 0);
    EXPECT_EQ(static_cast<int>(UserPrefs::Mode::PRIVATE), 1);
    EXPECT_EQ(static_cast<int>(UserPrefs::Mode::CUSTOM), 2);
    // Vector equality makes the order of the names count as well as their spelling.
    EXPECT_EQ(UserPrefs::botLists, (std::vector<std::string>{"James", "Big Papa", "Freddie", "Alfie", "Shoaib", "Jacob",
                                                             "Leo", "Henry", "Psycho", "Noah", "Layla"}));
    EXPECT_EQ(UserPrefs::botCamelLists,
              (std::vector<std::string>{"Phantom", "Freak", "Axe-Camel", "The Unholy", "Lynch", "Ranger", "Clink",
                                        "Colt", "Cobra", "Rigs", "Bruise", "Venom"}));
    // The tier number goes into the middle of the key, so 10 gives UnlockTier10Levels, and the
    // second family differs only by a T before Levels. A changed spelling would no longer find
    // values stored under the old key.
    EXPECT_EQ(UserPrefs::Keys::UnlockTierLevels(10), "UnlockTier10Levels");
    EXPECT_EQ(UserPrefs::Keys::UnlockTierTLevels(3), "UnlockTier3TLevels");
}

// Both the numbers and the texts are fixed, since either changes when an enumeration is reordered
// or renamed. The texts must match exactly, including the spelling Jockies.
TEST(Categories, ValuesAndNamesSentToTheServer) {
    EXPECT_EQ(static_cast<int>(StoreMenuCategory::CamelsOnSale), 5);
    EXPECT_EQ(ToString(StoreMenuCategory::CamelsOnSale), "CamelsOnSale");
    EXPECT_EQ(ToString(StoreMenuCategory::Medicines), "Medicines");
    EXPECT_EQ(ToString(UpgradeScreenCategory::JockeyUpgrades), "JockeyUpgrades");
    EXPECT_EQ(static_cast<int>(UpgradeScreenCategory::Camel), 4);
    EXPECT_EQ(ToString(MyFarmMenuCategory::WallHangings), "WallHangings");
    EXPECT_EQ(ToString(AssignUserCamelSkinsCategory::Jockies), "Jockies");
    EXPECT_EQ(ToString(AssignEzbaSkinsCategory::Hangings), "Hangings");
}

}  // namespace
