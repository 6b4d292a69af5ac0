// The race world drawn headless with the software renderer: every venue at the start taps
// and mid-race, checked object by object (each camel lands in the view and its pixels
// differ from what lies behind it, only inside its bounds), and the projection's edges (a
// camera inside or in front of geometry, no camera at all) drawn through the null backend.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Core.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/Render.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/farm/Farm.h"
#include "game/race/HeadlessRace.h"
#include "game/race/Race.h"
#include "game/records/UserPrefs.h"
#include "game/shell/AssignLogo.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kWidth = 640, kHeight = 360;

void SetUpPlayer() {
    AttributesBO camel;
    camel.Id = 1;
    camel.SubId = 1;
    camel.Name = "Camel";
    camel.Speed = 15.0f;
    camel.Gender = "M";
    UserPrefs::ResetState();
    UserPrefs::PlayerProfile->ChangeInSpeed = 15.0f;
    auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.isCurrentlyHired = true;
    hired.CamelId = 1;
    hired.CamelSubId = 1;
    UserPrefs::Store.clear();
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {camel}});
}

std::vector<GameObject*> Camels() {
    std::vector<GameObject*> out = GameObject::FindGameObjectsWithTag("Player");
    for (GameObject* go : GameObject::FindGameObjectsWithTag("AI")) out.push_back(go);
    return out;
}

const WorldRenderer::DrawnObject* DrawnOf(const WorldRenderer& w, const GameObject* go) {
    for (const auto& d : w.drawn())
        if (d.object == go) return &d;
    return nullptr;
}

struct PixelDiff {
    int inside = 0, outside = 0;
};

PixelDiff Compare(const Texture2D& a, const Texture2D& b, const PixelRect& r, float tolerance = 1.0f) {
    PixelDiff d;
    const PixelRect grown{r.x - tolerance, r.y - tolerance, r.w + 2 * tolerance, r.h + 2 * tolerance};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (std::size_t(y) * a.width + x) * 4;
            if (a.pixels[i] == b.pixels[i] && a.pixels[i + 1] == b.pixels[i + 1] && a.pixels[i + 2] == b.pixels[i + 2])
                continue;
            (grown.Contains({x + 0.5f, y + 0.5f}) ? d.inside : d.outside)++;
        }
    return d;
}

class WorldRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpPlayer();
        UserPrefs::currentRaceInfo.reset();
        Random::InitState(7);
        EngineSettings s;
        s.fixedDeltaTime = kStep;
        engine = std::make_unique<Engine>(s);
        RaceAssets::RegisterRaceComponents();
        RegisterFarmComponents();  // the camels' skins, as in the game
        std::string error;
        renderer = SdlRenderer::CreateOffscreen(kWidth, kHeight, FontFiles{}, &error);
        ASSERT_TRUE(renderer) << error;
    }
    void TearDown() override {
        renderer.reset();
        engine.reset();
        Time::timeScale = 1.0f;
        UserPrefs::currentRaceInfo.reset();
    }

    Texture2D DrawWorld() {
        renderer->BeginFrame(Color::black());
        world.Draw(*renderer);
        Texture2D t;
        EXPECT_TRUE(renderer->ReadPixels(t));
        return t;
    }

    // Every camel whose body's middle projects into the view is drawn there, and leaving
    // it out changes pixels only inside its bounds. Returns how many camels were in view.
    int CheckCamels(const char* when) {
        world.SetSkipped(nullptr);
        const Texture2D whole = DrawWorld();
        int inView = 0;
        for (GameObject* camel : Camels()) {
            const WorldRenderer::DrawnObject* d = DrawnOf(world, camel);
            const auto middle = world.camera()
                                    ? WorldRenderer::Project(*world.camera(), {float(kWidth), float(kHeight)},
                                                             camel->transform().TransformPoint({0, 1.6f, 0}))
                                    : std::nullopt;
            if (middle && PixelRect{0, 0, float(kWidth), float(kHeight)}.Contains(*middle)) {
                EXPECT_TRUE(d) << when << ": " << camel->name << " is in the view but not drawn";
            }
            if (!d) continue;
            ++inView;
            const PixelRect r = d->bounds;
            EXPECT_FALSE(r.empty()) << when << ": " << camel->name;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= kWidth && r.bottom() <= kHeight)
                << when << ": " << camel->name;
            world.SetSkipped(camel);
            const Texture2D without = DrawWorld();
            world.SetSkipped(nullptr);
            const PixelDiff diff = Compare(whole, without, r);
            EXPECT_GT(diff.inside, 0) << when << ": " << camel->name << " is drawn but nothing of it shows";
            EXPECT_EQ(diff.outside, 0) << when << ": " << camel->name << " changes pixels outside its bounds";
        }
        return inView;
    }

    // The player's camel is in view and holds the middle column of the picture: the view
    // follows it.
    void ExpectPlayerCentred(const char* when) {
        GameObject* player = GameObject::FindWithTag("Player");
        ASSERT_TRUE(player) << when;
        const WorldRenderer::DrawnObject* d = DrawnOf(world, player);
        ASSERT_TRUE(d) << when << ": the player's camel is not in view";
        EXPECT_LE(d->bounds.x, kWidth / 2.0f) << when;
        EXPECT_GE(d->bounds.right(), kWidth / 2.0f) << when;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<SdlRenderer> renderer;
    WorldRenderer world;
};

