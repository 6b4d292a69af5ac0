#include "game/shell/StartupMenu.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/SocialLogin.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/server/NetworkConstants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

using PT = ParseManager::ParserType;

void StartupMenu::Reflect(TypeBuilder<StartupMenu>& t) {
    t.Field("loginBtn", &StartupMenu::loginBtn)
        .Field("SocialBtn", &StartupMenu::SocialBtn)
        .Field("GuestBtn", &StartupMenu::GuestBtn)
        .Field("SignUpBtn", &StartupMenu::SignUpBtn)
        .Field("loadingScreen", &StartupMenu::loadingScreen);
}

void StartupMenu::Awake() {
    // Wired as soon as the screen exists, so a press in its first frame is not lost.
    loadingScreen = ShellUi::Sibling(*this, "LoadingScene_2");
    if (loginBtn)
        wiring_.push_back(loginBtn->onClick.Subscribe([this] {
            GameManager::PlayClick();
            ShellUi::ShowSibling(*this, "LoginScene");
            gameObject().SetActive(false);
        }));
    if (SignUpBtn)
        wiring_.push_back(SignUpBtn->onClick.Subscribe([this] {
            GameManager::PlayClick();
            ShellUi::ShowSibling(*this, "SignUpScene");
            gameObject().SetActive(false);
        }));
    if (GuestBtn) wiring_.push_back(GuestBtn->onClick.Subscribe([this] { OnGuest(); }));
    if (SocialBtn) wiring_.push_back(SocialBtn->onClick.Subscribe([this] { OnSocial(); }));
}

void StartupMenu::Start() {
    SocialLogin& social = SocialLogin::Current();
    if (social.IsInitialized()) {
        social.ActivateApp();
    } else {
        social.Init([] {
            if (SocialLogin::Current().IsInitialized()) SocialLogin::Current().ActivateApp();
        });
    }
}

void StartupMenu::OnGuest() {
    GameManager::PlayClick();
    // An empty id becomes "n/a" and the date in the request body.
    ShellUi::Post(*this, ServerRequests::SignUpGuest(DeviceId::Get()), NetworkConstants::SignUp, PT::SignUp, false);
    ShellUi::ShowLoading(loadingScreen.Get(), Constants::CreatingAccount);
}

void StartupMenu::OnSocial() {
    GameManager::PlayClick();
    Ref<StartupMenu> self(this);
    SocialLogin::Current().LogInWithReadPermissions(
        {"public_profile", "email", "user_friends"}, [self](const SocialLoginResult& r) {
            StartupMenu* s = self.Get();
            if (!s || !s->isActiveAndEnabled()) return;
            std::string token;
            if (r.loggedIn) {
                auto doc = nlohmann::json::parse(r.rawResult, nullptr, false);
                if (doc.is_object() && doc.contains("access_token")) {
                    const auto& v = doc["access_token"];
                    token = v.is_string() ? v.get<std::string>() : v.dump();
                }
            }
            if (token.empty()) {
                ShellUi::HideLoading(s->loadingScreen.Get());
                return;
            }
            ShellUi::Post(*s, ServerRequests::SignUpSocial(token), NetworkConstants::SignUp, PT::SignUp, false);
            ShellUi::ShowLoading(s->loadingScreen.Get(), Constants::CreatingAccount);
        });
}

void StartupMenu::RequestProfile(Behaviour& screen) {
    ShellUi::Post(screen, ServerRequests::UserProfile(true), NetworkConstants::UserProfile, PT::UserProfile, true);
}

void StartupMenu::SignUpResponse(const std::string& result) {
    if (result == "true")
        RequestProfile(*this);
    else
        ShellUi::HideLoading(loadingScreen.Get());
}

void StartupMenu::EnterNewAccount(Behaviour& screen) {
    ParseManager::SetDefaultCamelData();
    ShellUi::ShowSibling(screen, "GenericButtons");
    ShellUi::ShowSibling(screen, "MainMenu");
    ShellUi::ShowSibling(screen, "LogoCreation");
    screen.gameObject().SetActive(false);
}

void StartupMenu::UserProfileResponse(const std::string& result) {
    ShellUi::HideLoading(loadingScreen.Get());
    if (result == "true") EnterNewAccount(*this);
}
