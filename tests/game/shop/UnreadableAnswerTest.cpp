// Answers that do not read (an HTML error page, half a JSON text, a status that is no truth
// value, a list) to a purchase, a sale, a rename, a cleaning or a training report: each
// screen takes its overlay down and says the change was not made, instead of waiting behind
// it for good. A scripted server on loopback gives the answers.

#include "ShellTestSupport.h"
#include "game/farm/Farm.h"
#include "game/shop/CamelsOnSale.h"
#include "game/shop/StoreMenu.h"
#include "game/shop/UpgradeScreen.h"
#include "game/training/Training.h"

namespace {

// The first two do not parse as JSON, the second because it stops inside a string. The last two
// are well-formed JSON of the wrong shape, so a check that only looks for a parse error would let
// them through.
constexpr const char* kUnreadable[] = {
    "<html><body>502 Bad Gateway</body></html>",
    R"({"status":true,"result":"Purch)",
    R"({"status":"yes","result":"Purchased"})",
    R"(["status", true])",
};

// The default age of 9 suits the training test: it lies within the allowed 7 to 15 years, and a
// skip costs 9 * 8 = 72 gems, which the 100 gems given in SetUp cover.
AttributesBO Item(std::int64_t id, std::int64_t subId, const char* name, std::int32_t coins, std::int32_t age = 9) {
    AttributesBO a;
    a.Id = id;
    a.SubId = subId;
    a.Name = name;
    a.Coins = coins;
    a.Age = age;
    return a;
}

class UnreadableAnswerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base());
        UserPrefs::UserId = "u1";
        // This fixture changes the profile in place and creates none, so one must exist by the
        // time MakeHub returns.
        UserPrefs::PlayerProfile->SetCoins(5000);
        UserPrefs::PlayerProfile->SetGems(100);
        // Every request must get past the screens' own checks to reach the server, so the 5000
        // coins cover both the camel at 1000 and the saddle at 450. Two own camels are listed so
        // that the market can work on one that is not in use.
        UserPrefs::Store = {StoreBO{"Camels", {Item(4003, 0, "Barq", 1000)}},
                            StoreBO{"Saddle", {Item(60011, 0, "Cotton", 0), Item(60012, 0, "Leather", 450)}},
                            StoreBO{"CamelsOnSale", {Item(4000, 1, "Sahara", 0), Item(4001, 2, "Najma", 0)}}};
        UserPrefs::PlayerProfile->Inventory = {InventoryBO{"Saddle", {{60011}}}};
        UserPrefs::PlayerProfile->currentHiredCamel = {.isCurrentlyHired = true, .CamelId = 4000, .CamelSubId = 1};
    }
    // The screen is created under an inactive hub, so it becomes active in the hierarchy only when
    // the hub is switched on again, with its name already set. Two frames run before the caller
    // gets it.
    GameObject* Open(const char* prefab, const char* name) {
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>(prefab), &hub->transform());
        go->name = name;
        go->SetActive(true);
        hub->SetActive(true);
        Frames(2);
        return go;
    }
    bool OverlayUp() const { return hub->transform().Find("LoadingScene_2")->gameObject().activeSelf(); }
    // The newest dialog's title and message.
    static std::pair<std::string, std::string> Dialog() {
        // An empty pair means that no dialog is open, which Expect uses as the sign that nothing
        // has been said yet.
        std::vector<Note*> notes = FindObjectsOfType<Note>();
        if (notes.empty()) return {};
        const auto text = [&](const char* path) {
            return notes.back()->transform().Find(path)->gameObject().GetComponent<Text>()->text;
        };
        return {text("Panel/TitleLbl"), text("Panel/MessageLbl")};
    }
    static void CloseDialogs() {
        for (Note* n : FindObjectsOfType<Note>()) Object::DestroyImmediate(&n->gameObject());
    }
    // Asks with `act` and waits for the screen's word after `path` answered `answer`.
    void Expect(const char* path, const char* answer, const std::function<void()>& act, const char* title,
                const char* message) {
        SCOPED_TRACE(std::string(path) + " answered " + answer);
        server.On(path, answer);
        // A dialog left from the previous answer would end the wait below at once, so it is
        // destroyed before the request is made.
        CloseDialogs();
        act();
        // Both conditions are needed: the overlay is also down before the request starts, and a
        // dialog alone would not show that the overlay was taken away. A failed ASSERT leaves only
        // this helper, so the caller's loop goes on with the next answer.
        ASSERT_TRUE(RunUntil([&] { return !OverlayUp() && !Dialog().first.empty(); }))
            << "the overlay stays up (or nothing is said)";
        EXPECT_EQ(Dialog(), std::make_pair(std::string(title), std::string(message)));
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
};

