// The in-game dialog from the real "DialogueBox" template, the header bar and the sound
// manager's states.

#include <functional>
#include <set>

#include <SDL.h>

#include "ShellTestSupport.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/SdlWindow.h"
#include "engine/world/AudioSource.h"

namespace {

using BT = Note::ButtonType;

// Exercises the dialog, header bar, sound manager, native dialogs, splash scene and advert
// manager, each test building just the objects it needs. The in-game dialog tests go through
// GameManager::CreateDialogue and then find parts by name with Child, which works because a shown
// button is renamed to its kind. Effects are read from the object tree, from PlayerPrefs or from
// counters in event subscriptions. The native dialogs, the clipboard hook and the setting
// overrides are static, so a replacement stays in force until it is taken out again.
GameObject* Child(GameObject& root, const std::string& name) {
    // A std::function, because the lambda has to call itself by name.
    std::function<GameObject*(Transform&)> walk = [&](Transform& t) -> GameObject* {
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject& c = t.GetChild(i)->gameObject();
            // A child is compared before its own children are searched, so the first match in
            // depth-first order wins. The root itself is never compared, and inactive children are
            // found too, which the checks on hidden buttons rely on.
            if (c.name == name) return &c;
            if (GameObject* g = walk(c.transform())) return g;
        }
        return nullptr;
    };
    return walk(root.transform());
}

// A button without a label gives a marker text, so a comparison fails readably instead of going
// through a null pointer.
std::string LabelOf(GameObject& button) {
    Transform* lbl = button.transform().Find("Lbl");
    return lbl ? lbl->gameObject().GetComponent<Text>()->text : std::string("<no Lbl>");
}

}  // namespace

