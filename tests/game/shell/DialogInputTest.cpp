// Dialogs and forms through a window's input: SDL mouse and key events into the window
// loop over the real menu scene. A dialog takes all input; Enter presses its default,
// Escape its cancel; Enter in a form's field sends the form; Escape anywhere else is the
// device's back key, which asks whether to leave the game.

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "SdlEvents.h"
#include "ShellTestSupport.h"
#include "TempDir.h"
#include "app/camelrace/GameWindow.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/PhotoPicker.h"
#include "engine/render/SdlWindow.h"
#include "tools/gameserver/GameServer.h"

namespace {

using BT = Note::ButtonType;

using SdlEvents::Push;
using SdlEvents::Type;
void PressKey(SDL_Keycode k) { SdlEvents::KeyDown(k); }

class DialogInputTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A real server, so the menu's own requests get their answers.
        server = gameserver::StartEmbedded(dir.path() / "server");
        ASSERT_TRUE(server.Running());
        Settings::Global().SetOverride("server.base_url", server.BaseUrl());
        WindowOptions o;
        o.videoDriver = "offscreen";
        o.hidden = true;
        std::string error;
        window = SdlWindow::Open(o, &error);
        ASSERT_NE(window, nullptr) << error;
        SceneManager::LoadScene(4);
        Frames(2);
        GameObject::Find("StartupScene")->SetActive(false);
        Screen("LoginScene")->SetActive(true);
        Frame();
    }
    void TearDown() override {
        window.reset();
        ShellTest::TearDown();
        server.Stop();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) window->RunFrame(*engine, 1.0f / 60);
    }
    GameObject* Screen(const char* name) {
        return &GameObject::Find("Canvas/Menus")->transform().Find(name)->gameObject();
    }
    // A click at the middle of a login-screen object, as the mouse makes it.
    void Click(const char* name) {
        Transform* t = Screen("LoginScene")->transform().Find(name);
        ASSERT_NE(t, nullptr) << name;
        ClickObject(t->gameObject());
    }
    // A click in the middle of any object, as the mouse makes it.
    void ClickObject(GameObject& go) {
        const auto* rt = dynamic_cast<const RectTransform*>(&go.transform());
        ASSERT_NE(rt, nullptr) << go.name;
        const Vector2 c = rt->GetCanvasRect().center();
        const Vector2 p = window->windowSize();
        SdlEvents::Click({c.x * p.x / 1280, (720 - c.y) * p.y / 720});
        Frame();
    }
    // Frames until `done` (the server answers in real time), for at most 20 s.
    bool FrameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
        }
        return true;
    }
    // A new guest from the start-up screen, on the menu with the logo editor a new account
    // gets, the terms accepted (false: the menu never came).
    bool EnterAsNewGuest() {
        Screen("LoginScene")->SetActive(false);
        Screen("StartupScene")->SetActive(true);
        Frame();
        ClickObject(Screen("StartupScene")->transform().Find("GuestBtn")->gameObject());
        if (!FrameUntil([&] { return Screen("MainMenu")->activeSelf() && Screen("LogoCreation")->activeSelf(); }))
            return false;
        Frame(2);
        if (auto* native = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current()))
            while (!native->open().empty()) native->Choose("Ok");
        return true;
    }
    static std::vector<Note*> Dialogs() { return FindObjectsOfType<Note>(); }
    static std::string Message() {
        auto d = Dialogs();
        if (d.size() != 1) return "<" + std::to_string(d.size()) + " dialogs>";
        return d[0]->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text;
    }

    TempDir dir;
    gameserver::EmbeddedServer server;
    std::unique_ptr<SdlWindow> window;
};

}  // namespace

TEST_F(DialogInputTest, EnterInAFieldSendsTheFormAndThenPressesTheDialogNotTheFormAgain) {
    Click("userNameEmailInput");
    Type("rider");
    PressKey(SDLK_RETURN);
    Frame();
    EXPECT_EQ(Message(), "Please Enter Password!");  // the form was sent and checked

    // Enter again is the dialog's Ok: it closes, and the form behind is not sent again.
    PressKey(SDLK_RETURN);
    Frame(2);
    EXPECT_TRUE(Dialogs().empty()) << Message();

    // Enter on the selected login button sends it; the dialog then holds every input.
    Click("loginBtn");
    ASSERT_EQ(Dialogs().size(), 1u);
    Click("loginBtn");  // behind the dialog
    PressKey(SDLK_TAB);
    PressKey(SDLK_TAB);
    Type("x");
    Frame(2);
    EXPECT_EQ(Dialogs().size(), 1u) << "a click or key reached the screen behind the dialog";
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject()->name, "Ok");
    int backs = 0;
    auto sub = window->input().onBack.Subscribe([&] { ++backs; });
    // Escape on a lone Ok closes the dialog, and is not the screen's back key.
    PressKey(SDLK_ESCAPE);
    Frame(2);
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(Screen("LoginScene")->activeSelf());
}

