// The window main loop on SDL's offscreen driver: real SDL events through the input
// translation into the UI, frames, screenshots, and the no-display message.

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "RenderTestSupport.h"
#include "SdlEvents.h"
#include "TempDir.h"
#include "engine/world/Pointer.h"

namespace {
using namespace SdlEvents;

// Runs each test against a hidden window on SDL's offscreen driver with the Widgets scene loaded.
// Tests push events into SDL's queue and then call Frame(), which lets the window loop pick them
// up; nothing pushed shows in the UI before that, so every check on the UI has to follow a Frame()
// or a Run().
class WindowTest : public SceneTest {
protected:
    // A skip or a failed open leaves window null and the test body does not run.
    void SetUp() override {
        SceneTest::SetUp();
        if (!TestFonts().complete()) GTEST_SKIP() << "fonts-noto-core is not installed";
        Load("Widgets");
        WindowOptions o;
        o.videoDriver = "offscreen";
        o.hidden = true;
        std::string error;
        window = SdlWindow::Open(o, &error);
        ASSERT_NE(window, nullptr) << error;
    }
    // Runs after a skipped SetUp too, when window is still null; reset() accepts that. The window
    // goes first, while the scene is still up.
    void TearDown() override {
        window.reset();
        SceneTest::TearDown();
    }
    // The step handed over is a fixed 1/60 s, not measured time, so results do not hang on the
    // speed of the machine.
    void Frame() { window->RunFrame(*engine, 1.0f / 60); }
    // Window point of a canvas point (the window is 1280x720, so they match but for y).
    static Vector2 Win(Vector2 canvas) { return {canvas.x, 720 - canvas.y}; }
    void Click(const char* path) {
        // The namespace has to be spelled out: a bare Click would find this member, which hides
        // the helper of the same name.
        SdlEvents::Click(Win(UiCentre(path)));
        Frame();
    }

    std::unique_ptr<SdlWindow> window;
};
}  // namespace

TEST_F(WindowTest, ClickingAButtonClicksIt) {
    int clicks = 0;
    auto sub = Get<Button>("Canvas/PlayBtn")->onClick.Subscribe([&] { ++clicks; });
    Click("Canvas/PlayBtn");
    EXPECT_EQ(clicks, 1);
    // A press on the button released elsewhere is no click.
    Mouse(SDL_MOUSEBUTTONDOWN, Win(UiCentre("Canvas/PlayBtn")));
    // Press and release are both queued before the one Frame(), so a single frame has to tell the
    // two targets apart.
    Mouse(SDL_MOUSEBUTTONUP, Win(UiCentre("Canvas/Title")));
    Frame();
    EXPECT_EQ(clicks, 1);
    // The disabled button takes the click and does nothing.
    int locked = 0;
    auto sub2 = Get<Button>("Canvas/LockedBtn")->onClick.Subscribe([&] { ++locked; });
    Click("Canvas/LockedBtn");
    EXPECT_EQ(locked, 0);
}

TEST_F(WindowTest, TypingTabEnterAndBack) {
    auto* name = Get<InputField>("Canvas/NameField");
    Click("Canvas/NameField");
    ASSERT_TRUE(name->isFocused());
    EXPECT_TRUE(SDL_IsTextInputActive());
    Type("Zayed");
    Type(" ");
    Type("١٢");
    // Takes away one character, not one byte: each Arabic digit is two bytes in UTF-8, and "Zayed
    // ١٢" must become "Zayed ١".
    KeyDown(SDLK_BACKSPACE);
    Frame();
    EXPECT_EQ(name->text(), "Zayed ١");

    int backs = 0;
    auto sub = window->input().onBack.Subscribe([&] { ++backs; });
    // Escape in a focused field restores it; that is not the back key.
    KeyDown(SDLK_ESCAPE);
    Frame();
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(name->text(), "");
    // Text input need not be off in the very frame that handles Escape; one more frame is allowed
    // for it.
    Frame();
    EXPECT_FALSE(SDL_IsTextInputActive());

    // Tab moves on through the widgets; Enter on a button presses it.
    int clicks = 0;
    auto sub2 = Get<Button>("Canvas/PlayBtn")->onClick.Subscribe([&] { ++clicks; });
    // With the selection cleared, Tab starts from nothing and is expected to land on PlayBtn.
    EventSystem::current()->SetSelectedGameObject(nullptr);
    KeyDown(SDLK_TAB);
    Frame();
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), GameObject::Find("Canvas/PlayBtn"));
    KeyDown(SDLK_RETURN);
    Frame();
    EXPECT_EQ(clicks, 1);
    // Tab and Shift+Tab in one frame must both count, in order: one step on, one step back, ending
    // on PlayBtn again.
    KeyDown(SDLK_TAB);
    KeyDown(SDLK_TAB, KMOD_LSHIFT);
    Frame();
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), GameObject::Find("Canvas/PlayBtn"));

    // An open list closes on Escape; with nothing to undo, Escape is the back key.
    auto* d = Get<Dropdown>("Canvas/LangDropdown");
    d->Show();
    KeyDown(SDLK_ESCAPE);
    Frame();
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(backs, 0);
    KeyDown(SDLK_ESCAPE);
    Frame();
    EXPECT_EQ(backs, 1);
}

