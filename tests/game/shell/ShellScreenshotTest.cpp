// The real menu scene's account screens drawn headless with the software renderer, in
// English and Arabic: every visible text and image lands inside its rectangle, and the
// Arabic screens' texts are laid out right to left.
//
// The main menu's camel preview is drawn into its rectangle from its own camera, in the camel
// in use's skins and the player's logo.
//
// With CAMELRACE_SHOTS_DIR set, the start-up screen in Arabic and the login screen in
// English are also written there as startup-ar.png and login.png (the README's pictures).

#include <cstdlib>
#include <filesystem>

#include "OffscreenGameTest.h"
#include "engine/platform/TextShaping.h"
#include "engine/realtime/RoomClient.h"

namespace {

struct ScreenCase {
    const char* screen;  // the object the script waits for
    const char* steps;   // how a player gets there from the start-up screen
    bool arabic;
    const char* shot;  // README picture, or null
};

const ScreenCase kCases[] = {
    {"StartupScene", "", false, nullptr},
    {"StartupScene", "", true, "startup-ar.png"},
    {"LoginScene", "click //StartupScene/loginBtn\n", false, "login.png"},
    {"LoginScene", "click //StartupScene/loginBtn\n", true, nullptr},
    {"SignUpScene", "click //StartupScene/SignUpBtn\n", false, nullptr},
    {"SignUpScene", "click //StartupScene/SignUpBtn\n", true, nullptr},
    {"ForgotPasswordScene",
     "click //StartupScene/loginBtn\nuntil //LoginScene active within 30\nclick //LoginScene/forgotPasswordBtn\n",
     false, nullptr},
    {"ForgotPasswordScene",
     "click //StartupScene/loginBtn\nuntil //LoginScene active within 30\nclick //LoginScene/forgotPasswordBtn\n", true,
     nullptr},
};

class ShellScreenshotTest : public OffscreenGameTest {
protected:
    // Starts the game as a first-time player with the stored language and walks to the screen.
    void Show(const ScreenCase& c) {
        StartGame(c.arabic, std::string(c.steps) + "until //" + c.screen + " active within 30\nframes 2\n");
    }
};

TEST_F(ShellScreenshotTest, AccountScreensDrawInsideTheirRectsInBothLanguages) {
    for (const ScreenCase& c : kCases) {
        const std::string what = std::string(c.screen) + (c.arabic ? " in Arabic" : " in English");
        SCOPED_TRACE(what);
        // A fresh engine per case: the screen is reached the way a player reaches it.
        engine.reset();
        engine = std::make_unique<Engine>(EngineSettings{});
        InstallGameServices();
        Show(c);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Localization::IsArabic(), c.arabic);

        std::string error;
        auto sdl = SdlRenderer::CreateOffscreen(1280, 720, FontFiles::Find(), &error);
        ASSERT_NE(sdl, nullptr) << error;
        FrameRenderer frame(*sdl);
        frame.canvases().SetCaretBlink(false);
        frame.DrawFrame();

        int onScreen = 0, arabicTexts = 0;
        for (const auto& d : frame.canvases().drawn()) {
            const std::string path = ObjectPath(*d.object);
            if (path.find(std::string("/") + c.screen) == std::string::npos) continue;
            ++onScreen;
            const auto* text = dynamic_cast<const Text*>(d.graphic);
            if (!text || text->text.empty()) continue;
            if (c.arabic && TextShaping::ContainsArabic(text->text)) {
                ++arabicTexts;
                EXPECT_TRUE(text->isRightToLeftText) << path << ": " << text->text;
            }
            if (!c.arabic) {
                EXPECT_FALSE(text->isRightToLeftText) << path << ": " << text->text;
            }
        }
        EXPECT_GT(onScreen, 3) << "the screen drew almost nothing";
        if (c.arabic) {
            EXPECT_GT(arabicTexts, 0) << "no Arabic text on the screen";
        }

        if (const char* out = std::getenv("CAMELRACE_SHOTS_DIR"); out && c.shot) {
            frame.DrawFrame();
            EXPECT_TRUE(Screenshot::Capture(*sdl, std::filesystem::path(out) / c.shot, &error)) << error;
        }
        for (const DrawProblem& p : CheckGraphicsInRects(frame)) ADD_FAILURE() << Describe(p);
        engine->Shutdown();
    }
}