TEST_F(UnreadableAnswerTest, TheStoreSaysThePurchaseOrSaleFailed) {
    auto* store = Open("Screens/Store", "Store")->GetComponent<StoreMenu>();
    for (const char* answer : kUnreadable) {
        store->setCurrentCategory("Camels");
        Expect(
            "/buy", answer, [&] { store->BuyBtn->Press(); }, "Error",
            "Unable to complete request at this time. Please try again later");
        // The camel costs 1000, so a purchase applied by mistake would leave 4000.
        EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 5000);
        // The same button sells once the category is CamelsOnSale, so the category decides whether
        // "/buy" or "/sell" is asked.
        store->setCurrentCategory("CamelsOnSale");
        Expect(
            "/sell", answer, [&] { store->BuyBtn->Press(); }, "Error", "Selling Failed!");
        EXPECT_EQ(UserPrefs::FindStore("CamelsOnSale")->Attributes.size(), 2u);
    }
}

TEST_F(UnreadableAnswerTest, TheUpgradesScreenSaysThePurchaseFailedAndTheItemStaysUnowned) {
    GameObject* go = Open("Screens/Upgrades", "Upgrades");
    auto* screen = go->GetComponent<UpgradeScreen>();
    for (const char* answer : kUnreadable) {
        // Leather is the saddle missing from the inventory, and it is selected anew for each
        // answer before Buy is pressed.
        go->transform().Find("List/Viewport/Content/60012")->gameObject().GetComponent<Button>()->Press();
        Expect(
            "/buy", answer, [&] { screen->BuyBtn->Press(); }, "Error",
            "Unable to complete request at this time. Please try again later");
        EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 5000);
        // Buy still being offered is the sign that the saddle has not become owned.
        EXPECT_TRUE(screen->BuyBtn->gameObject().activeSelf());
    }
}

TEST_F(UnreadableAnswerTest, TheCamelMarketSaysTheSaleOrRenameFailedAndPutsTheNameBack) {
    GameObject* farm = Open("Screens/MyFarm", "MyFarm");
    farm->GetComponent<MyFarmMenu>()->ButtonClicked("CamelBtn");
    Frames(2);
    auto* market = farm->transform().Find("Camels")->gameObject().GetComponent<CamelsOnSale>();
    // Moves from Sahara, the camel in use, to Najma, whose name the checks below expect.
    market->ForwardBtn->Press();
    for (const char* answer : kUnreadable) {
        Expect(
            "/sell", answer, [&] { market->SellBtn->Press(); }, "Error", "Selling Failed!");
        // Had the sale been applied, Najma would be gone and the label would have to show
        // something else.
        EXPECT_EQ(market->NameLbl->text, "Najma");
        Expect(
            "/modification/camel", answer,
            [&] {
                market->EditName->Press();
                market->ChangeNameObj->transform()
                    .Find("Bg/InputField")
                    ->gameObject()
                    .GetComponent<InputField>()
                    ->SetText("Desert Star");
                market->NameOkBtn->Press();
            },
            "Error", "Unable To Update Name\nTry Again Later!");
        EXPECT_EQ(market->NameLbl->text, "Najma");
    }
}

TEST_F(UnreadableAnswerTest, ATrainingReportEndsAsFailed) {
    auto* training = Open("Screens/Training", "Training")->GetComponent<TrainingManager>();
    for (const char* answer : kUnreadable) {
        training->StartTraining("Speed");
        // A refused start leaves no canvas, so the test stops here before the skip below would use
        // it.
        ASSERT_TRUE(training->SpawnedCanvas);
        Expect(
            "/training", answer,
            [&] { training->SpawnedCanvas->GetComponent<TrainingInputManager>()->SkipButtonClicked(); },
            "Training Failed", "Unable to complete request at this time. Please try again later");
        // The run is ended here without pressing the dialog's button, so that the next answer
        // meets a run of its own.
        training->TrainingDone();
        Frames(2);
    }
}

TEST_F(UnreadableAnswerTest, TheCareScreenSaysTheCleaningFailed) {
    GameObject* farm = Open("Screens/MyFarm", "MyFarm");
    farm->GetComponent<MyFarmMenu>()->ButtonClicked("FeedingNCleaningBtn");
    Frames(2);
    auto* care = farm->transform().Find("Feeding & Cleaning")->gameObject().GetComponent<FeedNCleanMenu>();
    // The same tool is used for each answer, so every pass after the first also shows that a
    // failed cleaning leaves the screen able to ask again.
    for (const char* answer : kUnreadable)
        Expect(
            "/cleanliness", answer, [&] { care->PlayCleanliness("HandBtn"); }, "Error",
            "Unable To Ugrade\nTry Again Later!");
    EXPECT_TRUE(care->cleaningTool().empty());
}

}  // namespace
