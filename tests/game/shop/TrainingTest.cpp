// Training: the gates and prices at their edges, and the practice scene against a
// scripted server: the strength gauge full on the fortieth tap and not before, a skip paid
// only with enough gems, a rhythm run ended at the finish line, the camel's legs drawn in
// its stride while it runs.

#include "ShellTestSupport.h"
#include "engine/render/Render.h"
#include "engine/render/WorldRenderer.h"
#include "engine/world/World.h"
#include "game/training/Training.h"
#include "game/training/TrainingRules.h"

namespace {

using Gate = TrainingRules::Gate;

TEST(TrainingRules, AgesAndCoinsAtTheirEdges) {
    const struct {
        std::int32_t age;
        std::int64_t coins;
        Gate gate;
    } cases[] = {
        {6, 100000, Gate::TooYoung}, {7, 700, Gate::Passed},     {7, 699, Gate::Coins},
        {15, 1500, Gate::Passed},    {16, 100000, Gate::TooOld}, {16, 0, Gate::TooOld},
    };
    for (const auto& c : cases) EXPECT_EQ(TrainingRules::Check(c.age, c.coins), c.gate) << c.age << " " << c.coins;
    EXPECT_EQ(TrainingRules::Cost(7), 700);
    EXPECT_EQ(TrainingRules::SkipGems(10), 80);
    EXPECT_EQ(TrainingRules::WhipsNeeded(12), 7);
    EXPECT_EQ(TrainingRules::WhipsNeeded(7), 2);
}

class TrainingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base());
        UserPrefs::UserId = "u1";
        UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
        UserPrefs::PlayerProfile->SetCoins(5000);
        UserPrefs::PlayerProfile->SetGems(79);
        AttributesBO camel;
        camel.Id = 4004;
        camel.SubId = 2;
        camel.Age = 10;
        camel.Name = "Barq";
        UserPrefs::Store = {StoreBO{"CamelsOnSale", {camel}}};
        server.On("/training", R"({"status":true,"result":"Your camel's strength has improved!"})");
        server.On("/users/id", R"({"status":true,"result":{"user":{"_id":"u1","name":"Rider"}}})");
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Screens/Training"), &hub->transform());
        go->name = "Training";
        hub->SetActive(true);
        Frames(2);
        manager = go->GetComponent<TrainingManager>();
    }
    TrainingInputManager* Input() { return manager->SpawnedCanvas->GetComponent<TrainingInputManager>(); }
    CamelTrainingHandler* Camel() { return manager->SpawnedCamel->GetComponent<CamelTrainingHandler>(); }
    // The open dialog's title and message, empty when none is open.
    static std::pair<std::string, std::string> Dialog() {
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        if (!dlg) return {};
        const auto text = [dlg](const char* path) {
            Transform* t = dlg->transform().Find(path);
            return t ? t->gameObject().GetComponent<Text>()->text : std::string();
        };
        return {text("Panel/TitleLbl"), text("Panel/MessageLbl")};
    }
    // Presses the open dialog's button of that name.
    static bool PressDialog(std::string_view name) {
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        if (!dlg) return false;
        for (Button* b : dlg->GetComponentsInChildren<Button>())
            if (b->gameObject().name == name) {
                b->Press();
                return true;
            }
        return false;
    }
    // One whip: the bar opened, its needle stopped at `angle` degrees, the bar gone again.
    void Whip(float angle) {
        TrainingInputManager* input = Input();
        input->whipBtn->Press();
        Frames(2);
        GameObject* needle = &input->whipBar->transform().Find("bar")->gameObject();
        needle->transform().SetLocalEulerAngles({0, 0, angle});
        input->whipOnBtn->Press();
        // The zone shows for two seconds.
        for (int i = 0; i < 300 && manager->SpawnedCanvas && !input->whipBtn->gameObject().activeSelf(); ++i) Frames();
    }
    void Tap() {
        Input()->StrengthBtn->Press();
        Frames(10);
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
    TrainingManager* manager = nullptr;
};

