// The shop's and the training's screens in a window, as a person plays them: SDL mouse and
// finger events go through the window's event loop into the real menu scene, against an
// embedded game server on loopback. A strength run tapped to its end and paid for; a tap on
// a camel's row of the farm's market shows that camel in the strip below in the same frame.

#include <SDL.h>

#include <chrono>
#include <functional>

#include "OffscreenGameTest.h"
#include "SdlEvents.h"
#include "engine/render/SdlWindow.h"

namespace {

class ShopWindowTest : public OffscreenGameTest {
protected:
    void OpenWindow() {
        WindowOptions o;
        o.videoDriver = "offscreen";
        o.hidden = true;
        std::string error;
        window = SdlWindow::Open(o, &error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        window.reset();
        OffscreenGameTest::TearDown();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) window->RunFrame(*engine, 1.0f / 60);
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
    // The window point of the middle of the active object at `path`.
    Vector2 At(const std::string& path) {
        GameObject* go = ScriptDriver::Resolve(path);
        const auto* rt = go ? dynamic_cast<const RectTransform*>(&go->transform()) : nullptr;
        EXPECT_NE(rt, nullptr) << path;
        if (!rt) return {};
        const Vector2 c = rt->GetCanvasRect().center();
        const Vector2 size = window->windowSize();
        return {c.x * size.x / 1280, (720 - c.y) * size.y / 720};
    }
    void Click(const std::string& path) {
        SdlEvents::Click(At(path));
        Frame();
    }
    void Tap(const std::string& path) {
        SdlEvents::Tap(At(path), window->windowSize());
        Frame();
    }
    static bool Active(const std::string& path) {
        GameObject* go = ScriptDriver::Resolve(path);
        return go && go->activeInHierarchy();
    }
    static std::string TextAt(const std::string& path) {
        GameObject* go = ScriptDriver::Resolve(path);
        const Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    std::unique_ptr<SdlWindow> window;
};

TEST_F(ShopWindowTest, AStrengthRunTappedInTheWindowEndsPaidFor) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    OpenWindow();
    if (HasFatalFailure()) return;
    if (Active("//TutorialPanel")) Click("//TutorialPanel/CloseBtn");
    Frame(2);
    Click("//MainMenu/Buttons/trainingBtn");
    ASSERT_TRUE(FrameUntil([] { return Active("//Training"); }));
    Frame(2);
    Click("//Training/Kinds/StrengthTrainingBtn");
    ASSERT_TRUE(FrameUntil([] { return Active("//StrengthBtn"); }));
    // Forty taps, mouse and finger in turn, fill the gauge; the run is then reported.
    for (int i = 0; i < 40 && Active("//StrengthBtn"); ++i) {
        if (i % 2)
            Tap("//StrengthBtn");
        else
            Click("//StrengthBtn");
        Frame(2);
    }
    ASSERT_TRUE(FrameUntil([] { return Active("//DialogueBox(Clone)"); }));
    EXPECT_EQ(TextAt("//DialogueBox(Clone)//TitleLbl"), "Training Completed");
    EXPECT_EQ(TextAt("//DialogueBox(Clone)//MessageLbl"), "Your camel's strength has improved!");
    Click("//DialogueBox(Clone)//Ok");
    Frame(2);
    EXPECT_FALSE(Active("//StrengthBtn"));
    EXPECT_TRUE(Active("//Training/Kinds"));
    // 700 coins for a seven-year-old, once the profile is read again.
    EXPECT_TRUE(FrameUntil([&] { return TextAt("//GenericButtons/coinsLbl") == "4300"; }))
        << TextAt("//GenericButtons/coinsLbl");
}

TEST_F(ShopWindowTest, ATapOnACamelsRowShowsItInTheMarketStripAtOnce) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    // A second camel bought in the store.
    Run("click //MainMenu/Buttons/storeBtn\nuntil //Store active within 5\n"
        "frames 2\nclick //Store//Camels/1\nframes 1\nclick //Store/BuyBtn\n"
        "until //DialogueBox(Clone) active within 30\nclick //DialogueBox(Clone)//Ok\nframes 2\n"
        "click //Store/BackBtn\nuntil //MainMenu active within 5\n");
    if (HasFatalFailure()) return;
    OpenWindow();
    if (HasFatalFailure()) return;
    Click("//MainMenu/Buttons/myFarmBtn");
    ASSERT_TRUE(FrameUntil([] { return Active("//MyFarm"); }));
    Frame(2);
    Click("//MyFarm/MainButtons/Bar/CamelBtn");
    ASSERT_TRUE(FrameUntil([] { return Active("//MyFarm/Camels"); }));
    Frame(2);
    ASSERT_EQ(TextAt("//MyFarm/Camels/Market/NameLbl"), "Sahara");
    GameObject* najma = ScriptDriver::Resolve("//MyFarm/Camels//4001_2");
    ASSERT_NE(najma, nullptr);
    // The row's tap is read at the start of a frame: the strip shows the camel that frame.
    SdlEvents::Click(At("//MyFarm/Camels//4001_2"));
    Frame();
    EXPECT_TRUE(Active("//MyFarm/Camels//4001_2/InUse"));
    EXPECT_EQ(TextAt("//MyFarm/Camels/Market/NameLbl"), "Najma");
    EXPECT_EQ(TextAt("//MyFarm/Camels/Market/SelectBtn/Lbl"), "Selected");
    EXPECT_FALSE(ScriptDriver::Resolve("//MyFarm/Camels/Market/SellBtn")->GetComponent<Button>()->interactable);
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 4001);
}

}  // namespace
