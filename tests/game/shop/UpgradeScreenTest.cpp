// The upgrades screen's preview and gear in use: a new player's defaults, a preview undone
// by Back, and a purchase refused before asking when the coins are short.

#include "ShellTestSupport.h"
#include "engine/world/MeshRenderer.h"
#include "game/shop/UpgradeScreen.h"

namespace {

// Saddles are told apart by type and jockeys by level, while reins use neither, hence the two
// defaults.
AttributesBO Gear(std::int64_t id, std::int32_t coins, std::string type = "", std::int32_t level = 0) {
    AttributesBO a;
    a.Id = id;
    a.Coins = coins;
    a.Type = std::move(type);
    a.Level = level;
    return a;
}

// Each category holds one free item that the player owns and one that has to be bought. The 100
// coins are below every price here (300, 450 and 800), so a test that wants a purchase to reach
// the server must raise them first.
class UpgradeScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base());  // the managers start from a fresh game state
        // A new profile has no gear chosen yet, which the test of the defaults depends on.
        UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
        UserPrefs::PlayerProfile->SetCoins(100);
        UserPrefs::Store = {StoreBO{"Saddle", {Gear(60011, 0, "Cotton"), Gear(60012, 450, "Leather")}},
                            StoreBO{"Reins", {Gear(70011, 0), Gear(70012, 300)}},
                            StoreBO{"Jockies", {Gear(30011, 0, "", 1), Gear(30012, 800, "", 2)}}};
        UserPrefs::PlayerProfile->Inventory = {InventoryBO{"Saddle", {{60011}}}, InventoryBO{"Reins", {{70011}}},
                                               InventoryBO{"Jockies", {{30011}}}};
    }
    // Open sets `screen`, which Worn and ButtonAt use without a check, so it must run before
    // either of them. Stores or profile values that the screen should show from the start are set
    // before the call.
    UpgradeScreen* Open() {
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Screens/Upgrades"), &hub->transform());
        go->name = "Upgrades";
        screen = go;
        hub->SetActive(true);
        Frames(2);
        return go->GetComponent<UpgradeScreen>();
    }
    std::string Worn(const char* part) {
        Transform* t = screen->transform().Find(std::string("CamelPreview/Stage/Turntable/Camel/") + part);
        return t ? t->gameObject().GetComponent<MeshRenderer>()->material : "<none>";
    }
    // The path is relative to the screen and must exist, since the found transform is used
    // unchecked.
    Button* ButtonAt(const std::string& path) {
        return screen->transform().Find(path)->gameObject().GetComponent<Button>();
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
    GameObject* screen = nullptr;  // also while hidden
};

TEST_F(UpgradeScreenTest, ANewPlayerWearsTheDefaultsAndTheyBecomeTheGearInUse) {
    Open();
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    // Nothing has been tapped, so opening the screen alone must have filled in these ids. The
    // saddle and the reins are the only ones in the inventory.
    EXPECT_EQ(hired.SaddleId, 60011);
    EXPECT_EQ(hired.ReinsId, 70011);
    EXPECT_EQ(hired.JockeyId, UpgradeScreen::DefaultJockeyId);
    EXPECT_NE(Worn("Saddle"), "");
    EXPECT_NE(Worn("Reins"), "");
    EXPECT_NE(Worn("Jockey"), "");
}

TEST_F(UpgradeScreenTest, ATappedSaddleIsOnlyPreviewedAndBackPutsTheSaddleInUseBack) {
    Open();
    // The material is noted before the tap, as the look that Back has to restore.
    const std::string inUse = Worn("Saddle");
    ButtonAt("List/Viewport/Content/60012")->Press();
    Frames();
    EXPECT_NE(Worn("Saddle"), inUse);
    // The model has changed but the id in the profile has not, and that difference is what makes
    // it a preview.
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.SaddleId, 60011);
    // Select is not offered for an item not owned; Back undoes the preview.
    EXPECT_FALSE(screen->transform().Find("SelectBtn")->gameObject().activeSelf());
    ButtonAt("BackBtn")->Press();
    Frames();
    EXPECT_EQ(Worn("Saddle"), inUse);
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.SaddleId, 60011);
}

TEST_F(UpgradeScreenTest, TooFewCoinsAreRefusedBeforeAsking) {
    Open();
    ButtonAt("List/Viewport/Content/60012")->Press();
    // Leather costs 450 and the player has 100.
    ButtonAt("BuyBtn")->Press();
    Frames();
    GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text, "Error");
    EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text,
              "You dont have enough coins to purchase the Item");
    // These frames give a request sent by mistake time to arrive before the server's list is
    // checked.
    Frames(5);
    EXPECT_TRUE(server.paths().empty());
}

TEST_F(UpgradeScreenTest, TheJockeysUpgradeIsAskedForWithExactlyItsCoinsAndRefusedOneShort) {
    AttributesBO next;
    next.Id = 80012;
    next.Level = 2;
    next.Speed = 7.5f;
    next.Coins = 2000;
    next.Gems = 20;
    UserPrefs::Store.push_back(StoreBO{"JockeyUpgrades", {next}});
    PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    p.CurrentJockeyLevel = 1;
    // This id links the profile to the JockeyUpgrades entry above, whose level and speed appear in
    // the two labels read below.
    p.NextJockeyId = 80012;
    p.SetGems(0);  // gems play no part in the check
    // The server refuses even the exact price, so the test can show that the request was sent
    // while coins and panel stay unchanged.
    server.On("/buy", R"({"status":false,"result":"You dont have enough Coins or Gems to purchase!"})");
    Open();
    ButtonAt("Tabs/JockeyTab")->Press();
    Frames();
    const auto text = [&](const char* path) {
        return screen->transform().Find(path)->gameObject().GetComponent<Text>()->text;
    };
    EXPECT_EQ(text("JockeyUpgradesObject/Base/NextLevel"), "Next Level: 2");
    EXPECT_EQ(text("JockeyUpgradesObject/Base/ChangeInSpeed"), "Effect In Speed: 7.5%");
    // One coin short of the price of 2000.
    p.SetCoins(1999);
    ButtonAt("JockeyUpgradesObject/JockeyUpgradeBtn")->Press();
    Frames(5);
    EXPECT_TRUE(server.paths().empty());
    GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text,
              "You dont have enough coins to purchase the Item");
    // The later wait looks for a dialog of the same name, so this one has to be gone or that wait
    // would end before the server answers.
    Object::DestroyImmediate(dlg);
    // With the price exactly, the server is asked; its refusal comes back under "Error" and
    // the panel stays as it was.
    p.SetCoins(2000);
    ButtonAt("JockeyUpgradesObject/JockeyUpgradeBtn")->Press();
    ASSERT_TRUE(RunUntil([&] { return GameObject::Find("DialogueBox(Clone)") != nullptr; }));
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/buy"}));
    EXPECT_EQ(server.body(0), R"({"category":"JockeyUpgrades","item_id":80012,"id":""})");
    dlg = GameObject::Find("DialogueBox(Clone)");
    EXPECT_EQ(dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text, "Error");
    EXPECT_EQ(text("JockeyUpgradesObject/Base/NextLevel"), "Next Level: 2");
    // The coins stay at 2000, where a purchase applied in spite of the refusal would have left 0.
    EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 2000);
    EXPECT_EQ(screen->GetComponent<UpgradeScreen>()->currentCategory, UpgradeScreen::Category::Jockies);
}

}  // namespace