TEST_F(DialogInputTest, EnterIsTheFirstButtonAndEscapeTheCancel) {
    struct Case {
        std::vector<BT> buttons;
        SDL_Keycode key;
        const char* pressed;  // "" when the key presses none
    } cases[] = {
        {{BT::Yes, BT::No}, SDLK_RETURN, "Yes"},
        {{BT::Yes, BT::No}, SDLK_ESCAPE, "No"},
        {{BT::Resume, BT::Exit}, SDLK_ESCAPE, "Resume"},
        {{BT::Exit, BT::Resume}, SDLK_RETURN, "Exit"},
        {{BT::Skip, BT::Cancel, BT::Ok}, SDLK_ESCAPE, "Cancel"},
        {{BT::Yes, BT::Exit}, SDLK_ESCAPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Note::ToString(c.buttons[0]) + std::string(" key ") + SDL_GetKeyName(c.key));
        Note* note = GameManager::CreateDialogue(&Screen("LoginScene")->transform(), "Info", "Sure?", c.buttons);
        std::string pressed;
        std::vector<Subscription> subs;
        for (auto* ev : {&note->YesClickEvent, &note->NoClickEvent, &note->ResumeClickEvent, &note->ExitClickEvent,
                         &note->SkipClickEvent, &note->CancelClickEvent, &note->OKClickEvent})
            subs.push_back(ev->Subscribe([&pressed](GameObject&) { pressed = "?"; }));
        subs.push_back(note->YesClickEvent.Subscribe([&](GameObject&) { pressed = "Yes"; }));
        subs.push_back(note->NoClickEvent.Subscribe([&](GameObject&) { pressed = "No"; }));
        subs.push_back(note->ResumeClickEvent.Subscribe([&](GameObject&) { pressed = "Resume"; }));
        subs.push_back(note->ExitClickEvent.Subscribe([&](GameObject&) { pressed = "Exit"; }));
        subs.push_back(note->CancelClickEvent.Subscribe([&](GameObject&) { pressed = "Cancel"; }));
        Frame();
        PressKey(c.key);
        Frame(2);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(Dialogs().empty(), *c.pressed != '\0');
        for (Note* n : Dialogs()) Object::DestroyImmediate(&n->gameObject());
    }
}

// After a restart with the stored login the tutorial's first panel says what to do and
// closes with its OK or Enter, instead of dimming the menu with nothing on it.
TEST_F(DialogInputTest, TheTutorialPanelAfterARestartShowsItsHintAndCloses) {
    Screen("LoginScene")->SetActive(false);
    Screen("StartupScene")->SetActive(true);
    Frame();
    ClickObject(Screen("StartupScene")->transform().Find("GuestBtn")->gameObject());
    ASSERT_TRUE(FrameUntil([&] { return Screen("MainMenu")->activeSelf(); }));
    // The game starts again: the hub logs in with the stored token.
    UserPrefs::isNewInstance = true;
    SceneManager::LoadScene(4);
    Frame(2);
    ASSERT_TRUE(FrameUntil([&] { return Screen("TutorialPanel")->activeSelf(); }));
    const Text* hint = Screen("TutorialPanel")->transform().Find("Hint")->gameObject().GetComponent<Text>();
    EXPECT_NE(hint->text.find("Welcome"), std::string::npos) << hint->text;
    PressKey(SDLK_RETURN);
    Frame(2);
    EXPECT_FALSE(Screen("TutorialPanel")->activeSelf());
    EXPECT_TRUE(Screen("MainMenu")->activeSelf());
}

// The support, terms and rate-us buttons lead to pages of the project unless a studio
// configures its own addresses.
TEST_F(DialogInputTest, ContactUsOpensTheSupportPageOrTheConfiguredOne) {
    Screen("LoginScene")->SetActive(false);
    Screen("ForgotPasswordScene")->SetActive(true);
    Frame();
    GameObject& contact = Screen("ForgotPasswordScene")->transform().Find("emailObj/contactUs")->gameObject();
    ClickObject(contact);
    const std::string url = ShellUi::LastOpenedURL();
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    EXPECT_TRUE(std::filesystem::exists(url.substr(7))) << url;
    EXPECT_NE(url.find("/docs/support.html"), std::string::npos) << url;
    Settings::Global().SetOverride("app.support_url", "https://support.example.org/camelrace");
    ClickObject(contact);
    EXPECT_EQ(ShellUi::LastOpenedURL(), "https://support.example.org/camelrace");
    for (const char* page : {"terms.html", "rate-us.html"}) {
        const std::string u = ShellUi::PageUrl("app.missing_url", page);
        EXPECT_TRUE(std::filesystem::exists(u.substr(7))) << u;
    }
}

