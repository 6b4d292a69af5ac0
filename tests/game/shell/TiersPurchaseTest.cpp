// The tiers screen's tournament purchase against a scripted server on loopback: bought, the
// tournament opens; refused, the screen takes its overlay down, shows the balance the
// server reports and says the purchase did not go.

#include "ShellTestSupport.h"
#include "game/progression/Progression.h"

namespace {

class TiersPurchaseTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        server.On("/store", R"({"status":true,"result":{}})");
        server.On("/users/id",
                  R"({"status":true,"result":{"user":{"coinAmount":{"coins":5000,"gems":100},"dailyReward":[]}}})");
        Settings::Global().SetOverride("server.base_url", server.base());
        UserPrefs::UserId = "u1";
        UserPrefs::AuthToken = "token";
        UserPrefs::isNewInstance = false;
        UserPrefs::PlayerProfile->SetCoins(5000);
        UserPrefs::PlayerProfile->SetGems(100);
        SceneManager::LoadScene(4);
        Frames(3);
        tiers = FindObjectOfType<TiersMenue>(true);
        ASSERT_TRUE(tiers);
        tiers->gameObject().SetActive(true);
        Frames(2);
        tiers->OpenTier(1);
        tiers->TournamentBtn();
        Frames(2);
    }
    void Buy() {
        Transform* unlock = tiers->transform().Find("tierBase/tier1/TournamentLevels/Tlocked/UnlockBtn");
        ASSERT_TRUE(unlock);
        tiers->unlockTournament(unlock->gameObject());
        EXPECT_EQ(tiers->coinsTemp, 1000);
        EXPECT_EQ(tiers->gemsTemp, 10);
        tiers->Temp_YesClickEvent();
        // The price comes off on screen at once, with the overlay up while the server answers.
        EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 4000);
        EXPECT_TRUE(tiers->loadingScreen && tiers->loadingScreen->activeSelf());
    }
    // Whether an open dialog says `text` (the purchase prompt stays open beside it here).
    bool DialogSays(const std::string& text) {
        for (Note* n : FindObjectsOfType<Note>())
            if (Transform* msg = n->transform().Find("Panel/MessageLbl"))
                if (msg->gameObject().GetComponent<Text>()->text == text) return true;
        return false;
    }

    ScriptedServer server;
    TiersMenue* tiers = nullptr;
};

TEST_F(TiersPurchaseTest, ARefusedPurchaseTakesTheOverlayDownAndPutsTheServersBalanceBack) {
    server.On("/updatecurrency", R"({"status":false,"result":"Not enough coins"})");
    Buy();
    ASSERT_TRUE(RunUntil([&] { return UserPrefs::PlayerProfile->Coins() == 5000; }))
        << "the profile was not read again after the refusal";
    EXPECT_FALSE(tiers->loadingScreen->activeSelf());
    EXPECT_EQ(UserPrefs::PlayerProfile->Gems(), 100);
    EXPECT_TRUE(DialogSays("Unable To Ugrade\nTry Again Later!"));
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockTiersTournament", 0), 0);
    GameObject* tlocked = &tiers->transform().Find("tierBase/tier1/TournamentLevels/Tlocked")->gameObject();
    EXPECT_TRUE(tlocked->activeSelf()) << "the tournament stays locked";
}

TEST_F(TiersPurchaseTest, ABoughtTournamentOpensItsFirstLevel) {
    server.On("/updatecurrency", R"({"status":true,"result":"Currency updated"})");
    server.On("/users/id",
              R"({"status":true,"result":{"user":{"coinAmount":{"coins":4000,"gems":90},"dailyReward":[]}}})");
    Buy();
    ASSERT_TRUE(RunUntil([&] { return PlayerPrefs::GetInt("UnlockTiersTournament", 0) == 1; }));
    EXPECT_FALSE(tiers->loadingScreen->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockTier1TLevels", 0), 1);
    EXPECT_TRUE(DialogSays("Purchased Successfully!"));
    EXPECT_FALSE(tiers->transform().Find("tierBase/tier1/TournamentLevels/Tlocked")->gameObject().activeSelf());
    EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 4000);
}

}  // namespace