TEST_F(TrainingTest, TheStrengthGaugeIsFullOnTheFortiethTapAndTheRunIsReportedOnce) {
    manager->StartTraining("Strength");
    ASSERT_TRUE(manager->SpawnedCanvas);
    for (int i = 0; i < 39; ++i) Tap();
    Frames(30);
    EXPECT_TRUE(server.paths().empty());
    EXPECT_LT(Input()->strenght_slider->value(), 1.0f);
    Tap();
    ASSERT_TRUE(RunUntil([&] { return !server.paths().empty(); }));
    EXPECT_EQ(server.body(0), R"({"id":"u1","camel_id":4004,"sub_id":2,"skip":false,"training":"strength"})");
    // No camel was in use: the first own camel trained, and it is the camel in use now.
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 4004);
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelSubId, 2);
    // The camel coasting on after the end reports nothing more; the profile is read again.
    ASSERT_TRUE(RunUntil([&] { return server.paths().size() >= 2; }));
    Frames(60);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/training", "/users/id"}));
    EXPECT_NE(GameObject::Find("DialogueBox(Clone)"), nullptr);
}

TEST_F(TrainingTest, ASkipIsPaidOnlyWithTheCamelsAgeTimesEightGems) {
    manager->StartTraining("Speed");
    TrainingInputManager* input = Input();
    input->SkipButtonClicked();  // 79 gems, 80 needed: the run goes on
    Frames(5);
    EXPECT_TRUE(server.paths().empty());
    EXPECT_TRUE(input->SpeedRoot->activeSelf());
    UserPrefs::PlayerProfile->SetGems(80);
    input->SkipButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return !server.paths().empty(); }));
    EXPECT_EQ(server.body(0), R"({"id":"u1","camel_id":4004,"sub_id":2,"skip":true,"training":"speed"})");
}

TEST_F(TrainingTest, ACamelTooOldOrTooYoungOrAPlayerShortOfCoinsIsToldWhyAndNothingIsBuilt) {
    const struct {
        std::int32_t age;
        std::int64_t coins;
        const char* message;
    } cases[] = {
        {16, 5000, "Camel is too Old for training.\nMaximum age for Training is 15 Years"},
        {6, 5000,
         "Camel is too young for training.\nMinimum age for Training is 7 Years. You can boost camel age with Age "
         "Booster from My Farm"},
        {12, 1199, "You need 1200 Coins for Training"},
    };
    const Text* camel = manager->CamelLbl.Get();
    ASSERT_NE(camel, nullptr);
    EXPECT_EQ(camel->text, "Barq, age 10: 1000 coins a run");
    for (const auto& c : cases) {
        UserPrefs::Store[0].Attributes[0].Age = c.age;
        UserPrefs::PlayerProfile->SetCoins(c.coins);
        manager->CamelAge = 0;  // looked up again
        manager->StartTraining("Rythem");
        EXPECT_FALSE(manager->SpawnedCanvas) << c.age;
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text, c.message);
        Object::DestroyImmediate(dlg);
    }
}

// The training camel as its camera shows it, alone (no arena), drawn with the software renderer.
Texture2D DrawTrainingCamel(SdlRenderer& renderer, WorldRenderer& world, GameObject& camel) {
    const Transform* eye = camel.transform().Find("Camera");
    const Camera* camera = eye ? eye->gameObject().GetComponent<Camera>() : nullptr;
    EXPECT_NE(camera, nullptr);
    renderer.BeginFrame(Color::black());
    if (camera) world.DrawView(renderer, *camera, {0, 0, 320, 240}, &camel, false);
    Texture2D t;
    EXPECT_TRUE(renderer.ReadPixels(t));
    return t;
}

// Pixels that differ between two frames, split at `y`: above it (the body, the rider) and below (the legs).
std::pair<int, int> ChangedAboveAndBelow(const Texture2D& a, const Texture2D& b, int y) {
    std::pair<int, int> n{0, 0};
    for (int row = 0; row < a.height; ++row)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (std::size_t(row) * a.width + x) * 4;
            if (std::equal(&a.pixels[i], &a.pixels[i] + 3, &b.pixels[i])) continue;
            (row < y ? n.first : n.second)++;
        }
    return n;
}

