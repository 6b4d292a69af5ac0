// The daily reward screen against a scripted server on loopback: the day buttons' states
// from the calendar, a claim accepted (the profile reloaded, the reward confirmed) and a
// claim refused (the server's message, the overlay taken down).

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "engine/platform/Localization.h"
#include "game/progression/DailyRewardMenu.h"

namespace {

// Each test fills UserPrefs::dailyReward through Calendar and then calls Open, which builds the
// screen under the hub and runs two frames, so the calendar has to be in place first. Presses go
// straight to a day's Button, and the replies come from routes set on the scripted server before
// the press. What the player would see (button state, lock, label, coins, overlay, dialog) is read
// back from the object tree by path. Tests that open the screen more than once destroy it in
// between, because Day finds it by name.
class DailyRewardScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base());
    }
    // Builds six days worth 100 coins times their place, with 5 gems on the sixth. The entry in
    // the place `mismatched` gets the day number 9 instead: Calendar(3, {5}, 6) holds days 1 to 5
    // and then 9. The default 0 matches no place.
    static void Calendar(int currentDay, std::initializer_list<int> claimed, int mismatched = 0) {
        auto reward = std::make_shared<DailyRewardBO>();
        reward->CurrentDay = currentDay;
        // The list has to exist before the loop pushes into it through ->.
        reward->daysBOs.emplace();
        for (int d = 1; d <= 6; ++d) {
            DaysBO day{.day = d == mismatched ? 9 : d, .rewardCoins = 100 * d, .rewardGems = d == 6 ? 5 : 0};
            // Goes by the place d, not by the stored day number, so a mismatched entry can still
            // be marked claimed. An empty list leaves every day unclaimed.
            for (int c : claimed) day.isClaimed |= c == d;
            reward->daysBOs->push_back(day);
        }
        UserPrefs::dailyReward = reward;
    }
    // The hub is off while the screen is instantiated and named, so the screen becomes active in
    // the hierarchy only once it has its final name.
    DailyRewardMenu* Open() {
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Screens/DailyReward"), &hub->transform());
        go->name = "DailyReward";
        hub->SetActive(true);
        Frames(2);
        return go->GetComponent<DailyRewardMenu>();
    }
    // k counts from 1. The path is not checked on the way, so a screen must be open and the layout
    // must have that day.
    GameObject* Day(int k) {
        return &GameObject::Find("DailyReward")->transform().Find("Panel/Days/day" + std::to_string(k))->gameObject();
    }
    bool Usable(int k) { return Day(k)->GetComponent<Button>()->interactable; }
    bool Locked(int k) { return Day(k)->transform().Find("locked")->gameObject().activeSelf(); }
    std::string Label(int k) { return Day(k)->transform().Find("text")->gameObject().GetComponent<Text>()->text; }
    bool Overlay() { return hub->transform().Find("LoadingScene_2")->gameObject().activeSelf(); }
    // Without a dialog this gives "", the same as a dialog with an empty text, so the tests wait
    // for the dialog before they compare.
    static std::string DialogText() {
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        return dlg ? dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text : "";
    }
    static std::string DialogTitle() {
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        return dlg ? dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text : "";
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
};

// RewardText needs no open screen. An amount of zero or less is left out, so -3 coins with 2 gems
// reads "2 Gems", and the joining word comes only when both amounts are positive.
TEST_F(DailyRewardScreenTest, EachDaySaysWhatItGivesInEitherLanguage) {
    const struct {
        DaysBO day;
        const char* english;
        const char* arabic;
    } cases[] = {
        {DaysBO{.rewardCoins = 100}, "100 Coins", "100 عملات"},
        {DaysBO{.rewardGems = 5}, "5 Gems", "5 جواهر"},
        {DaysBO{.rewardCoins = 100, .rewardGems = 5}, "100 Coins & 5 Gems", "100 عملات و5 جواهر"},
        {DaysBO{}, "", ""},
        {DaysBO{.rewardCoins = -3, .rewardGems = 2}, "2 Gems", "2 جواهر"},
    };
    for (const auto& c : cases) {
        Localization::SetCurrentLanguage("ENGLISH");
        EXPECT_EQ(DailyRewardMenu::RewardText(c.day), c.english);
        Localization::SetCurrentLanguage("ARABIC");
        EXPECT_EQ(DailyRewardMenu::RewardText(c.day), c.arabic);
    }
    // The language is a static setting that the loop leaves on Arabic.
    Localization::SetCurrentLanguage("ENGLISH");
}

TEST_F(DailyRewardScreenTest, TheDaysUpToTheCurrentOneAreOpenAndClaimedDaysSaySo) {
    // One calendar covers four cases: days 1 to 3 open, day 4 still locked, day 5 claimed early
    // and day 6 out of step.
    Calendar(3, {5}, /*mismatched=*/6);
    Open();
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(Usable(k)) << k;
        EXPECT_FALSE(Locked(k)) << k;
        EXPECT_EQ(Label(k), std::to_string(100 * k) + " Coins") << k;
    }
    EXPECT_FALSE(Usable(4));
    EXPECT_TRUE(Locked(4));
    // Claimed: "Claimed", disabled and no lock, though its day is still to come.
    EXPECT_FALSE(Usable(5));
    EXPECT_FALSE(Locked(5));
    EXPECT_EQ(Label(5), "Claimed");
    // A calendar entry out of step with its place keeps the layout's look.
    EXPECT_TRUE(Usable(6));
    EXPECT_TRUE(Locked(6));
    // Had the entry been used, this would read "600 Coins & 5 Gems".
    EXPECT_EQ(Label(6), "");
}