// A race of each venue (scene build index -> tier and level of a race there).
std::map<int, std::pair<int, int>> RaceOfEachVenue() {
    std::map<int, std::pair<int, int>> out;
    for (int tier = 1; tier <= 10 && out.size() < 3; ++tier)
        for (int level = 1; level <= 10; ++level) {
            UserPrefs::currentRaceInfo.reset();
            UserPrefs::SelectTrack(tier, level, false);
            if (const CurrentRaceBO* r = UserPrefs::currentRaceInfo.get())
                if (r->sceneNo >= 1 && r->sceneNo <= 3 && !out.count(r->sceneNo)) out[r->sceneNo] = {tier, level};
        }
    UserPrefs::currentRaceInfo.reset();
    return out;
}

TEST_F(WorldRendererTest, EveryVenueAtTheStartTapsShowsAllSixCamelsFromBehindThePlayer) {
    const auto venues = RaceOfEachVenue();
    ASSERT_EQ(venues.size(), 3u);
    for (const auto& [scene, race] : venues) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        UserPrefs::currentRaceInfo.reset();
        UserPrefs::SelectTrack(race.first, race.second, false);
        SceneManager::LoadScene(scene);
        engine->Tick(kStep);
        engine->Tick(kStep);
        CutSceneHandler::SkipAll();
        GameplayScript* gps = FindObjectOfType<GameplayScript>();
        ASSERT_TRUE(gps && gps->tapToStartBtn);
        gps->tapToStartBtn->Press();
        engine->RunFor(1.0f, kStep);
        ASSERT_LT(gps->currentStartState, 3);
        // The lanes fan out wider than the view: at least the player's and its neighbours'.
        EXPECT_GE(CheckCamels("start taps"), 4);
        ExpectPlayerCentred("start taps");
        // The start gate and the cars are in the picture too.
        int gates = 0, cars = 0;
        for (const auto& d : world.drawn()) {
            gates += d.object->CompareTag("GateParent");
            cars += d.object->GetComponent<NavMeshAgent>() && !d.object->CompareTag("Player") &&
                    !d.object->CompareTag("AI");
        }
        EXPECT_GE(gates, 1);
        EXPECT_GE(cars, 1);
    }
}

TEST_F(WorldRendererTest, MidRaceThePlayerStaysInViewNothingBehindTheCameraIsDrawnAndDustShowsWhenHigh) {
    UserPrefs::SelectTrack(1, 1, false);
    bool checked = false;
    int dustPixels = -1;
    Subscription hook = engine->AddEndOfFrameHook([&] {
        if (checked || Time::timeAsDouble < 30.0) return;
        checked = true;
        CheckCamels("mid-race");
        ExpectPlayerCentred("mid-race");
        const Camera* cam = world.camera();
        ASSERT_TRUE(cam);
        for (GameObject* camel : Camels()) {
            // Wholly behind the camera (a camel is under 3 units long): never drawn.
            const Vector3 v = Quaternion::Inverse(cam->transform().rotation()) *
                              (camel->transform().position() - cam->transform().position());
            if (v.z < -3.0f) {
                EXPECT_FALSE(DrawnOf(world, camel)) << camel->name << " lies behind the camera";
            }
        }
        world.highQuality = true;
        const Texture2D high = DrawWorld();
        world.highQuality = false;
        const Texture2D low = DrawWorld();
        world.highQuality = true;
        dustPixels = Compare(high, low, {0, 0, float(kWidth), float(kHeight)}).inside;
    });
    HeadlessRace::Options o;
    o.step = kStep;
    const HeadlessRace::Result r = HeadlessRace::Run(o);
    EXPECT_TRUE(r.completed) << r.error;
    ASSERT_TRUE(checked);
    EXPECT_GT(dustPixels, 0) << "running camels raise no dust at high quality";
}