TEST_F(ShellTest, DialogLaysOutOneTwoOrThreeButtons) {
    GameObject* canvas = MakeCanvas();
    struct Case {
        std::vector<BT> buttons;
        // name and x of each shown button; names of the hidden template buttons
        std::vector<std::pair<std::string, float>> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        {{BT::Ok}, {{"Ok", 130}}, {"Button2", "Button3"}},
        {{BT::Yes, BT::No}, {{"Yes", 12}, {"No", 262}}, {"Button3"}},
        {{BT::Resume, BT::Exit, BT::Skip}, {{"Resume", 0}, {"Exit", -230}, {"Skip", 230}}, {}},
    };
    for (const Case& c : cases) {
        Note* note = GameManager::CreateDialogue(&canvas->transform(), "Title", "Message", c.buttons);
        ASSERT_NE(note, nullptr);
        GameObject& dlg = note->gameObject();
        EXPECT_EQ(dlg.transform().parent(), &canvas->transform());
        EXPECT_EQ(Child(dlg, "TitleLbl")->GetComponent<Text>()->text, "Title");
        EXPECT_EQ(Child(dlg, "MessageLbl")->GetComponent<Text>()->text, "Message");
        // With three buttons the first kind takes the middle: Resume at 0, Exit 230 to the left,
        // Skip 230 to the right. A pair stands 250 apart, at 12 and 262, and a lone button at 130.
        for (const auto& [name, x] : c.shown) {
            GameObject* b = Child(dlg, name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_TRUE(b->activeInHierarchy()) << name;
            EXPECT_FLOAT_EQ(b->transform().localPosition().x, x) << name;
            EXPECT_EQ(LabelOf(*b), name);
        }
        // Unused template buttons are switched off, not destroyed or renamed, so they can still be
        // found under their template names.
        for (const std::string& name : c.hidden) {
            GameObject* b = Child(dlg, name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_FALSE(b->activeSelf()) << name;
        }
        Object::DestroyImmediate(&dlg);
    }
}

TEST_F(ShellTest, DialogClickRaisesOnlyThatKindThenClosesWithTheClickSound) {
    GameObject* canvas = MakeCanvas();
    GameManager* gm = GameManager::Instance();
    Frames(2);  // the manager's first frame builds the start state
    Note* note = GameManager::CreateDialogue(&canvas->transform(), "Quit?", "Really?", {BT::Yes, BT::No});
    // The Ref turns false once the dialog is destroyed, where a plain pointer would dangle.
    Ref<GameObject> dlg(&note->gameObject());
    int yes = 0;
    GameObject* seen = nullptr;
    Subscription s = note->YesClickEvent.Subscribe([&](GameObject& d) {
        ++yes;
        seen = &d;
    });
    // Cleared first, so that ButtonClick below can only come from this click.
    gm->currentSoundState = GameManager::SoundState::None;
    // No has no subscriber: the dialog only closes.
    ASSERT_TRUE(EventSystem::current()->ClickObject(*Child(*dlg, "No")));
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(gm->currentSoundState, GameManager::SoundState::ButtonClick);
    // The dialog goes with the frame after the click and not within it, so handlers still get a
    // live object.
    Frames();
    EXPECT_FALSE(dlg);

    note = GameManager::CreateDialogue(&canvas->transform(), "Quit?", "Really?", {BT::Yes, BT::No});
    dlg = &note->gameObject();
    Subscription s2 = note->YesClickEvent.Subscribe([&](GameObject& d) {
        ++yes;
        seen = &d;
        // A handler may open the next dialog while this one still exists.
        GameManager::CreateDialogue(&canvas->transform(), "Next", "Opened by a handler", {BT::Ok});
    });
    ASSERT_TRUE(EventSystem::current()->ClickObject(*Child(*dlg, "Yes")));
    // Still 1 in all: the first subscription belongs to the first dialog's event, so this click is
    // counted once.
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(seen, dlg.Get());
    Frames();
    EXPECT_FALSE(dlg);
    // Both dialogs carry this name, so the lookup is only sure to give the new one because the old
    // one is already gone.
    GameObject* next = GameObject::Find("DialogueBox(Clone)");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Child(*next, "MessageLbl")->GetComponent<Text>()->text, "Opened by a handler");
}

TEST_F(ShellTest, DialogNeverDrawsTheLastCharacterPicture) {
    GameObject* canvas = MakeCanvas();
    // A lone picture is drawn although it is the last. Of three, the draw covers the first two.
    for (std::size_t count : {1u, 3u}) {
        std::vector<std::shared_ptr<Sprite>> pictures;
        for (std::size_t i = 0; i < count; ++i) pictures.push_back(std::make_shared<Sprite>());
        std::set<Sprite*> drawn;
        // If the draw is even, the chance that one of two pictures never turns up in 60 rounds is
        // 2 times 1/2 to the 60th, so the check on the full set does not fail by luck.
        for (int i = 0; i < 60; ++i) {
            Note* note = GameManager::CreateDialogue(&canvas->transform(), "", "", {BT::Ok});
            note->Characters = pictures;
            // CreateDialogue has already shown the dialog with the template's own pictures, so it
            // is shown again to draw from the new list.
            note->DialogueShow("", "", {BT::Ok});
            // The sprites are all blank, so only their addresses tell them apart.
            drawn.insert(Child(note->gameObject(), "Character")->GetComponent<Image>()->sprite.get());
            Object::DestroyImmediate(&note->gameObject());
        }
        if (count == 1)
            EXPECT_EQ(drawn, std::set<Sprite*>{pictures[0].get()});
        else
            EXPECT_EQ(drawn, (std::set<Sprite*>{pictures[0].get(), pictures[1].get()}));
    }
}

TEST_F(ShellTest, ArabicDialogTranslatesButtonsAndTheConnectionFailureOnly) {
    GameObject* canvas = MakeCanvas();
    Localization::SetCurrentLanguage("ARABIC");
    // The known phrase is looked for inside the message. The text around it, "curl:" and "(7)", is
    // dropped and the translation stands alone.
    Note* note = GameManager::CreateDialogue(&canvas->transform(), "Error",
                                             "curl: Cannot connect to destination host (7)", {BT::Yes, BT::No});
    EXPECT_EQ(Child(note->gameObject(), "MessageLbl")->GetComponent<Text>()->text,
              Localization::GetTranslation("Cannot connect to destination host"));
    EXPECT_EQ(Child(note->gameObject(), "TitleLbl")->GetComponent<Text>()->text, "Error");  // shown as given
    EXPECT_EQ(LabelOf(*Child(note->gameObject(), "Yes")), "نعم");
    // The object keeps the kind's name, so the click still finds its event.
    EXPECT_NE(Child(note->gameObject(), "No"), nullptr);

    Note* other = GameManager::CreateDialogue(&canvas->transform(), "", "Some other failure", {BT::Ok});
    EXPECT_EQ(Child(other->gameObject(), "MessageLbl")->GetComponent<Text>()->text, "Some other failure");
}

TEST_F(ShellTest, HeaderBarFollowsTheProfileOnlyWhileShown) {
    GameObject* canvas = MakeCanvas();
    GameObject* bar = GameObject::Create("GenericButtons", &canvas->transform());
    // Off until the labels are attached and the profile is filled, so the first showing finds
    // everything in place.
    bar->SetActive(false);
    auto* header = bar->AddComponent<GenericButtons>();
    Text* labels[4];
    const char* names[] = {"nameLbl", "coinsLbl", "gemsLbl", "rankLbl"};
    for (int i = 0; i < 4; ++i) labels[i] = GameObject::Create(names[i], &bar->transform())->AddComponent<Text>();
    header->nameLbl = labels[0];
    header->coinsLbl = labels[1];
    header->gemsLbl = labels[2];
    header->rankLbl = labels[3];
    PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    p.SetName("Rider");
    p.SetCoins(9'000'000'000LL);  // beyond 32 bits
    p.SetGems(12);
    p.SetLevel(3);

    // The values were set before the bar was shown, so the labels must be filled by the showing
    // itself and not by a change event.
    bar->SetActive(true);
    EXPECT_EQ(labels[0]->text, "Rider");
    EXPECT_EQ(labels[1]->text, "9000000000");
    EXPECT_EQ(labels[2]->text, "12");
    EXPECT_EQ(labels[3]->text, "3");

    // No frame runs between these setters and the checks: the labels have to follow the profile's
    // events directly.
    p.SetName("فارس");
    p.SetCoins(5);
    p.SetGems(6);
    p.SetLevel(7);
    EXPECT_EQ(labels[0]->text, "فارس");
    // This test never switches the language, so the direction has to follow from the Arabic name.
    EXPECT_TRUE(labels[0]->isRightToLeftText);
    EXPECT_EQ(labels[1]->text, "5");
    EXPECT_EQ(labels[2]->text, "6");
    EXPECT_EQ(labels[3]->text, "7");

    bar->SetActive(false);
    p.SetCoins(99);
    EXPECT_EQ(labels[1]->text, "5");
    // Hiding the bar drops its subscription, so showing it again and again does not pile up
    // handlers.
    EXPECT_FALSE(p.OnCoinsChange.HasSubscribers());
}

TEST_F(ShellTest, SoundManagerAppliesEachSoundState) {
    using SS = GameManager::SoundState;
    GameObject* go = GameObject::Create("SoundManager");
    // The manager plays through the source on its own object, as the checks on fx show, so the
    // source is added first.
    go->AddComponent<AudioSource>();
    auto* sm = go->AddComponent<SoundManager>();
    // The manager has its GameManager as soon as it is added, with no frame in between.
    GameManager* gm = sm->gameManager.Get();
    ASSERT_NE(gm, nullptr);
    AudioSource* fx = go->GetComponent<AudioSource>();

    gm->ChangeState(SS::ButtonClick);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(fx->clip, sm->buttonClick);
    gm->ChangeState(SS::None);
    EXPECT_FALSE(fx->isPlaying());

    // ChangeSound applies the value already in UserPrefs, so the test sets it first. VibrateOnOff
    // and GraphicsHighLow below flip their value themselves.
    UserPrefs::sound = false;
    gm->ChangeState(SS::ChangeSound);
    EXPECT_EQ(fx->volume, 0.0f);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("Sound", -1), 0);

    // Only the flip matters, so the test works from whichever value it finds.
    const bool vib = UserPrefs::vibration;
    gm->ChangeState(SS::VibrateOnOff);
    EXPECT_EQ(UserPrefs::vibration, !vib);
    EXPECT_EQ(PlayerPrefs::GetInt("Vibration", -1), UserPrefs::vibration ? 1 : 0);

    UserPrefs::graphics = true;
    gm->ChangeState(SS::GraphicsHighLow);
    EXPECT_FALSE(UserPrefs::graphics);
    EXPECT_EQ(PlayerPrefs::GetInt("Graphics", -1), 0);
    EXPECT_EQ(SoundManager::qualityLevel(), 0);

    UserPrefs::vibration = true;
    gm->ChangeState(SS::Vibrate);
    UserPrefs::vibration = false;
    gm->ChangeState(SS::Vibrate);
    // Two requests but one vibration: the second came with the setting off.
    EXPECT_EQ(sm->vibrations(), 1);
}

TEST_F(ShellTest, GameStateChangesKeepThePreviousState) {
    using GS = GameManager::GameState;
    GameManager* gm = GameManager::Instance();
    int raised = 0;
    Subscription s = gm->OnGameStateChange.Subscribe([&] { ++raised; });
    gm->ChangeState(GS::MainMenu);
    gm->ChangeState(GS::GamePlay);
    EXPECT_EQ(gm->GetPreviousGameState(), GS::MainMenu);
    EXPECT_EQ(gm->GetCurrentGameState(), GS::GamePlay);
    // This replaces the current state and leaves the previous one alone. ChangeState would have
    // made GamePlay the previous state.
    gm->SetCurrentGameState(GS::MultiPlayer);
    EXPECT_EQ(gm->GetPreviousGameState(), GS::MainMenu);
    // Two ChangeState calls and one SetCurrentGameState: each raises the event.
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(GameManager::Instance(), gm);  // one shared instance
}

TEST_F(ShellTest, ToTexture2DCopiesPixelsAndCollidersSwitchWithTheirChildren) {
    Texture2D src(3, 2);
    // The one red pixel sits in the far corner of a picture with unequal sides, so a copy that is
    // cut short or left blank would differ.
    src.SetPixel(2, 1, Color{1, 0, 0, 1});
    auto copy = GameManager::ToTexture2D(src);
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(copy->pixels, src.pixels);
    // The copy has its own storage, so later changes to the source do not reach it.
    EXPECT_NE(copy->pixels.data(), src.pixels.data());

    GameObject* root = GameObject::Create("Camel");
    GameObject* leg = GameObject::Create("Leg", &root->transform());
    leg->SetActive(false);
    auto* a = root->AddComponent<Collider>();
    auto* b = leg->AddComponent<Collider>();
    GameManager::EnableColliders(*root, false);
    EXPECT_FALSE(a->enabled);
    EXPECT_FALSE(b->enabled);  // inactive children too
    GameManager::EnableColliders(*root, true);
    EXPECT_TRUE(b->enabled);
}

TEST_F(ShellTest, NativeTermsAndRateUsDialogsStoreConsentAndOpenTheirPages) {
    // NativeDialogs takes ownership through the unique_ptr. This plain pointer is kept to read and
    // answer the dialogs, and must not be used once SetCurrent(nullptr) has run at the end.
    auto* local = new LocalNativeDialogs();
    NativeDialogs::SetCurrent(std::unique_ptr<NativeDialogs>(local));
    Settings::Global().SetOverride("app.product_name", "Camel Race");
    Settings::Global().SetOverride("app.privacy_url", "http://127.0.0.1/privacy");
    GameObject* ads = GameObject::Create("AdsManager");
    auto* manager = ads->AddComponent<AdsManager>();
    GameObject* popup = GameObject::Create("Terms_ConditionPopup");
    popup->SetActive(false);

    manager->CheckTermsAndConditions(popup);
    ASSERT_EQ(local->open().size(), 1u);
    EXPECT_EQ(local->open()[0].title, "Terms and Condition");
    // With a start position of 0, rfind can match only at the very beginning, so this checks the
    // opening words with the product name filled in twice.
    EXPECT_EQ(local->open()[0].message.rfind("Camel Race is Free to Play. Your use of Camel Race is subject", 0), 0u);
    // Viewing the terms opens the page but is no consent.
    EXPECT_TRUE(local->Choose("Terms and Conditions"));
    EXPECT_EQ(ShellUi::LastOpenedURL(), "http://127.0.0.1/privacy");
    EXPECT_EQ(PlayerPrefs::GetInt("TC_Consent", 0), 0);
    // Viewing the terms closed the dialog without storing consent, so the question comes up again.
    manager->CheckTermsAndConditions(popup);
    EXPECT_TRUE(local->Choose("Ok"));
    EXPECT_EQ(PlayerPrefs::GetInt("TC_Consent", 0), 1);
    manager->CheckTermsAndConditions(popup);  // consent given: nothing more is asked
    EXPECT_TRUE(local->open().empty());

    // In Arabic the in-game popup asks instead.
    PlayerPrefs::SetInt("TC_Consent", 0);
    Localization::SetCurrentLanguage("ARABIC");
    manager->CheckTermsAndConditions(popup);
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_TRUE(local->open().empty());

    // The language is still Arabic here, yet rating is asked in a native dialog with the English
    // message, unlike the terms.
    manager->ShowRateUsDialog();
    ASSERT_EQ(local->open().size(), 1u);
    EXPECT_EQ(local->open()[0].message, "If you like our game take a moment to rate it.");
    EXPECT_TRUE(local->Choose("No"));
    EXPECT_FALSE(local->Choose("No"));  // closed
    manager->ShowExitDialog();
    EXPECT_EQ(local->open()[0].title, "Exit Game");
    EXPECT_TRUE(local->Dismiss());
    NativeDialogs::SetCurrent(nullptr);
}

TEST_F(ShellTest, SplashWaitsOneSecondAtMostForThePreparedClip) {
    GameObject* go = GameObject::Create("Splash");
    auto* video = go->AddComponent<VideoPlayer>();
    video->prepareFrames = 100000;  // a clip that is never ready by itself
    video->clipLength = 0.5f;
    auto* splash = go->AddComponent<SplashScene>();
    splash->videoPlayer = video;
    std::vector<std::string> loaded;
    Subscription s = SceneManager::sceneLoaded.Subscribe([&](Scene sc, LoadSceneMode) { loaded.push_back(sc.name()); });
    Frames(2);
    EXPECT_FALSE(video->isPlaying());
    // Just past the one-second wait: the clip starts although it never reported itself ready.
    engine->RunFor(1.05f);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_TRUE(video->texture() && video->texture()->IsValid());
    EXPECT_TRUE(loaded.empty());
    // The clip lasts 0.5 s and started at about 1 s, so 0.6 s more takes it past its end.
    engine->RunFor(0.6f);  // played through: the manager scene, which goes on to the menu
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded[0], "InitializingManagers");
}

