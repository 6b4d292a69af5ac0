// The camel market's paging arrows by the number of camels and the one shown, its select
// and sell buttons by the camel shown, and its sale against a scripted server on loopback
// when the profile cannot be read after it.

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "game/farm/Farm.h"
#include "game/shop/CamelsOnSale.h"

namespace {

// Table of the paging rule: back needs an index above 0, and forward needs index + 1 to be below
// the count. With three camels at index 2, 3 is not below 3, so forward is off while back stays
// on.
TEST(CamelMarketArrows, ShowOnlyWhereThereIsACamelToGoTo) {
    using A = CamelsOnSale::Arrows;
    const struct {
        std::int32_t count, index;
        A arrows;
    } cases[] = {
        {0, 0, A{}},                                    // no camel at all
        {1, 0, A{}},                                    // one camel: no paging
        {3, 0, A{.backward = false, .forward = true}},  // the first
        {3, 1, A{.backward = true, .forward = true}},   // in between
        {3, 2, A{.backward = true, .forward = false}},  // the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(CamelsOnSale::ArrowsFor(c.count, c.index), c.arrows) << c.count << " " << c.index;
}

// Id and sub id together identify a camel: Camel(4001, 2, "Najma") is the one whose list row is
// looked up as 4001_2.
AttributesBO Camel(std::int64_t id, std::int64_t subId, const char* name) {
    AttributesBO a;
    a.Id = id;
    a.SubId = subId;
    a.Name = name;
    a.Age = 9;
    return a;
}

class CamelMarketTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The hub is built first; the user, store and camel in use are written after it and before
        // the farm screen opens. The profile is only changed here, not created, so it has to exist
        // by this point.
        hub = MakeHub(server.base());
        UserPrefs::UserId = "u1";
        UserPrefs::Store = {StoreBO{"CamelsOnSale", {Camel(4000, 1, "Sahara"), Camel(4001, 2, "Najma")}}};
        UserPrefs::PlayerProfile->currentHiredCamel = {.isCurrentlyHired = true, .CamelId = 4000, .CamelSubId = 1};
        GameObject* farm = Object::Instantiate(Resources::Load<GameObject>("Screens/MyFarm"), &hub->transform());
        farm->SetActive(true);
        Frames(2);
        // The market is opened through the farm's own button, so the test starts from the state
        // the menu leaves it in.
        farm->GetComponent<MyFarmMenu>()->ButtonClicked("CamelBtn");
        Frames(2);
        panel = &farm->transform().Find("Camels")->gameObject();
        market = panel->GetComponent<CamelsOnSale>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use market
        // without checking it.
        ASSERT_NE(market, nullptr);
    }
    // Texts of the notes now on screen. A note without the label is skipped, and an empty result
    // doubles as the "nothing told yet" condition of the wait.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (Note* n : FindObjectsOfType<Note>())
            if (Transform* msg = n->transform().Find("Panel/MessageLbl"))
                out.push_back(msg->gameObject().GetComponent<Text>()->text);
        return out;
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
    GameObject* panel = nullptr;
    CamelsOnSale* market = nullptr;
};

// The sale succeeds but the profile read after it is refused, so the list, rows and buttons must
// be right without a fresh profile.
TEST_F(CamelMarketTest, ASaleWhoseProfileCannotBeReadIsStillSoldAndNeverCalledARename) {
    server.On("/sell", R"({"status":true,"result":"Sold"})");
    server.On("/users/id", R"({"status":false,"result":"Try again later"})");
    // Sahara is in use and cannot be sold, so the market is paged to Najma before selling.
    market->ForwardBtn->Press();
    ASSERT_EQ(market->NameLbl->text, "Najma");
    market->SellBtn->Press();
    ASSERT_TRUE(RunUntil([&] { return !Messages().empty(); }));
    const std::vector<std::string> told = Messages();
    EXPECT_NE(std::find(told.begin(), told.end(), "Sold Successfully!"), told.end());
    EXPECT_EQ(std::find(told.begin(), told.end(), "Updated Name Successfully!"), told.end());
    EXPECT_FALSE(hub->transform().Find("LoadingScene_2")->gameObject().activeSelf());
    // Najma is gone from the list and the rows; Sahara, in use, is shown and kept.
    EXPECT_EQ(UserPrefs::FindStore("CamelsOnSale")->Attributes.size(), 1u);
    EXPECT_EQ(panel->transform().Find("List/Viewport/Content/4001_2"), nullptr);
    EXPECT_EQ(market->NameLbl->text, "Sahara");
    EXPECT_FALSE(market->SellBtn->interactable);
    // The whole request list is compared: one sale, then one profile read, with no repeat of
    // either.
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/sell", "/users/id"}));
}

// The steps share one market and build on each other, so their order matters: selecting Najma is
// what makes Sahara sellable once paged back to.
TEST_F(CamelMarketTest, OnlyACamelNotInUseIsForSaleAndSelectMovesTheMark) {
    const struct {
        const char* step;
        const char* name;
        const char* select;
        bool sellable;
    } expected[] = {
        {"opened", "Sahara", "Selected", false},  // the camel in use
        {"forward", "Najma", "Select", true},
        {"select", "Najma", "Selected", false},
        {"back", "Sahara", "Select", true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.step);
        // "opened" matches none of these presses, so its row checks the market as SetUp left it.
        if (std::string_view(e.step) == "forward") market->ForwardBtn->Press();
        if (std::string_view(e.step) == "select") market->SelectBtn->Press();
        if (std::string_view(e.step) == "back") market->BackwardBtn->Press();
        EXPECT_EQ(market->NameLbl->text, e.name);
        EXPECT_EQ(market->SelectBtn->transform().Find("Lbl")->gameObject().GetComponent<Text>()->text, e.select);
        EXPECT_EQ(market->SellBtn->interactable, e.sellable);
    }
    // Paging back to Sahara only changes the camel shown; the one in use is still Najma.
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 4001);
    // With no camel at all nothing is for sale and there is nowhere to page.
    UserPrefs::FindStore("CamelsOnSale")->Attributes.clear();
    // The list was emptied directly, so the market is told to show its camel again before its
    // buttons are read.
    market->SetCamelAttributes("");
    EXPECT_FALSE(market->SellBtn->interactable);
    EXPECT_EQ(market->SelectBtn->transform().Find("Lbl")->gameObject().GetComponent<Text>()->text, "Selected");
    EXPECT_FALSE(market->ForwardBtn->gameObject().activeSelf());
    EXPECT_FALSE(market->BackwardBtn->gameObject().activeSelf());
    // Paging and selecting are done without a single request to the server.
    EXPECT_TRUE(server.paths().empty());
}

}  // namespace