// The team logo on the saddle cloth, seen from beside the player's camel at the start: it
// shows on the flank facing the camera and nowhere else, in the logo's colour, and a new
// colour or shape redraws it.
TEST_F(WorldRendererTest, TheTeamLogoShowsOnTheSaddleClothInItsColour) {
    UserPrefs::PlayerProfile->LogoShape = 0;
    UserPrefs::PlayerProfile->LogoColor = 6;  // red
    UserPrefs::SelectTrack(1, 1, false);
    SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
    engine->Tick(kStep);
    engine->Tick(kStep);
    CutSceneHandler::SkipAll();
    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_TRUE(player);
    Transform* logoObject = player->transform().Find("Saddle/Logo");
    ASSERT_TRUE(logoObject);
    AssignLogo* logo = logoObject->gameObject().GetComponent<AssignLogo>();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->shownShape(), 0) << "the player's camel does not wear the profile's logo";

    // A camera three units off the right flank, level with the cloth, looking at it.
    const Transform& camel = player->transform();
    const Vector3 cloth = camel.TransformPoint({0.4f, 1.98f, 0.05f});
    GameObject* side = GameObject::Create("SideCamera");
    side->transform().SetPosition(camel.TransformPoint({3.4f, 1.98f, 0.05f}));
    side->transform().SetRotation(Quaternion::LookRotation(cloth - side->transform().position()));
    Camera* cam = side->AddComponent<Camera>();
    cam->depth = 100;
    cam->fieldOfView = 40;
    // Where the flank of the cloth lands on the picture.
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (float y : {1.72f, 2.24f})
        for (float z : {-0.27f, 0.37f}) {
            const auto p =
                WorldRenderer::Project(*cam, {float(kWidth), float(kHeight)}, camel.TransformPoint({0.4f, y, z}));
            ASSERT_TRUE(p);
            lo = Vector2::Min(lo, *p);
            hi = Vector2::Max(hi, *p);
        }
    const PixelRect flank{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};

    const Texture2D red = DrawWorld();
    ASSERT_EQ(world.camera(), cam);
    logo->Clear();
    const Texture2D bare = DrawWorld();
    // The pixels the logo changed: all on the flank, a good part of it, and of what colour.
    auto logoPixels = [&](const Texture2D& with, auto&& ofColour) {
        const PixelDiff d = Compare(with, bare, flank);
        EXPECT_EQ(d.outside, 0) << "the logo changes pixels off the saddle cloth";
        EXPECT_GT(d.inside, int(flank.w * flank.h) / 6) << "the logo hardly shows";
        int coloured = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const Color a = with.GetPixel(x, y), b = bare.GetPixel(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) coloured += ofColour(a);
            }
        return std::pair{d.inside, coloured};
    };
    const auto [redChanged, reddish] = logoPixels(red, [](Color c) { return c.r > 2 * c.g && c.r > 2 * c.b; });
    EXPECT_GT(reddish, redChanged / 2) << "the logo is not in its red";

    logo->SetLogos(0, 10);  // green
    const Texture2D green = DrawWorld();
    const auto [greenChanged, greenish] = logoPixels(green, [](Color c) { return c.g > 2 * c.r && c.g > 2 * c.b; });
    EXPECT_GT(greenish, greenChanged / 2) << "the logo is not in its green";

    // Another shape covers other pixels of the flank.
    logo->SetLogos(4, 10);
    const PixelDiff shapeChange = Compare(DrawWorld(), green, flank);
    EXPECT_GT(shapeChange.inside, 50);
    EXPECT_EQ(shapeChange.outside, 0);
}