// The player skips the title clip with a key or a click: SDL events through the window's
// loop into the real splash scene, which then goes on at once instead of after the clip.
TEST_F(ShellTest, SplashSkipsAtAKeyOrAClickInTheWindow) {
    WindowOptions o;
    o.videoDriver = "offscreen";
    o.hidden = true;
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::Open(o, &error);
    ASSERT_NE(window, nullptr) << error;
    const struct {
        const char* what;
        SDL_Event event;
    } presses[] = {
        {"key",
         [] {
             // SDL_Event is a union, so it is zeroed and then only the fields of its own kind are
             // filled in.
             SDL_Event e{};
             e.type = SDL_KEYDOWN;
             e.key.keysym.sym = SDLK_SPACE;
             e.key.state = SDL_PRESSED;
             return e;
         }()},
        {"click",
         [] {
             SDL_Event e{};
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.state = SDL_PRESSED;
             e.button.x = 640;
             e.button.y = 360;
             return e;
         }()},
    };
    for (const auto& press : presses) {
        std::vector<std::string> loaded;
        Subscription s =
            SceneManager::sceneLoaded.Subscribe([&](Scene sc, LoadSceneMode) { loaded.push_back(sc.name()); });
        SceneManager::LoadScene(0);
        // Six frames are 0.1 s: enough for the clip to start, and far from its end.
        for (int i = 0; i < 6; ++i) window->RunFrame(*engine, 1.0f / 60);
        ASSERT_EQ(loaded, std::vector<std::string>{"Splash"}) << press.what;
        auto* video = FindObjectOfType<VideoPlayer>();
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(video->isPlaying()) << press.what;

        // A copy, because the table is const and SDL_PushEvent takes a pointer to a non-const
        // event.
        SDL_Event e = press.event;
        // SDL returns 1 only for an event that was queued. A filtered one gives 0 and an error a
        // negative number.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        window->RunFrame(*engine, 1.0f / 60);
        // Well before the clip's end (it plays 1.5 s).
        ASSERT_EQ(loaded.size(), 2u) << press.what;
        EXPECT_EQ(loaded[1], "InitializingManagers") << press.what;
        // Seven frames come to about 0.12 s, so the clip cannot have played through.
        EXPECT_LT(Time::unscaledTime, 1.0f);
        // The old engine is destroyed before the new one is built, so the two never exist
        // together. The new one gets its components registered again before the next round loads a
        // scene.
        engine.reset();
        engine = std::make_unique<Engine>(EngineSettings{});
        RegisterShellComponents();
    }
}

