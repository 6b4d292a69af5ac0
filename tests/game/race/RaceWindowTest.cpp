// A race played in a window as a person plays it: SDL mouse, finger and key events go
// through the window's event loop into the race's buttons and the free-look camera, while
// the race runs as `camelrace simulate --window` runs it (the runner presses nothing).

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "SdlEvents.h"
#include "engine/render/WatchWindow.h"
#include "engine/world/OrbitCamera.h"

namespace {

constexpr const char* kPanel = "RaceController/Canvas/MenuPanel/";

// Window point of the middle of a panel object (the window is 1280x720 like the canvas;
// canvas y grows upwards, window y downwards).
Vector2 At(const std::string& name) {
    GameObject* go = GameObject::Find(kPanel + name);
    const auto* rt = go ? dynamic_cast<const RectTransform*>(&go->transform()) : nullptr;
    EXPECT_NE(rt, nullptr) << name;
    const Vector2 c = rt ? rt->GetCanvasRect().center() : Vector2{};
    return {c.x, 720 - c.y};
}

// The held button moves the free look, as a drag does.
void Mouse(Uint32 type, Vector2 p) { SdlEvents::Mouse(type, p, /*held=*/true); }
void Click(const std::string& name) { SdlEvents::Click(At(name)); }
void Tap(const std::string& name) { SdlEvents::Tap(At(name), {1280, 720}); }
void PressKey(SDL_Keycode k) { SdlEvents::KeyDown(k); }

bool Shown(const std::string& name) {
    GameObject* go = GameObject::Find(kPanel + name);
    return go && go->activeInHierarchy();
}

class RaceWindowTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        WindowOptions o;
        o.videoDriver = "offscreen";
        o.hidden = true;
        std::string error;
        watch = WatchWindow::Open(o, &error);
        ASSERT_NE(watch, nullptr) << error;
    }
    void TearDown() override {
        watch.reset();
        RaceFixture::TearDown();
    }

    // One step of what the person does: `when` is asked each frame until it holds, then
    // `act` pushes the events, which the window reads at the end of that frame.
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };

    // Plays tier 1 level 1 with `steps`, in order, and leaves the race after the last one.
    HeadlessRace::Result Play(std::vector<Step> steps) {
        UserPrefs::SelectTrack(1, 1, false);
        Random::InitState(3);
        std::size_t next = 0;
        int settle = 0;  // frames for the last step's events to take effect
        Subscription hook = engine->AddEndOfFrameHook([&] {
            if (next < steps.size() && steps[next].when()) steps[next++].act();
            if (next == steps.size()) ++settle;
            watch->Frame(kStep);
        });
        HeadlessRace::Options ro;
        ro.personTaps = true;
        ro.whipPolicy = HeadlessRace::WhipPolicy::None;
        ro.maxSeconds = 120;
        ro.abandon = [&] { return settle > 3; };
        return HeadlessRace::Run(ro);
    }
    GameplayScript& Race() { return *FindObjectOfType<GameplayScript>(); }
    int WhipsSpent() {
        const CurrentRaceBO& r = *UserPrefs::currentRaceInfo;
        return r.numberOfStaminaSteps - r.numberOfStaminaStepsLeft;
    }

    std::unique_ptr<WatchWindow> watch;
};

}  // namespace