TEST_F(ShellScreenshotTest, TheMainMenuShowsTheCamelInUseInItsPreview) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    GameObject* preview = GameObject::Find("CamelPreview");
    ASSERT_NE(preview, nullptr);
    WorldView* view = preview->GetComponent<WorldView>();
    ASSERT_NE(view, nullptr);
    GameObject* camera = view->camera.Get();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->activeSelf());
    // The preview's camera is the menu's to show: the full-screen world pass passes over it.
    EXPECT_EQ(Camera::onTop(), nullptr);
    // Hold the turntable still, so only what the test changes changes the picture.
    Transform* turntable = preview->transform().Find("Stage/Turntable");
    ASSERT_NE(turntable, nullptr);
    turntable->gameObject().GetComponent<ConstantRotation>()->SetEnabled(false);
    turntable->SetLocalRotation(Quaternion::identity());

    OffscreenWindow window;
    ASSERT_TRUE(window.ok()) << window.error;
    const Texture2D dressed = window.Draw();
    const PixelRect rect = window.DrawnRect(view);
    ASSERT_FALSE(rect.empty()) << "the preview was not drawn";

    // The camel stands in the preview: leaving the view out changes pixels there, and only there.
    const auto [camelPixels, strayPixels] = window.WhatViewDraws(view, dressed);
    EXPECT_GT(camelPixels, int(rect.w * rect.h) / 20) << "almost nothing of the camel shows";
    EXPECT_EQ(strayPixels, 0) << "the preview draws outside its rectangle";

    // Another camel in use: hidden behind another screen, the preview's camera is off, and the
    // menu shown again wears the new coat.
    UserPrefs::PlayerProfile->currentHiredCamel.CamelId = 4009;
    Run("click //MainMenu/Buttons/storeBtn\nuntil //Store active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(camera->activeSelf());
    Run("click //Store/BackBtn\nuntil //MainMenu active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(camera->activeSelf());
    turntable->SetLocalRotation(Quaternion::identity());
    const Texture2D newCoat = window.Draw();
    const auto [coatPixels, otherPixels] = Differences(dressed, newCoat, rect);
    EXPECT_GT(coatPixels, 200) << "the new coat does not show";
    EXPECT_EQ(otherPixels, 0);

    // A new logo saved in the editor goes on the preview camel's saddle cloth at once.
    Run("click //MainMenu/Player/UserProfileBtn\nuntil //PlayerLog active\nframes 2\n"
        "click //PlayerLog/EditLogoBtn\nuntil //LogoCreation active\nframes 2\n"
        "click //LogoCreation/LogoPanel/colorsBtn\nframes 2\nclick //LogoCreation/ColorsPanel/ColorsBtn/6\n"
        "click //LogoCreation/ColorsPanel/ColorsPanel_Ok\nclick //LogoCreation/LogoPanel/doneBtn\n"
        "until //LogoCreation inactive\nclick //TutorialPanel/CloseBtn\nclick //PlayerLog/OkBtn\n"
        "until //PlayerLog inactive\nframes 2\n");
    if (HasFatalFailure()) return;
    turntable->SetLocalRotation(Quaternion::identity());
    EXPECT_GT(Differences(newCoat, window.Draw(), rect).first, 20) << "the new logo does not show on the camel";
    engine->Shutdown();
}

// The room service's mode follows the way the player goes: the tiers (offline races) switch
// it on, and so does a race started from them; the online lobby switches it off.
TEST_F(ShellScreenshotTest, PlayAndTheOnlineLobbySwitchTheRoomServicesOfflineMode) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    realtime::RoomClient& rooms = realtime::Network();
    rooms.SetOfflineMode(false);
    Run("click //MainMenu/playBtn\nuntil //Tiers active within 5\nframes 2\n");
    EXPECT_TRUE(rooms.OfflineMode());
    rooms.SetOfflineMode(false);  // as if the lobby had been visited since
    Run("click //Tiers/TierSelection/Buttons/1\nuntil //Tiers/tierBase active within 5\nframes 2\n"
        "click //Tiers/ContinueBtn\nuntil //RaceController active within 10\n");
    EXPECT_TRUE(rooms.OfflineMode());
    engine->Shutdown();

    // A new guest on a fresh device (no stored login), straight to the lobby.
    PlayerPrefs::DeleteAll();
    UserPrefs::ResetState();
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    rooms.SetOfflineMode(true);
    Run("click //MainMenu/Buttons/MultiBtn\nuntil //MultiplayerScreen active within 5\n");
    EXPECT_FALSE(rooms.OfflineMode());
    rooms.SetOfflineMode(false);
    engine->Shutdown();
}

}  // namespace