// Breaks are counted per kind and taken at their cadence; turned off, nothing is counted.
TEST_F(ShellTest, AdvertBreaksFollowTheCadenceOfTheirKind) {
    GameObject* ads = GameObject::Create("AdsManager");
    auto* manager = ads->AddComponent<AdsManager>();
    using T = AdsManager::Type;
    UserPrefs::AdShowOnSingleRace = 3;
    UserPrefs::AdShowOnTournamentRace = 1;
    // A break comes at every third single race and at every tournament race, and the kinds count
    // apart. Counting steps from 0, the tournament race at step 2 takes the first break without
    // disturbing the singles, whose third comes at step 3. Steps 4 and 6 then take none, step 5 is
    // a tournament break, and step 7, the sixth single race, takes the fourth.
    struct Step {
        T type;
        int breaksAfter;
    } steps[] = {{T::SingleRace, 0}, {T::SingleRace, 0},     {T::TournamentRace, 1}, {T::SingleRace, 2},
                 {T::SingleRace, 2}, {T::TournamentRace, 3}, {T::SingleRace, 3},     {T::SingleRace, 4}};
    int i = 0;
    for (const Step& s : steps) {
        manager->showAd(s.type);
        EXPECT_EQ(manager->breaksTaken(), s.breaksAfter) << "step " << i++;
    }
    Settings::Global().SetOverride("ads.enabled", "false");
    // With a cadence of 1 these would be six more breaks, so staying at 4 shows that the setting
    // stops them.
    for (int n = 0; n < 6; ++n) manager->showAd(T::TournamentRace);
    EXPECT_EQ(manager->breaksTaken(), 4);
    Settings::Global().ClearOverrides();
}

