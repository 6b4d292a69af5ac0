// The farm screen built from its shipped file beside the main menu: its four views and
// their back rules, a preview undone by Back, and the grade panel at the top grade.

#include <gtest/gtest.h>

#include "../shell/ShellTestSupport.h"
#include "engine/world/MeshRenderer.h"
#include "game/farm/Farm.h"

namespace {

using View = MyFarmMenu::View;

// Takes the items by value and moves them in, so the nested lists in SetUp can be written in
// place.
StoreBO Category(const char* name, std::vector<AttributesBO> items) {
    StoreBO s;
    s.ItemName = name;
    s.Attributes = std::move(items);
    return s;
}

// Leaves SubId unset; a camel, which is identified by Id and SubId together, needs it filled in
// afterwards.
AttributesBO Entry(std::int64_t id, std::int32_t coins, const char* type = "") {
    AttributesBO a;
    a.Id = id;
    a.Coins = coins;
    a.Type = type;
    a.Name = "item";
    a.Effect = 1;
    return a;
}

class FarmScreenTest : public ShellTest {
protected:
    // Order matters here: managers first, then the store and profile, then the screen, so that the
    // screen is built from this test's data. The ASSERT ends SetUp if the farm component is
    // absent, and gtest then skips the test body, which would use the null pointer.
    void SetUp() override {
        ShellTest::SetUp();
        // The managers start from the stored state: the game's state is set after them.
        hub = MakeHub("http://127.0.0.1:9");
        UserPrefs::Store = {Category("WallTextures", {Entry(90017, 600), Entry(90019, 1000)}),
                            Category("Pots", {Entry(90022, 300)}),
                            Category("Ezba", {Entry(50011, 0, "Basic"), Entry(50012, 5000, "Medium")}),
                            Category("Medicines", {Entry(20014, 500)}), Category("CamelsOnSale", {Entry(4000, 0)})};
        // Relies on CamelsOnSale being the last category in the list above. Sub id 1 makes its
        // entry the camel that the profile has hired, 4000 with sub id 1.
        UserPrefs::Store.back().Attributes[0].SubId = 1;
        PlayerProfileBO& p = *UserPrefs::PlayerProfile;
        p.CurrentEzbaType = "Basic";
        // Names the "Medium" entry of the Ezba category as the next grade; the last test sets it
        // to 0 to stand at the top grade.
        p.NextEzbaId = 50012;
        p.SetCoins(20000);
        p.currentHiredCamel = {.isCurrentlyHired = true, .CamelId = 4000, .CamelSubId = 1};
        farmObject = Object::Instantiate(Resources::Load<GameObject>("Screens/MyFarm"), &hub->transform());
        farmObject->SetActive(true);
        Frames(2);
        farm = farmObject->GetComponent<MyFarmMenu>();
        ASSERT_NE(farm, nullptr);
        wall = Find("Farm/Stage/Ezba/Wall")->GetComponent<MeshRenderer>();
    }
    // Looks up a path below the farm's root and gives null if nothing is there. Inactive objects
    // are found as well, which the tests need in order to check that a panel is hidden. Many
    // callers use the result unchecked, so renaming an object in the screen file can crash a test
    // instead of failing it.
    GameObject* Find(std::string_view path) {
        Transform* t = farmObject->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // Plain pointers into the hub's object tree, set in SetUp; the fixture deletes none of them.
    GameObject* hub = nullptr;
    GameObject* farmObject = nullptr;
    MyFarmMenu* farm = nullptr;
    MeshRenderer* wall = nullptr;
};

// BackBtn has two meanings, chosen by the current view: from one of the three opened views it
// returns to the main bar, and from the main bar it closes the farm and brings the main menu back.
TEST_F(FarmScreenTest, EachViewReturnsToTheMainBarAndOnlyTheMainBarLeavesTheFarm) {
    EXPECT_EQ(farm->view(), View::MainBar);
    EXPECT_TRUE(farm->isMainScreen);
    for (const char* open : {"EzbaUpgradeBtn", "FeedingNCleaningBtn", "CamelBtn"}) {
        farm->ButtonClicked(open);
        Frames();
        EXPECT_NE(farm->view(), View::MainBar) << open;
        EXPECT_FALSE(farm->isMainScreen) << open;
        EXPECT_FALSE(Find("MainButtons")->activeSelf()) << open;
        farm->ButtonClicked("BackBtn");
        Frames();
        EXPECT_EQ(farm->view(), View::MainBar) << open;
        EXPECT_TRUE(farm->isMainScreen) << open;
        EXPECT_TRUE(Find("MainButtons")->activeSelf()) << open;
        EXPECT_TRUE(Find("Farm/Stage/Ezba/Stalls")->activeSelf()) << open;
        EXPECT_TRUE(farmObject->activeSelf()) << open << ": Back from a view stays on the farm";
    }
    // The camel view hides the stalls, so the loop's check that they are visible after Back tests
    // a real change. Of the two Backs that follow, the first leads to the main bar and the second
    // leaves the farm.
    farm->ButtonClicked("CamelBtn");
    EXPECT_FALSE(Find("Farm/Stage/Ezba/Stalls")->activeSelf());
    farm->ButtonClicked("BackBtn");
    farm->ButtonClicked("BackBtn");
    Frames();
    EXPECT_FALSE(farmObject->activeSelf());
    EXPECT_TRUE(hub->transform().Find("MainMenu")->gameObject().activeSelf());
}

// Follows the wall through four states: 04 at the start, 02 while item 90019 is previewed, 04
// again after Back, and 02 kept after Back once the item is owned and selected.
TEST_F(FarmScreenTest, APreviewShowsOnTheFarmAndBackPutsTheAppliedDecorationBack) {
    EXPECT_EQ(wall->material, "Farm/Walls/04") << "a Basic farm with no wall chosen shows its own";
    farm->ButtonClicked("EzbaUpgradeBtn");
    Frames();
    // The list is named after the category it shows.
    GameObject* marble = Find("EzbaUpgrades/OtherPanel/ListPanel/Viewport/WallTextures/90019");
    ASSERT_NE(marble, nullptr);
    // No frame runs between this click and the checks, so ItemClicked itself must change the wall
    // and the buttons.
    farm->ItemClicked(*marble);
    EXPECT_EQ(wall->material, "Farm/Walls/02");
    EXPECT_TRUE(Find("EzbaUpgrades/OtherPanel/BuyBtn")->activeSelf()) << "not owned: Buy is offered";
    EXPECT_FALSE(Find("EzbaUpgrades/OtherPanel/SelectBtn")->activeSelf());
    farm->ButtonClicked("BackBtn");
    EXPECT_EQ(wall->material, "Farm/Walls/04");
    // An owned one previewed is offered for Select; selected, it stays after Back.
    UserPrefs::PlayerProfile->Inventory = {InventoryBO{"WallTextures", {{90019}}}};
    // The panel is opened again after the inventory changed, and the item is looked up anew, so
    // nothing depends on the earlier pointer.
    farm->ButtonClicked("EzbaUpgradeBtn");
    Frames();
    farm->ItemClicked(*Find("EzbaUpgrades/OtherPanel/ListPanel/Viewport/WallTextures/90019"));
    EXPECT_FALSE(Find("EzbaUpgrades/OtherPanel/BuyBtn")->activeSelf());
    EXPECT_TRUE(Find("EzbaUpgrades/OtherPanel/SelectBtn")->activeSelf());
    // Selecting writes the id into the hired camel's record. That makes 90019 the applied wall,
    // which is what Back now returns to.
    farm->SelectClicked();
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.WallTexturesId, 90019);
    farm->ButtonClicked("BackBtn");
    EXPECT_EQ(wall->material, "Farm/Walls/02");
}

// The second camel joins the store before the panel is opened, so that the panel's list has a row
// for it. Rows are named by id and sub id, as in 4001_2.
TEST_F(FarmScreenTest, ACamelChosenInTheCamelsPanelShowsOnTheFarmAtOnce) {
    AttributesBO second = Entry(4001, 0);
    second.SubId = 2;
    UserPrefs::FindStore("CamelsOnSale")->Attributes.push_back(second);
    auto* body = Find("Farm/Stage/Ezba/Camel/Body")->GetComponent<MeshRenderer>();
    EXPECT_EQ(body->material, "Skins/Camels/00");
    farm->ButtonClicked("CamelBtn");
    Frames();
    auto* panel = Find("Camels")->GetComponent<FarmCamelsPanel>();
    ASSERT_NE(panel, nullptr);
    // The body, the profile and the "in use" marks are checked without a frame in between, so
    // Choose has to update them before it returns. The mark must also leave the old row, 4000_1.
    panel->Choose(4001, 2);
    EXPECT_EQ(body->material, "Skins/Camels/01");
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 4001);
    EXPECT_TRUE(Find("Camels/List/Viewport/Content/4001_2/InUse")->activeSelf());
    EXPECT_FALSE(Find("Camels/List/Viewport/Content/4000_1/InUse")->activeSelf());
}