// Escape on the main menu, which no field or dialog takes, is the device's back key: through
// the window loop and the game's own window wiring it raises the native exit dialog, whose
// No leaves the player where they were.
TEST_F(DialogInputTest, TheBackKeyOnTheMainMenuAsksWhetherToLeaveTheGame) {
    GameWindowWiring wiring(*engine, *window, /*audio=*/false);
    auto* native = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current());
    ASSERT_NE(native, nullptr);
    // From the start, so the long-lived managers (the advert manager owns the exit dialog)
    // are there as in the game.
    SceneManager::LoadScene(0);
    ASSERT_TRUE(FrameUntil([&] {
        GameObject* startup = GameObject::Find("StartupScene");
        return startup && startup->activeInHierarchy();
    }));
    ClickObject(Screen("StartupScene")->transform().Find("GuestBtn")->gameObject());
    ASSERT_TRUE(FrameUntil([&] { return Screen("MainMenu")->activeSelf() && !native->open().empty(); }));
    ASSERT_EQ(native->open().back().title, "Terms and Condition");  // a first start
    ASSERT_TRUE(native->Choose("Ok"));
    ClickObject(Screen("LogoCreation")->transform().Find("BackBtn")->gameObject());
    Frame(2);
    ASSERT_FALSE(Screen("LogoCreation")->activeSelf());
    ASSERT_TRUE(native->open().empty());

    PressKey(SDLK_ESCAPE);
    Frame(2);
    ASSERT_EQ(native->open().size(), 1u);
    EXPECT_EQ(native->open().back().title, "Exit Game");
    EXPECT_EQ(native->open().back().message, "Do you really want to exit");
    ASSERT_TRUE(native->Choose("No"));
    Frame(2);
    EXPECT_TRUE(native->open().empty());
    EXPECT_TRUE(Screen("MainMenu")->activeSelf());
}

// CONTACT US in the settings, clicked in the window: the game's window wiring starts the
// desktop's opener, the first xdg-open on PATH (here one that writes down its arguments),
// with the address as its one argument and no shell between, so nothing in the address is
// run. A setting that is no web address (a local file, an option) opens the game's own
// support page instead.
TEST_F(DialogInputTest, ContactUsInTheSettingsHandsTheAddressAloneToTheDesktopsOpener) {
    namespace fs = std::filesystem;
    const fs::path bin = dir.path() / "bin", opened = dir.path() / "opened", work = dir.path() / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
               << opened.string() << ".part' && mv '" << opened.string() << ".part' '" << opened.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path oldCwd = fs::current_path();
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    fs::current_path(work);  // where a shell, had there been one, would leave its files
    struct Restore {
        std::string path;
        fs::path cwd;
        ~Restore() {
            ::setenv("PATH", path.c_str(), 1);
            std::error_code ec;
            fs::current_path(cwd, ec);
        }
    } restore{oldPath, oldCwd};
    GameWindowWiring wiring(*engine, *window, /*audio=*/false);

    ASSERT_TRUE(EnterAsNewGuest());
    if (Screen("LogoCreation")->activeSelf()) ClickObject(Screen("LogoCreation")->transform().Find("BackBtn")->gameObject());
    Frame(2);
    ClickObject(Screen("MainMenu")->transform().Find("settingBtn")->gameObject());
    ASSERT_TRUE(FrameUntil([&] { return Screen("Settings")->activeSelf(); }));
    Frame(2);
    GameObject& contact = Screen("Settings")->transform().Find("settingMainObj/Switches/ContactUs")->gameObject();

    // What the opener was handed, one line a value: the count, then each argument.
    auto clickAndRead = [&]() -> std::vector<std::string> {
        fs::remove(opened);
        ClickObject(contact);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(opened) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Frame();
        }
        std::vector<std::string> lines;
        std::ifstream in(opened);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };

    const std::string tricky = "https://127.0.0.1/help?q=1&x=$(touch${IFS}PWNED)|touch${IFS}PWNED2;`touch${IFS}PWNED3`";
    Settings::Global().SetOverride("app.support_url", tricky);
    EXPECT_EQ(clickAndRead(), (std::vector<std::string>{"1", tricky}));
    for (const char* name : {"PWNED", "PWNED2", "PWNED3"}) EXPECT_FALSE(fs::exists(work / name)) << name;

    for (const char* setting : {"file:///etc/passwd", "--help", "javascript:alert(1)", "https://"}) {
        SCOPED_TRACE(setting);
        Settings::Global().SetOverride("app.support_url", setting);
        const std::vector<std::string> got = clickAndRead();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], "1");
        EXPECT_EQ(got[1].rfind("file://", 0), 0u) << got[1];
        EXPECT_NE(got[1].find("/docs/support.html"), std::string::npos) << got[1];
    }
}