TEST_F(TrainingTest, TheCamelsLegsStrideWhileItRunsAndStayStillWhileItStands) {
    std::string error;
    auto renderer = SdlRenderer::CreateOffscreen(320, 240, FontFiles{}, &error);
    ASSERT_TRUE(renderer) << error;
    WorldRenderer world;
    // In the pool the camel stands until the first tap.
    manager->StartTraining("Strength");
    GameObject* camel = manager->SpawnedCamel.Get();
    ASSERT_TRUE(camel);
    Frames(3);
    const Texture2D standing = DrawTrainingCamel(*renderer, world, *camel);
    ASSERT_EQ(world.drawn().size(), 1u);
    const PixelRect body = world.drawn()[0].bounds;
    // The legs hang below the belly, a little under half the camel's drawn height.
    const int belly = static_cast<int>(body.y + body.h * 0.55f);
    Frames(20);
    EXPECT_EQ(ChangedAboveAndBelow(standing, DrawTrainingCamel(*renderer, world, *camel), belly), std::make_pair(0, 0));
    Input()->ExitButtonClicked();
    Frames(2);

    // On the track it walks from the start and speeds up: the legs swing, the body stays in
    // the view that follows it.
    manager->StartTraining("Speed");
    camel = manager->SpawnedCamel.Get();
    ASSERT_TRUE(camel);
    Frames(30);
    EXPECT_GT(camel->GetComponent<CamelTrainingHandler>()->MovmentSpeed, 1.0f);
    const Texture2D stride = DrawTrainingCamel(*renderer, world, *camel);
    Frames(13);  // about a quarter of a stride
    const auto [above, below] = ChangedAboveAndBelow(stride, DrawTrainingCamel(*renderer, world, *camel), belly);
    EXPECT_GT(below, 40) << "the legs are drawn in the same pose";
    EXPECT_LT(above, below) << "the body moves in the view, not only the legs";
}

TEST_F(TrainingTest, SpeedCountsOnlyAnUnbrokenSeriesOfGreenWhips) {
    manager->StartTraining("Speed");
    ASSERT_EQ(Camel()->NumberOfWhips, 5);  // a ten-year-old
    // Four greens (either side of upright), then a yellow: back to nothing.
    for (float green : {0.0f, 10.0f, 345.0f, 19.0f}) Whip(green);
    EXPECT_EQ(TrainingInputManager::WhipNumber, 4);
    Whip(250);
    EXPECT_EQ(TrainingInputManager::WhipNumber, 0);
    // A red one too.
    Whip(5);
    Whip(90);
    EXPECT_EQ(TrainingInputManager::WhipNumber, 0);
    EXPECT_TRUE(server.paths().empty());
    // Five in a row complete the run, reported once.
    for (int i = 0; i < 4; ++i) Whip(0);
    EXPECT_TRUE(server.paths().empty());
    EXPECT_EQ(Input()->WhipStatus->text, "4 / 5");
    Whip(0);
    ASSERT_TRUE(RunUntil([&] { return server.paths().size() >= 2; }));
    EXPECT_EQ(server.body(0), R"({"id":"u1","camel_id":4004,"sub_id":2,"skip":false,"training":"speed"})");
    EXPECT_EQ(TrainingInputManager::WhipNumber, 0);
}