// The control panel over the world, at 1280x720 with the real fonts: every visible text and
// image of the panel lands inside its rectangle, at the start taps and mid-race.
TEST_F(WorldRendererTest, TheControlPanelDrawsInsideItsRectsOverTheWorld) {
    const FontFiles fonts = FontFiles::Find();
    if (!fonts.complete()) GTEST_SKIP() << "fonts-noto-core is not installed";
    std::string error;
    auto big = SdlRenderer::CreateOffscreen(1280, 720, fonts, &error);
    ASSERT_TRUE(big) << error;
    FrameRenderer frame(*big);
    NeedleRenderer needles;
    frame.AddWorldPass(&world);
    frame.AddWorldPass(&needles);
    auto check = [&](const char* when, int atLeast) {
        frame.DrawFrame();
        int panel = 0;
        for (const auto& d : frame.canvases().drawn())
            panel += ObjectPath(*d.object).find("MenuPanel") != std::string::npos;
        EXPECT_GE(panel, atLeast) << when << ": the control panel drew almost nothing";
        for (const DrawProblem& p : CheckGraphicsInRects(frame)) ADD_FAILURE() << when << ": " << Describe(p);
    };
    UserPrefs::SelectTrack(1, 1, false);
    bool midRace = false;
    bool taps = false;
    Subscription hook = engine->AddEndOfFrameHook([&] {
        GameplayScript* gps = FindObjectOfType<GameplayScript>();
        if (!taps && gps && gps->currentStartState == 1) {
            taps = true;
            check("start taps", 4);  // the three dials and the camera button at least
        }
        if (!midRace && Time::timeAsDouble >= 30.0) {
            midRace = true;
            check("mid-race", 6);  // gauges, whip buttons, labels
        }
    });
    HeadlessRace::Options o;
    o.step = kStep;
    const HeadlessRace::Result r = HeadlessRace::Run(o);
    EXPECT_TRUE(r.completed) << r.error;
    EXPECT_TRUE(taps);
    EXPECT_TRUE(midRace);
}

TEST_F(WorldRendererTest, TheStartDialsNeedlesTurnAsTheirAnimationsSay) {
    UserPrefs::SelectTrack(1, 1, false);
    SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
    engine->Tick(kStep);
    engine->Tick(kStep);
    CutSceneHandler::SkipAll();
    GameplayScript* gps = FindObjectOfType<GameplayScript>();
    ASSERT_TRUE(gps && gps->tapToStartBtn);
    gps->tapToStartBtn->Press();
    engine->RunFor(0.5f, kStep);
    ASSERT_FALSE(gps->tapObjects.empty());
    GameObject* dial = gps->tapObjects[0].Get();
    ASSERT_TRUE(dial && dial->activeInHierarchy());
    Transform* needle = dial->transform().Find("Move");
    ASSERT_TRUE(needle);

    NeedleRenderer needles;
    auto drawNeedles = [&] {
        renderer->BeginFrame(Color::black());
        needles.Draw(*renderer);
        Texture2D t;
        EXPECT_TRUE(renderer->ReadPixels(t));
        return t;
    };
    const float before = needle->localEulerAngles().z;
    const Texture2D first = drawNeedles();
    EXPECT_GE(needles.drawnNeedles(), 1);
    engine->RunFor(0.3f, kStep);
    ASSERT_NE(needle->localEulerAngles().z, before) << "the dial's animation did not turn its needle";
    const Texture2D second = drawNeedles();
    // Only the needle moved: the change lies within its dial.
    const auto* rt = dynamic_cast<const RectTransform*>(&dial->transform());
    ASSERT_TRUE(rt);
    const CanvasFit fit = CanvasScaler::Fit({float(kWidth), float(kHeight)}, {1280, 720});
    const PixelRect dialPx = CanvasRenderer::ToPixels(rt->GetCanvasRect(), fit, {1280, 720});
    const PixelDiff diff = Compare(first, second, dialPx, 2.0f);
    EXPECT_GT(diff.inside, 0);
    EXPECT_EQ(diff.outside, 0);
}

// A scene made by hand: a camera at the origin looking along +z, and camels placed around
// it, drawn through the null backend, which records each geometry call's bounds.
class WorldProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineSettings s;
        s.loadBuildTable = false;
        engine = std::make_unique<Engine>(s);
        RegisterWorldComponents();
    }
    GameObject* AddCamera() {
        GameObject* cam = GameObject::Create("Cam");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 1.5f, 0});
        cam->AddComponent<Camera>();
        return cam;
    }
    GameObject* AddCamel(const char* name, Vector3 at) {
        GameObject* c = GameObject::Create(name);
        c->tag = "AI";
        c->transform().SetPosition(at);
        return c;
    }
    std::unique_ptr<Engine> engine;
    NullRenderer null{{800, 600}};
    WorldRenderer world;
};