// A logo saved while the game server is away: the editor has closed by the time the
// transport gives up, and the menu shows the logo the server still holds again, with a
// dialog saying the change was not made (the next start would show the old one anyway).
TEST_F(DialogInputTest, ALogoTheServerNeverGotIsTakenBackOffTheMenu) {
    ASSERT_TRUE(EnterAsNewGuest());
    Transform& editor = Screen("LogoCreation")->transform();
    Transform& menuLogo = *Screen("MainMenu")->transform().Find("Player/Logo");
    ASSERT_TRUE(menuLogo.Find("0")->gameObject().activeSelf());
    ClickObject(editor.Find("LogoPanel/shapesBtn")->gameObject());
    Frame(2);
    GameObject* shape3 = nullptr;
    for (Button* b : FindObjectsOfType<Button>())
        if (b->gameObject().name == "Shape-3") shape3 = &b->gameObject();
    ASSERT_NE(shape3, nullptr);
    ClickObject(*shape3);
    ClickObject(editor.Find("ShapesPanel/ShapePanel_Ok")->gameObject());
    Frame(2);

    server.Stop();
    ClickObject(editor.Find("LogoPanel/doneBtn")->gameObject());
    EXPECT_FALSE(Screen("LogoCreation")->activeSelf());
    EXPECT_TRUE(menuLogo.Find("2")->gameObject().activeSelf()) << "the choice shows at once";
    ASSERT_TRUE(FrameUntil([&] { return !Dialogs().empty(); }));
    EXPECT_EQ(Message(), "Unable To Ugrade\nTry Again Later!");
    EXPECT_TRUE(menuLogo.Find("0")->gameObject().activeSelf());
    EXPECT_FALSE(menuLogo.Find("2")->gameObject().activeSelf());
    EXPECT_EQ(UserPrefs::PlayerProfile->LogoShape, 0);
}

// A new photo shows on the menu at once; when its upload finds the server away, the menu
// and the profile take it back (the server still holds the old one, here none) and a
// dialog says the change was not made.
TEST_F(DialogInputTest, APhotoTheServerNeverGotIsTakenBackOffTheMenu) {
    ASSERT_TRUE(EnterAsNewGuest());
    ClickObject(Screen("LogoCreation")->transform().Find("BackBtn")->gameObject());
    Frame(2);
    auto* menuPhoto = Screen("MainMenu")->transform().Find("Player/Picture")->gameObject().GetComponent<RawImage>();
    ASSERT_NE(menuPhoto, nullptr);
    ASSERT_EQ(menuPhoto->texture, nullptr);  // a guest has no photo
    ClickObject(Screen("MainMenu")->transform().Find("Player/UserProfileBtn")->gameObject());
    ASSERT_TRUE(FrameUntil([&] { return Screen("PlayerLog")->activeSelf(); }));
    Frame(2);
    LocalPhotoPicker::SetNextPick(Resources::assetsRoot() / ".." / "tests" / "e2e" / "photo_portrait.png");
    ClickObject(Screen("PlayerLog")->transform().Find("Card/pickedImage")->gameObject());
    Frame(2);
    ASSERT_NE(menuPhoto->texture, nullptr) << "the new photo shows on the menu at once";
    EXPECT_EQ(menuPhoto->texture->width, 120);

    server.Stop();
    ClickObject(Screen("PlayerLog")->transform().Find("OkBtn")->gameObject());
    EXPECT_FALSE(Screen("PlayerLog")->activeSelf());
    ASSERT_TRUE(FrameUntil([&] { return !Dialogs().empty(); }));
    EXPECT_EQ(Message(), "Unable To Ugrade\nTry Again Later!");
    EXPECT_EQ(menuPhoto->texture, nullptr);
    EXPECT_EQ(UserPrefs::ProfilePicImg, nullptr);
    // Opened again, the profile shows no photo either.
    for (Note* n : Dialogs()) Object::DestroyImmediate(&n->gameObject());
    ClickObject(Screen("MainMenu")->transform().Find("Player/UserProfileBtn")->gameObject());
    ASSERT_TRUE(FrameUntil([&] { return Screen("PlayerLog")->activeSelf(); }));
    EXPECT_EQ(Screen("PlayerLog")->transform().Find("Card/pickedImage")->gameObject().GetComponent<RawImage>()->texture,
              nullptr);
}