// First the panel with a next grade: NextEzbaId 50012 leads to the entry of type "Medium", and
// currentID holds the same 50012 as the item on offer. Then the id is set to 0, which stands for
// no further grade.
TEST_F(FarmScreenTest, TheTopGradeShowsDashesAndNoUpgrade) {
    farm->ButtonClicked("EzbaUpgradeBtn");
    farm->ButtonClicked("UpgradeListBtn");
    Frames();
    auto text = [&](const char* path) { return Find(path)->GetComponent<Text>()->text; };
    GameObject* upgrade = Find("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpgradeEzbaBtn");
    EXPECT_EQ(text("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpdatedBase/EzbaType/Lbl"), "Medium");
    EXPECT_TRUE(upgrade->activeSelf());
    EXPECT_EQ(farm->currentCategory, MyFarmMenu::Category::Ezba);
    EXPECT_EQ(farm->currentID, 50012);
    UserPrefs::PlayerProfile->NextEzbaId = 0;
    // Changing the profile does not redraw the panel, so the test calls the refresh directly. Both
    // labels turn to dashes and the two price fields are hidden.
    farm->SetEzbaUpgradeValues();
    EXPECT_EQ(text("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpdatedBase/EzbaType/Lbl"), "--");
    EXPECT_EQ(text("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpdatedBase/EzbaTotalCamels/Lbl"), "--");
    EXPECT_FALSE(upgrade->activeSelf());
    // The button must be disabled as well as hidden, so the two states are checked separately.
    EXPECT_FALSE(upgrade->GetComponent<Button>()->interactable);
    EXPECT_FALSE(Find("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpdatedBase/Coins")->activeSelf());
    EXPECT_FALSE(Find("EzbaUpgrades/OtherPanel/EzbaObjectPanel/UpdatedBase/Gems")->activeSelf());
}

}  // namespace