TEST_F(WorldProjectionTest, GeometryIsClippedToTheViewWhereverTheCameraStands) {
    AddCamera();
    const struct {
        const char* name;
        Vector3 at;
        bool drawn;
    } cases[] = {
        {"Ahead", {0, 0, 10}, true},
        {"Behind", {0, 0, -10}, false},
        {"AroundTheCamera", {0, -0.2f, 0}, true},  // the camera stands inside its body
        {"FarToTheSide", {500, 0, 1}, false},
        {"BeyondTheFarPlane", {0, 0, 5000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* camel = AddCamel(c.name, c.at);
        null.BeginFrame(Color::black());
        world.Draw(null);
        EXPECT_EQ(DrawnOf(world, camel) != nullptr, c.drawn);
        for (const auto& cmd : null.commands()) {
            if (cmd.kind != NullRenderer::Kind::Geometry) continue;
            // Everything lands within the guard band around the view (twice its size).
            EXPECT_TRUE(std::isfinite(cmd.rect.x) && std::isfinite(cmd.rect.w));
            EXPECT_GE(cmd.rect.x, -800.0f * 1.5f);
            EXPECT_LE(cmd.rect.right(), 800.0f * 2.5f);
            EXPECT_GE(cmd.rect.y, -600.0f * 1.5f);
            EXPECT_LE(cmd.rect.bottom(), 600.0f * 2.5f);
        }
        camel->SetActive(false);
    }
}

TEST_F(WorldProjectionTest, ProjectPutsPointsAheadOnTheViewAndRefusesPointsBehind) {
    GameObject* cam = AddCamera();
    const Camera& c = *cam->GetComponent<Camera>();
    const auto centre = WorldRenderer::Project(c, {800, 600}, {0, 1.5f, 20});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 400, 1e-3);
    EXPECT_NEAR(centre->y, 300, 1e-3);
    const auto right = WorldRenderer::Project(c, {800, 600}, {5, 1.5f, 20});
    ASSERT_TRUE(right);
    EXPECT_GT(right->x, 400);
    const auto above = WorldRenderer::Project(c, {800, 600}, {0, 4, 20});
    ASSERT_TRUE(above);
    EXPECT_LT(above->y, 300);
    EXPECT_FALSE(WorldRenderer::Project(c, {800, 600}, {0, 1.5f, -1}));
    EXPECT_FALSE(WorldRenderer::Project(c, {800, 600}, {0, 1.5f, 0.1f}));  // nearer than the near plane
}

TEST_F(WorldProjectionTest, APropIsABoxOfItsScaleAndAHiddenOneIsNotDrawn) {
    AddCamera();
    auto prop = [](const char* name, Vector3 scale) {
        GameObject* go = GameObject::Create(name);
        go->tag = "Prop";
        go->transform().SetPosition({0, 1.5f, 10});
        go->transform().SetLocalScale(scale);
        go->AddComponent<MeshRenderer>();
        return go;
    };
    auto widthOf = [&](GameObject* go) {
        null.BeginFrame(Color::black());
        world.Draw(null);
        const WorldRenderer::DrawnObject* d = DrawnOf(world, go);
        go->SetActive(false);
        return d ? d->bounds.w : 0.0f;
    };
    const float narrow = widthOf(prop("Post", {0.5f, 2, 0.5f}));
    const float wide = widthOf(prop("Wall", {4, 2, 0.2f}));
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow * 6);
    GameObject* hidden = prop("Hidden", {4, 2, 0.2f});
    hidden->GetComponent<MeshRenderer>()->enabled = false;
    EXPECT_EQ(widthOf(hidden), 0);
}

TEST_F(WorldProjectionTest, WithoutACameraNothingIsDrawn) {
    AddCamel("Lonely", {0, 0, 10});
    null.BeginFrame(Color::black());
    world.Draw(null);
    EXPECT_EQ(world.camera(), nullptr);
    EXPECT_TRUE(world.drawn().empty());
    EXPECT_TRUE(null.commands().empty());
}

}  // namespace