TEST_F(RaceWindowTest, ThePersonStartsTapsWhipsAndSwitchesCamerasByMouseTouchAndKeys) {
    float secondTap = 0;
    int cameraBefore = 0;
    int whipsBefore = 0;
    const HeadlessRace::Result r = Play({
        // Nothing is pressed for the person: the start button waits.
        {[] { return Time::timeAsDouble > 3.0 && Shown("TapToStartBtn"); }, [] { Click("TapToStartBtn"); }},
        // Three taps: the mouse on the tap area, a finger, the space bar.
        {[] { return Shown("TapPanel/Dial1"); }, [] { Click("TapPanel/TapBtn"); }},
        {[this] { return Race().currentStartState == 1; },
         [&] {
             secondTap = static_cast<float>(Time::timeAsDouble);
             Tap("TapPanel/TapBtn");
         }},
        {[this] { return Race().currentStartState == 2; }, [] { PressKey(SDLK_SPACE); }},
        // The race runs: WHIP by mouse, then by key once it is back; CAMERA by finger and by C.
        {[] { return Shown("WhipBtn"); },
         [&] {
             whipsBefore = WhipsSpent();
             Click("WhipBtn");
         }},
        {[&] { return Race().whipBtn->interactable && WhipsSpent() == whipsBefore + 1; }, [] { PressKey(SDLK_w); }},
        {[&] { return WhipsSpent() == whipsBefore + 2; },
         [&] {
             cameraBefore = Race().i;
             Tap("CameraSwitch");
         }},
        {[&] { return Race().i == (cameraBefore + 1) % 3; }, [] { PressKey(SDLK_c); }},
        {[&] { return Race().i == (cameraBefore + 2) % 3; }, [] { PressKey(SDLK_t); }},
        {[this] { return Race().whipBar->activeSelf(); }, [] {}},
    });
    EXPECT_EQ(r.error, "the race was left before its end");
    ASSERT_EQ(r.taps.size(), 3u);
    // The taps were the person's: the second came when it was pressed, not when the needle
    // ran out by itself.
    EXPECT_LT(secondTap, 8.0f);
    EXPECT_EQ(WhipsSpent(), whipsBefore + 2);
    EXPECT_EQ(whipsBefore, 0);
    EXPECT_EQ(Race().i, (cameraBefore + 2) % 3);
    EXPECT_TRUE(Race().whipBar->activeSelf()) << "T opens the timed whip's bar";
}

TEST_F(RaceWindowTest, DraggingTurnsTheFreeLookAndAPressOnAButtonDoesNot) {
    float yawBefore = 0;
    bool heldOnButton = true;
    bool lookShownWhileDragging = false;
    const HeadlessRace::Result r = Play({
        {[] { return Shown("TapToStartBtn"); }, [] { PressKey(SDLK_SPACE); }},
        {[this] { return Race().currentStartState < 3 && Shown("TapPanel/Dial1"); }, [] { PressKey(SDLK_SPACE); }},
        {[this] { return Race().currentStartState == 1; }, [] { PressKey(SDLK_SPACE); }},
        {[this] { return Race().currentStartState == 2; }, [] { PressKey(SDLK_SPACE); }},
        // The free-look region comes after the start.
        {[] { return Shown("CameraFreeLook-Region"); },
         [] {
             const Vector2 p = At("CameraSwitch");
             Mouse(SDL_MOUSEMOTION, p);
             Mouse(SDL_MOUSEBUTTONDOWN, p);
         }},
        {[] { return true; },
         [&] {
             heldOnButton = Pointer::primaryHeld;
             Mouse(SDL_MOUSEBUTTONUP, At("CameraSwitch"));
             yawBefore = FindObjectOfType<OrbitCamera>(true)->yaw;
             Mouse(SDL_MOUSEMOTION, {300, 300});
             Mouse(SDL_MOUSEBUTTONDOWN, {300, 300});
         }},
        // A drag over a few frames, as a hand makes it.
        {[] { return true; },
         [] {
             Mouse(SDL_MOUSEMOTION, {340, 300});
         }},
        {[] { return true; },
         [&] {
             lookShownWhileDragging = FindObjectOfType<OrbitCamera>(true)->gameObject().activeSelf();
             Mouse(SDL_MOUSEMOTION, {380, 300});
         }},
        {[] { return true; },
         [] {
             Mouse(SDL_MOUSEMOTION, {420, 300});
         }},
        {[] { return true; },
         [] {
             Mouse(SDL_MOUSEMOTION, {460, 300});
         }},
        {[] { return true; },
         [] {
             Mouse(SDL_MOUSEBUTTONUP, {460, 300});
         }},
    });
    EXPECT_EQ(r.error, "the race was left before its end");
    EXPECT_FALSE(heldOnButton) << "a press on CAMERA is the button's, not the free look's";
    EXPECT_TRUE(lookShownWhileDragging);
    EXPECT_GT(FindObjectOfType<OrbitCamera>(true)->yaw, yawBefore + 10.0f);
    EXPECT_FALSE(Pointer::primaryHeld);
    EXPECT_FALSE(FindObjectOfType<OrbitCamera>(true)->gameObject().activeSelf());
}