// Sharing an achievement puts the store link on the clipboard and says so on screen; a
// clipboard that refuses it shows no note.
TEST_F(ShellTest, SharingAnAchievementCopiesTheStoreLinkAndSaysSo) {
    Settings::Global().SetOverride("app.store_url", "http://127.0.0.1/store/camelrace");
    GameObject* overlay = GameObject::Create("ServicesOverlay");
    GameObject* toast = GameObject::Create("Toast");
    toast->transform().SetParent(&overlay->transform());
    Text* note = toast->AddComponent<Text>();
    // The toast and its text are in place before the component that drives them. Adding it already
    // hides the toast, as the check below shows without running a frame.
    overlay->AddComponent<ServicesOverlay>();
    auto* manager = GameObject::Create("AdsManager")->AddComponent<AdsManager>();
    EXPECT_FALSE(toast->activeSelf());

    std::vector<std::string> clipboard;
    bool accept = true;
    // `accept` is captured by reference, so changing it later changes the clipboard's answer.
    // Returning false means the text was refused.
    LocalShareSheet::SetClipboard([&](const std::string& text) {
        if (accept) clipboard.push_back(text);
        return accept;
    });
    manager->shareAchivementSocial("Gold Camel");
    ASSERT_EQ(clipboard, std::vector<std::string>{"http://127.0.0.1/store/camelrace"});
    EXPECT_EQ(LocalShareSheet::LastShared().title, "Achivement Unlocked");
    EXPECT_EQ(LocalShareSheet::LastShared().description,
              "I have unlocked Gold Camel achivement on this awsome game. wana try?");
    EXPECT_TRUE(toast->activeSelf());
    EXPECT_EQ(note->text, "Link copied to the clipboard");

    // Hidden by hand, so that the first note, still on screen, is not taken for one from the
    // refused share.
    toast->SetActive(false);
    accept = false;
    manager->shareAchivementSocial("Silver Camel");
    EXPECT_FALSE(toast->activeSelf());
    EXPECT_EQ(clipboard.size(), 1u);
    // The hook refers to `clipboard` and `accept`, which end with this test, so it has to be taken
    // out before they do.
    LocalShareSheet::SetClipboard(nullptr);
    Settings::Global().ClearOverrides();
}