TEST_F(DailyRewardScreenTest, AnAcceptedClaimReloadsTheProfileAndConfirmsTheRewardInTheCurrentLanguage) {
    const struct {
        const char* language;
        const char* confirmed;
        const char* claimed;
    } cases[] = {
        {"ENGLISH", "You have successfully claimed 100 Coins & 2 Gems", "Claimed"},
        {"ARABIC", "لقد حصلت على 100 عملات و2 جواهر بنجاح!", "تم الاستلام"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Localization::SetCurrentLanguage(c.language);
        // The round before left day 1 claimed through the reloaded profile, so each round starts
        // from a fresh calendar.
        Calendar(1, {});
        UserPrefs::UserId = "u1";
        server.On("/reward", R"({"status":true,"result":"Reward claimed"})");
        // Day 1 has 2 gems here but none in Calendar, so a confirmation naming 2 gems can only
        // have been built from the reloaded profile.
        server.On("/users/id", R"({"status":true,"result":{"user":{"_id":"u1","name":"Rider","currentDay":1,
            "dailyReward":[{"day":1,"claimed":true,"coins":100,"gems":2},{"day":2,"claimed":false,"coins":200,"gems":0}]}}})");
        // The server's list of paths grows over the rounds, so each round counts from where it
        // began.
        const std::size_t asked = server.paths().size();
        DailyRewardMenu* menu = Open();
        Day(1)->GetComponent<Button>()->Press();
        // No frame has run since the press, so the overlay and the coins must come from the click
        // itself and not from the reply.
        EXPECT_TRUE(Overlay());
        EXPECT_TRUE(Day(1)->transform().Find("coins")->gameObject().activeSelf());
        ASSERT_TRUE(RunUntil([] { return GameObject::Find("DialogueBox(Clone)") != nullptr; }));
        ASSERT_EQ(server.paths().size(), asked + 2);
        EXPECT_EQ(server.paths()[asked], "/reward");
        EXPECT_EQ(server.paths()[asked + 1], "/users/id");
        EXPECT_EQ(server.body(asked), R"({"id":"u1","day":1})");
        EXPECT_EQ(DialogText(), c.confirmed);
        EXPECT_EQ(DialogTitle(), "");
        EXPECT_FALSE(Overlay());
        EXPECT_FALSE(Usable(1));
        EXPECT_EQ(Label(1), c.claimed);
        // The coins stay a while after the press and go by themselves, hence the wait.
        ASSERT_TRUE(RunUntil([&] { return !Day(1)->transform().Find("coins")->gameObject().activeSelf(); }));
        // A dialog left over would end the next round's wait at once, before its own claim was
        // answered.
        Object::DestroyImmediate(GameObject::Find("DialogueBox(Clone)"));
        Object::DestroyImmediate(&menu->gameObject());
    }
    Localization::SetCurrentLanguage("ENGLISH");
}

TEST_F(DailyRewardScreenTest, ARefusedClaimShowsTheServersMessageAndTakesTheOverlayDown) {
    Calendar(2, {});
    server.On("/reward", R"({"status":false,"result":"Reward already claimed today"})");
    Open();
    Day(2)->GetComponent<Button>()->Press();
    EXPECT_TRUE(Overlay());
    ASSERT_TRUE(RunUntil([] { return GameObject::Find("DialogueBox(Clone)") != nullptr; }));
    // A refusal stops after the one request: the profile is not loaded again.
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/reward"});
    EXPECT_EQ(DialogTitle(), "Info");
    EXPECT_EQ(DialogText(), "Reward already claimed today");
    EXPECT_FALSE(Overlay());
    EXPECT_TRUE(Usable(2));  // the calendar is as it was
}

// A calendar closed within the second the claim's coins show opens again without them.
TEST_F(DailyRewardScreenTest, TheClaimsCoinsLeaveWithTheScreen) {
    Calendar(1, {});
    server.On("/reward", R"({"status":false,"result":"Try later"})");
    DailyRewardMenu* menu = Open();
    Day(1)->GetComponent<Button>()->Press();
    GameObject& coins = Day(1)->transform().Find("coins")->gameObject();
    ASSERT_TRUE(coins.activeSelf());
    menu->gameObject().SetActive(false);
    menu->gameObject().SetActive(true);
    Frames(2);
    EXPECT_FALSE(coins.activeSelf());
}

TEST_F(DailyRewardScreenTest, OkAndCloseHideTheScreen) {
    Calendar(1, {});
    for (const char* button : {"okBtn", "closeBtn"}) {
        DailyRewardMenu* s = Open();
        GameObject::Find("DailyReward")
            ->transform()
            .Find(std::string("Panel/") + button)
            ->gameObject()
            .GetComponent<Button>()
            ->Press();
        EXPECT_FALSE(s->gameObject().activeSelf()) << button;
        // The hidden screen still carries the name that the next round looks up.
        Object::DestroyImmediate(&s->gameObject());
    }
}

}  // namespace