TEST_F(WindowTest, PasteAndCopyInAField) {
    auto* name = Get<InputField>("Canvas/NameField");
    Click("Canvas/NameField");
    SDL_SetClipboardText("line one\nline two");
    KeyDown(SDLK_v, KMOD_LCTRL);
    Frame();
    EXPECT_EQ(name->text(), "line one line two");
    // Order matters: the copy takes what the select-all before it marked, both within one frame.
    KeyDown(SDLK_a, KMOD_LCTRL);
    KeyDown(SDLK_c, KMOD_LCTRL);
    Frame();
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "line one line two");
    // SDL allocates the string it returns, so the caller has to give it back with SDL_free.
    SDL_free(clip);
    // Never copied out of a password.
    name->contentType = InputField::ContentType::Password;
    // A marker to tell the cases apart: the field still holds "line one line two", so a copy would
    // replace this text.
    SDL_SetClipboardText("untouched");
    KeyDown(SDLK_a, KMOD_LCTRL);
    KeyDown(SDLK_c, KMOD_LCTRL);
    Frame();
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "untouched");
    SDL_free(clip);
}

TEST_F(WindowTest, DraggingTheSliderAndTheListFollowsThePointer) {
    auto* slider = Get<Slider>("Canvas/SoundSlider");
    const Rect r = dynamic_cast<RectTransform&>(slider->transform()).GetCanvasRect();
    // The whole drag is queued for one frame: press at half the width, move and release at nine
    // tenths, hence a value near 0.9. The tolerance of 0.02 leaves room for mouse positions being
    // whole pixels.
    Mouse(SDL_MOUSEMOTION, Win({r.x + r.width * 0.5f, r.center().y}));
    Mouse(SDL_MOUSEBUTTONDOWN, Win({r.x + r.width * 0.5f, r.center().y}));
    Mouse(SDL_MOUSEMOTION, Win({r.x + r.width * 0.9f, r.center().y}));
    Mouse(SDL_MOUSEBUTTONUP, Win({r.x + r.width * 0.9f, r.center().y}));
    Frame();
    EXPECT_NEAR(slider->value(), 0.9f, 0.02f);

    EXPECT_FALSE(Pointer::primaryHeld);
    Mouse(SDL_MOUSEBUTTONDOWN, Win(UiCentre("Canvas/Title")));
    // A frame between press and release is needed to see the button held; with both in one frame
    // the state would already be over.
    Frame();
    EXPECT_TRUE(Pointer::primaryHeld);
    Mouse(SDL_MOUSEBUTTONUP, Win(UiCentre("Canvas/Title")));
    Frame();
    EXPECT_FALSE(Pointer::primaryHeld);

    auto* list = Get<ScrollRect>("Canvas/List");
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1.0f);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1;
    // The wheel event is given no position, so the pointer is first brought over the list, by the
    // warp and by a motion event queued ahead of the wheel.
    SDL_WarpMouseInWindow(nullptr, int(Win(UiCentre("Canvas/List")).x), int(Win(UiCentre("Canvas/List")).y));
    Mouse(SDL_MOUSEMOTION, Win(UiCentre("Canvas/List")));
    Push(wheel);
    Frame();
    EXPECT_LT(list->verticalNormalizedPosition(), 1.0f);
}

