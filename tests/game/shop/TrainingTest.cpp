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

}  // namespace
