// The screen kit end to end: a new list screen built from it in a few dozen lines (its
// file, a group laying out twenty buttons, one request and its answer), what the kit says
// about a screen file that misses an object, and the game's services installed in one place.

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"

namespace {

// ---- the new screen: all it takes --------------------------------------------------------

// A ranking list: twenty rows from the button widget, laid out by the list's group; a row
// asks the server for the leaderboard, whose answer comes back to this object by its name
// ("Leaderboard").
class RankListScreen : public MenuScreen, public ObjectReply {
public:
    Ref<GameObject> list;
    Ref<Text> status;
    Ref<GameObject> loadingScreen;
    int picked = -1;

    void Awake() override {
        loadingScreen = FindSibling("LoadingScene_2");
        back_ = FindSibling("MainMenu");
        GameObject* widget = Resources::Load<GameObject>("Widgets/Button");
        for (int i = 0; i < 20; ++i) {
            GameObject* row = Object::Instantiate(widget, &list->transform());
            row->name = "Row" + std::to_string(i + 1);
            row->transform().Find("Lbl")->gameObject().GetComponent<Text>()->text = std::to_string(i + 1);
            Bind(row->GetComponent<Button>(), [this, i] { Pick(i); });
        }
    }
    void APIResponse(const nlohmann::json* answer) override {
        HideLoading(loadingScreen);
        if (!answer) {
            ShowDialog(Words::ErrorTitle, {"Unable To Ugrade\nTry Again Later!", "Try_Again_Later"});
            return;
        }
        status->text = answer->value("global", nlohmann::json::array()).dump();
    }
    static void Reflect(TypeBuilder<RankListScreen>& t) {
        t.Field("list", &RankListScreen::list).Field("status", &RankListScreen::status);
    }

private:
    void Pick(int i) {
        picked = i;
        Send(ServerRequests::Leaderboard());
        ShowLoading(loadingScreen, Localized("Loading Data...\nPlease Wait", "Loading_Data_Wait"));
    }
    Ref<GameObject> back_;
};

// Its screen file.
constexpr const char* kRankListFile = R"({
  "name": "Leaderboard",
  "transform": {"$type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [{"$type": "RankListScreen", "list": "List", "status": "Status"}],
  "children": [
    {
      "name": "List",
      "transform": {"$type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [360, 680]},
      "components": [
        {"$type": "VerticalLayoutGroup", "padding": [10, 10, 10, 10], "spacing": 4,
         "childControlWidth": true, "childControlHeight": true}
      ]
    },
    {"name": "Status", "prefab": "Widgets/Label", "transform": {"anchoredPosition": [400, 0]}}
  ]
})";

class ScreenKitTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ComponentRegistry::Register<RankListScreen, Behaviour>("RankListScreen");
        Resources::RegisterPrefabText("Test/RankList", kRankListFile);
        hub = MakeHub(server.base());
    }
    // The screen comes alive with its object named as the routing table knows it, as a
    // screen the menu scene instances does.
    RankListScreen* Open() {
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Test/RankList"), &hub->transform());
        go->name = "Leaderboard";
        hub->SetActive(true);
        Frames(2);  // the group lays the rows out after the frame
        return go->GetComponent<RankListScreen>();
    }
    // A press and release at the middle of what the player sees of `go`.
    void Tap(GameObject& go) {
        const Vector2 at = go.GetComponent<RectTransform>()->GetCanvasRect().center();
        EventSystem::current()->PointerDown(at);
        EventSystem::current()->PointerUp(at);
        Frames();
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
};

TEST_F(ScreenKitTest, ATappedRowOfANewListScreenSendsItsRequestAndTheAnswerComesBack) {
    server.On("/leaderboard", R"({"global":[{"name":"Sahm","rank":1}]})");
    RankListScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    Transform& list = screen->list->transform();
    ASSERT_EQ(list.childCount(), 20);
    // The group stacked the rows from the top, one under the other, none overlapping.
    for (int i = 1; i < 20; ++i) {
        const Rect above = list.GetChild(i - 1)->gameObject().GetComponent<RectTransform>()->GetCanvasRect();
        const Rect row = list.GetChild(i)->gameObject().GetComponent<RectTransform>()->GetCanvasRect();
        EXPECT_NEAR(row.width, above.width, 1e-3f);
        EXPECT_GT(row.height, 20.0f);
        EXPECT_NEAR(std::abs(row.center().y - above.center().y), row.height + 4.0f, 1e-2f) << "row " << i + 1;
    }

    LogCapture log;
    Tap(list.GetChild(12)->gameObject());
    EXPECT_EQ(screen->picked, 12);  // the row the player touched, found by hit testing the laid-out rows
    EXPECT_EQ(GameManager::Instance()->GetCurrentSoundState(), GameManager::SoundState::ButtonClick);
    EXPECT_TRUE(hub->transform().Find("LoadingScene_2")->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([&] { return screen->status->text != ""; }));
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/leaderboard"});
    EXPECT_EQ(server.body(0), R"({"id":""})");
    EXPECT_EQ(screen->status->text, R"([{"name":"Sahm","rank":1}])");
    EXPECT_FALSE(hub->transform().Find("LoadingScene_2")->gameObject().activeSelf());
    EXPECT_EQ(log.text().find("has no component implementing"), std::string::npos);
}

TEST_F(ScreenKitTest, AnObjectTheScreenLooksForAndDoesNotFindIsNamedByItsPath) {
    Object::DestroyImmediate(&hub->transform().Find("MainMenu")->gameObject());
    LogCapture log;
    Open();
    EXPECT_NE(log.text().find(R"(Screen "Canvas/Menus/Leaderboard" has no sibling "MainMenu" (looked for )"
                              R"(Canvas/Menus/MainMenu))"),
              std::string::npos)
        << log.text();
}

TEST_F(ScreenKitTest, TheDialogSpeaksTheCurrentLanguage) {
    server.On("/leaderboard", "not an object");
    for (const auto& [language, title] : {std::pair{"ENGLISH", "Error"}, std::pair{"ARABIC", "خطأ"}}) {
        Localization::SetCurrentLanguage(language);
        RankListScreen* screen = Open();
        Tap(screen->list->transform().GetChild(0)->gameObject());
        ASSERT_TRUE(RunUntil([] { return GameObject::Find("DialogueBox(Clone)") != nullptr; })) << language;
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        EXPECT_EQ(dlg->transform().parent(), &hub->transform());  // under the screen's parent
        EXPECT_EQ(dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text, title);
        EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text,
                  Localization::IsArabic() ? Localization::GetTranslation("Try_Again_Later")
                                           : "Unable To Ugrade\nTry Again Later!");
        Object::DestroyImmediate(dlg);
        Object::DestroyImmediate(&screen->gameObject());
    }
}

// ---- the game's services ------------------------------------------------------------------

TEST_F(ScreenKitTest, TheGameDoesNotStartWithAServiceMissingAndSaysWhich) {
    EXPECT_EQ(MissingGameServices(), std::vector<std::string>{});
    EXPECT_TRUE(CheckGameServices());
    for (const GameService& s : GameServices()) {
        if (!s.remove) continue;
        SCOPED_TRACE(s.name);
        s.remove();
        EXPECT_EQ(MissingGameServices(), std::vector<std::string>{s.name});
        LogCapture log;
        EXPECT_FALSE(CheckGameServices());
        EXPECT_NE(log.text().find(s.name), std::string::npos);
        InstallGameServices();
        EXPECT_TRUE(MissingGameServices().empty());
    }
}

}  // namespace
