// The menu hub against a small scripted HTTP server on loopback: the automatic login, a
// refused profile load in both languages, and the return from another scene.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "ShellTestSupport.h"
#include "engine/platform/SocialLogin.h"

namespace {

class MenusHubTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        server.On("/store", R"({"status":true,"result":{}})");
        server.On("/auth", R"({"status":true,"result":"ok","token":"fresh-token","id":"u1"})");
        server.On("/users/id", R"({"status":false,"result":"Account not found"})");
        Settings::Global().SetOverride("server.base_url", server.base());
        UserPrefs::AuthToken = "stored-token";
        UserPrefs::UserId = "u1";
        UserPrefs::SaveAccessToken();
        PlayerPrefs::SetInt("TC_Consent", 1);
    }
    GameObject* Menu(const char* name) {
        GameObject* hub = GameObject::Find("Canvas/Menus");
        Transform* t = hub ? hub->transform().Find(name) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }
    bool Showing(const char* name) {
        GameObject* go = Menu(name);
        return go && go->activeSelf();
    }
    ScriptedServer server;
};

}  // namespace

TEST_F(MenusHubTest, RefusedFirstProfileLoadSignsOutAndSaysSoInEnglishOrArabic) {
    struct Case {
        int language;
        const char* parent;
        const char* title;
        const char* message;
    } cases[] = {
        {1, "Menus", "Error", "Unable to Connect to the Server.\nPlease Try Again Later!"},
        {0, "Canvas", "خطأ", "تعذّر الاتصال بالخادم.\nيرجى المحاولة لاحقاً!"},
    };
    for (const Case& c : cases) {
        PlayerPrefs::SetInt("language", c.language);
        UserPrefs::AuthToken = "stored-token";
        UserPrefs::UserId = "u1";
        UserPrefs::isNewInstance = true;
        const std::size_t before = server.paths().size();
        SceneManager::LoadScene(4);
        ASSERT_TRUE(RunUntil([&] { return GameObject::Find("DialogueBox(Clone)") != nullptr; })) << c.language;
        // The catalogue and the login go out in the same frame on separate connections, so
        // the catalogue may reach the server after the profile request that follows the
        // login: wait for all three, and check only the order the hub makes.
        ASSERT_TRUE(RunUntil([&] { return server.paths().size() >= before + 3; })) << c.language;
        Frames(5);
        const std::vector<std::string> all = server.paths();
        const std::vector<std::string> paths(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_EQ((std::multiset<std::string>(paths.begin(), paths.end())),
                  (std::multiset<std::string>{"/store", "/auth", "/users/id"}));
        const auto at = [&](const char* path) { return std::find(paths.begin(), paths.end(), path) - paths.begin(); };
        EXPECT_LT(at("/auth"), at("/users/id"));
        EXPECT_EQ(server.body(before + at("/auth")), R"({"id":"u1"})");
        EXPECT_TRUE(Showing("StartupScene"));
        EXPECT_FALSE(Showing("LoadingScene_2"));
        EXPECT_FALSE(Showing("MainMenu"));
        // Signed out on this device: the whole store is gone, the language with it.
        EXPECT_EQ(UserPrefs::AuthToken, "");
        EXPECT_EQ(PlayerPrefs::GetString("AuthToken", "x"), "");
        EXPECT_FALSE(PlayerPrefs::HasKey("TC_Consent"));
        EXPECT_FALSE(PlayerPrefs::HasKey("language"));
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        EXPECT_EQ(dlg->transform().parent()->gameObject().name, c.parent);
        EXPECT_EQ(dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text, c.title);
        EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text, c.message);
        Object::DestroyImmediate(dlg);
    }
}