TEST_F(TrainingTest, RhythmAtTheFinishLineFailsWithNinePressesAndTenCompleteBeforeIt) {
    server.On("/training", R"({"status":true,"result":"Your camel's rhythm has improved!"})");
    for (const int presses : {9, 10}) {
        SCOPED_TRACE(presses);
        server.Clear();
        manager->StartTraining("Rythem");
        ASSERT_TRUE(manager->SpawnedCanvas);
        TrainingInputManager::rhythmCounter = presses;
        // Just short of the finish line, walking on.
        GameObject* finish = &manager->SpawnedEnviorment->transform().Find("End Point")->gameObject();
        Camel()->transform().SetPosition(finish->transform().position() - Vector3(0, 0, 1));
        ASSERT_TRUE(RunUntil([&] { return !Dialog().first.empty(); }));
        if (presses == 9) {
            EXPECT_EQ(Dialog(), std::make_pair(std::string("Training Failed"), std::string("Try Again!")));
            Frames(30);
            EXPECT_TRUE(server.paths().empty()) << "a failed run is not reported";
        } else {
            EXPECT_EQ(Dialog(), std::make_pair(std::string("Training Completed"),
                                               std::string("Your camel's rhythm has improved!")));
            EXPECT_EQ(server.paths().front(), "/training");
        }
        ASSERT_TRUE(PressDialog("Ok"));
        Frames(2);
        EXPECT_FALSE(manager->SpawnedCanvas);
    }
}

TEST_F(TrainingTest, ARunTheServerDidNotApplyEndsAsFailedWithTheReasonAndNothingIsReadAgain) {
    const struct {
        const char* what;
        const char* answer;  // null: no server at all
        const char* message;
    } cases[] = {
        {"refused", R"({"status":false,"result":"Your camel's speed cannot improve any further"})",
         "Your camel's speed cannot improve any further"},
        {"empty", "", nullptr},  // the transport's own words
        {"no server", nullptr, nullptr},
    };
    UserPrefs::PlayerProfile->SetGems(80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.Clear();
        if (c.answer)
            server.On("/training", c.answer);
        else
            Settings::Global().SetOverride("server.base_url", "http://127.0.0.1:9");
        manager->StartTraining("Speed");
        ASSERT_TRUE(manager->SpawnedCanvas);
        Input()->SkipButtonClicked();
        ASSERT_TRUE(RunUntil([&] { return !Dialog().first.empty(); }));
        EXPECT_EQ(Dialog().first, "Training Failed");
        if (c.message) EXPECT_EQ(Dialog().second, c.message);
        EXPECT_FALSE(Dialog().second.empty());
        EXPECT_FALSE(hub->transform().Find("LoadingScene_2")->gameObject().activeSelf());
        Frames(30);
        EXPECT_EQ(server.paths().size(), c.answer ? 1u : 0u) << "the profile is read again";
        EXPECT_EQ(UserPrefs::PlayerProfile->Gems(), 80);
        ASSERT_TRUE(PressDialog("Ok"));
        Frames(2);
        EXPECT_FALSE(manager->SpawnedCanvas);
        EXPECT_TRUE(manager->gameObject().activeSelf());
    }
    // In Arabic the server's reason reads in Arabic too.
    Settings::Global().SetOverride("server.base_url", server.base());
    server.On("/training", R"({"status":false,"result":"Your camel's speed cannot improve any further"})");
    Localization::SetCurrentLanguage("ARABIC VERSE");
    manager->StartTraining("Speed");
    Input()->SkipButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return !Dialog().first.empty(); }));
    EXPECT_EQ(Dialog(), std::make_pair(Localization::GetTranslation("Training Failed"),
                                       Localization::GetTranslation("Your camel's speed cannot improve any further")));
    EXPECT_NE(Dialog().second, "Your camel's speed cannot improve any further");
}

TEST_F(TrainingTest, OnlyTheLitRhythmButtonCanBePressedAndAPressLiftsThePaceFloorToFour) {
    manager->StartTraining("Rythem");
    TrainingInputManager* input = Input();
    std::vector<Button*> buttons;
    for (int i = 0; i < input->RhythmRoot->transform().childCount(); ++i)
        if (auto* b = input->RhythmRoot->transform().GetChild(i)->gameObject().GetComponent<Button>())
            buttons.push_back(b);
    ASSERT_GE(buttons.size(), 2u);
    const auto lit = [&] {
        std::vector<Button*> on;
        for (Button* b : buttons)
            if (b->interactable) on.push_back(b);
        return on;
    };
    // One at a time, never the last; a second later it goes out again.
    std::vector<Button*> on;
    for (int i = 0; i < 120 && (on = lit()).empty(); ++i) Frames();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NE(on[0], buttons.back());
    for (int i = 0; i < 70 && !lit().empty(); ++i) Frames();
    EXPECT_TRUE(lit().empty()) << "a button stays lit";
    // Pressed while lit: counted, the pace floor is 4, and nothing lights for the next
    // four seconds while the camel speeds up.
    for (int i = 0; i < 120 && (on = lit()).empty(); ++i) Frames();
    ASSERT_EQ(on.size(), 1u);
    CamelTrainingHandler* camel = Camel();
    ASSERT_LT(camel->MovmentSpeed, 4.0f);
    on[0]->Press();
    EXPECT_EQ(TrainingInputManager::rhythmCounter, 1);
    EXPECT_EQ(camel->InitMovmentSpeed, 4.0f);
    EXPECT_GE(camel->MovmentSpeed, 4.0f);
    EXPECT_TRUE(lit().empty());
    for (int i = 0; i < 200; ++i) {
        Frames();
        ASSERT_TRUE(lit().empty()) << "lit " << i << " frames after a press";
        ASSERT_GE(camel->MovmentSpeed, 4.0f);
    }
    EXPECT_TRUE(server.paths().empty());
}

}  // namespace