TEST_F(WindowTest, GameControllerMovesTheSelectionAndPresses) {
    // Sends presses only, with no matching release.
    const auto button = [](Uint8 b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = b;
        e.cbutton.state = SDL_PRESSED;
        Push(e);
    };
    const auto stick = [](Uint8 axis, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = v;
        Push(e);
    };
    EventSystem* es = EventSystem::current();
    const auto order = es->NavigationOrder();
    // order[0] and order[1] are used below, so a shorter list has to stop the test here.
    ASSERT_GE(order.size(), 3u);
    int clicks = 0, backs = 0;
    auto sub = Get<Button>("Canvas/PlayBtn")->onClick.Subscribe([&] { ++clicks; });
    auto sub2 = window->input().onBack.Subscribe([&] { ++backs; });

    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Frame();
    EXPECT_EQ(es->currentSelectedGameObject(), &order[0]->gameObject());
    button(SDL_CONTROLLER_BUTTON_A);
    Frame();
    // A presses whichever widget comes first in the order, so a click is expected only if that is
    // PlayBtn.
    EXPECT_EQ(clicks, order[0]->gameObject().name == "PlayBtn" ? 1 : 0);
    // A held stick moves one step, not one per event.
    stick(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    stick(SDL_CONTROLLER_AXIS_LEFTY, 31000);
    Frame();
    EXPECT_EQ(es->currentSelectedGameObject(), &order[1]->gameObject());
    // Back through the centre ends the held push, so the next one counts as a new step. Up is
    // negative in SDL, which takes the selection from order[1] back to order[0].
    stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
    stick(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    Frame();
    EXPECT_EQ(es->currentSelectedGameObject(), &order[0]->gameObject());

    // Left and right step a selected slider instead of moving on.
    auto* slider = Get<Slider>("Canvas/SoundSlider");
    es->SetSelectedGameObject(&slider->gameObject());
    const float before = slider->value();
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Frame();
    EXPECT_GT(slider->value(), before);
    EXPECT_EQ(es->currentSelectedGameObject(), &slider->gameObject());

    button(SDL_CONTROLLER_BUTTON_B);
    Frame();
    EXPECT_EQ(backs, 1);
}

TEST_F(WindowTest, ScreenshotOfTheCurrentFrame) {
    Frame();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(window->SaveScreenshot(dir.path() / "shot.png", &error)) << error;
    EXPECT_GT(std::filesystem::file_size(dir.path() / "shot.png"), 1000u);
}

TEST_F(WindowTest, RunStopsOnQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // The quit is already queued, so Run should return at once; the limit of 100 frames keeps a
    // missed quit from hanging the test.
    EXPECT_EQ(window->Run(*engine, 100), 0);
    EXPECT_TRUE(Application::isQuitRequested());
}

TEST(WindowWithoutDisplay, SaysWhatToDoInOneLine) {
    // Copies, since changing the environment may invalidate what getenv returned; optional keeps a
    // variable that was unset apart from one set to nothing.
    std::optional<std::string> display, wayland;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) wayland = w;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    auto w = SdlWindow::Open({}, &error);
    // Put back before the checks, and only if it was set, because later tests in this process
    // share the environment.
    if (display) setenv("DISPLAY", display->c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(error.find("xvfb-run"), std::string::npos) << error;
    EXPECT_NE(error.find("camelrace script"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

namespace {
// Counts how often the window asks for the world to be drawn, without drawing anything.
struct CountingPass : RenderPass {
    int draws = 0;
    void Draw(Renderer&) override { ++draws; }
};
// Keeps every pause call in order, so a repeated or missing one shows up as well as a wrong value.
struct PauseProbe : Behaviour {
    std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};
}  // namespace

TEST_F(WindowTest, WithoutVsyncTheLoopHoldsToTheFrameCap) {
    window.reset();
    WindowOptions o;
    o.videoDriver = "offscreen";
    o.hidden = true;
    o.maxFps = 20;
    std::string error;
    window = SdlWindow::Open(o, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(window->capped());  // the software renderer has no vsync
    const auto start = std::chrono::steady_clock::now();
    window->Run(*engine, 10);
    // Ten frames at 20 a second take half a second at least, however fast the machine.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.45);
}

TEST_F(WindowTest, AMinimisedWindowPausesDrawsNothingAndSleeps) {
    CountingPass pass;
    window->frame().AddWorldPass(&pass);
    auto* probe = GameObject::Create("Probe")->AddComponent<PauseProbe>();
    Frame();
    ASSERT_EQ(pass.draws, 1);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    Push(e);
    const std::int64_t framesBefore = Time::frameCount;
    const auto start = std::chrono::steady_clock::now();
    window->Run(*engine, 5);
    const double slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(window->asleep());
    EXPECT_EQ(pass.draws, 1) << "a minimised window was drawn";
    EXPECT_EQ(Time::frameCount - framesBefore, 5) << "the game goes on ticking";
    // Five frames at 60 a second would take only about 0.08 s; 0.35 s means at least 70 ms a frame
    // on average.
    EXPECT_GE(slept, 0.35) << "the loop did not sleep between frames";
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    Push(e);
    // SDL hands events pushed after a poll to the next frame's poll.
    for (int i = 0; i < 3 && window->asleep(); ++i) Frame();
    EXPECT_FALSE(window->asleep());
    // The loop above stops at the first frame that finds the window awake, so just one draw is
    // added to the one before minimising.
    EXPECT_EQ(pass.draws, 2);
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    // The window lives on until TearDown but pass ends with this test, so its pointer has to be
    // taken out first.
    window->frame().RemoveWorldPass(&pass);
}