TEST_F(MenusHubTest, ReturningFromAnotherSceneSendsOnlyTheCatalogueRequest) {
    UserPrefs::isNewInstance = false;
    SceneManager::LoadScene(4);
    Frames(2);
    EXPECT_TRUE(Showing("MainMenu"));
    EXPECT_TRUE(Showing("GenericButtons"));
    EXPECT_FALSE(Showing("StartupScene"));
    ASSERT_TRUE(RunUntil([&] { return !server.paths().empty(); }));
    for (int i = 0; i < 20; ++i) {  // time for a second request, were one sent
        Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/store"});
}

TEST_F(MenusHubTest, AStoredLoginWaitsUnderTheOverlayForALateCatalogue) {
    // The profile brings the player's own camels into the store's records, so the wait must
    // not take a store with entries for a catalogue that came.
    server.On("/users/id", R"({"status":true,"result":{"user":{"_id":"u1","name":"Rider","level":2,
                                "coinAmount":{"coins":70,"gems":3},"camels":[{"_id":4001}]}}})");
    server.Hold("/store");
    UserPrefs::isNewInstance = true;
    SceneManager::LoadScene(4);
    ASSERT_TRUE(RunUntil([&] { return UserPrefs::FindStore("CamelsOnSale") != nullptr; }));
    for (int i = 0; i < 20; ++i) {  // time for the menu to show, were it not waiting
        Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(Showing("MainMenu"));
    EXPECT_TRUE(Showing("LoadingScene_2"));
    server.Release();
    ASSERT_TRUE(RunUntil([&] { return Showing("MainMenu"); }));
    EXPECT_FALSE(Showing("LoadingScene_2"));
}

TEST_F(MenusHubTest, LoginThenProfileShowsTheMenuAndTheTutorialPanel) {
    server.On("/users/id", R"({"status":true,"result":{"user":{"_id":"u1","name":"Rider","level":2,"is_tutorial":true,
                                "coinAmount":{"coins":70,"gems":3}}}})");
    UserPrefs::isNewInstance = true;
    SceneManager::LoadScene(4);
    ASSERT_TRUE(RunUntil([&] { return Showing("MainMenu"); }));
    EXPECT_TRUE(Showing("GenericButtons"));
    EXPECT_TRUE(Showing("TutorialPanel"));
    EXPECT_FALSE(Showing("LoadingScene_2"));
    EXPECT_FALSE(UserPrefs::isNewInstance);
    EXPECT_EQ(UserPrefs::AuthToken, "fresh-token");

    // Pausing or resuming ends the tutorial, each time with a report to the server.
    engine->SetApplicationPaused(true);
    engine->SetApplicationPaused(false);
    ASSERT_TRUE(RunUntil([&] {
        auto p = server.paths();
        return std::count(p.begin(), p.end(), "/update/tutorial") == 2;
    }));
    EXPECT_FALSE(UserPrefs::PlayerProfile->isTutorial);
    EXPECT_EQ(PlayerPrefs::GetInt("IsTutorial", 0), 100);
    const auto p = server.paths();
    const auto at = std::find(p.begin(), p.end(), "/update/tutorial") - p.begin();
    EXPECT_EQ(server.body(static_cast<std::size_t>(at)), R"({"id":"u1","istutorial":false})");
}

namespace {

// A social service whose login page covers the game until the test lets it answer.
class CoveringSocialLogin : public LocalSocialLogin {
public:
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(const SocialLoginResult&)> done) override {
        NotifyGameShown(false);
        pending_ = std::move(done);
    }
    void Answer() {
        NotifyGameShown(true);
        if (auto done = std::exchange(pending_, nullptr)) done(SocialLoginResult{});
    }

private:
    std::function<void(const SocialLoginResult&)> pending_;
};

TEST_F(ShellTest, TheGameClockStopsWhileTheSocialLoginCoversTheGame) {
    auto service = std::make_unique<CoveringSocialLogin>();
    CoveringSocialLogin* social = service.get();
    SocialLogin::SetCurrent(std::move(service));
    GameObject* ads = GameObject::Create("AdsManager");
    ads->AddComponent<AdsManager>();
    Frames();

    social->LogInWithReadPermissions({"public_profile"}, nullptr);
    EXPECT_EQ(Time::timeScale, 0.0f);
    const double before = Time::timeAsDouble;
    Frames(10);
    EXPECT_EQ(Time::timeAsDouble, before) << "game time ran on behind the login page";
    social->Answer();
    EXPECT_EQ(Time::timeScale, 1.0f);

    // Once the manager is gone the service tells nobody.
    Object::Destroy(ads);
    Frames();
    social->LogInWithReadPermissions({"public_profile"}, nullptr);
    EXPECT_EQ(Time::timeScale, 1.0f);
    SocialLogin::SetCurrent(nullptr);
}

}  // namespace
