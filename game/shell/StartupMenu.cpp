/*
 * Wires the start-up buttons and carries a guest or social press through to a new account. Either
 * press sends a sign-up request with the loading overlay up. A "true" reply to that asks for the
 * player's profile, and a "true" reply to the profile opens the main screens. The overlay stays up
 * across both requests, and the reply that ends the chain takes it down.
 */
#include "game/shell/StartupMenu.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/SocialLogin.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"

void StartupMenu::Reflect(TypeBuilder<StartupMenu>& t) {
    t.Field("loginBtn", &StartupMenu::loginBtn, Required)
        .Field("SocialBtn", &StartupMenu::SocialBtn, Required)
        .Field("GuestBtn", &StartupMenu::GuestBtn, Required)
        .Field("SignUpBtn", &StartupMenu::SignUpBtn, Required)
        .Field("loadingScreen", &StartupMenu::loadingScreen, Required);
}

void StartupMenu::Awake() {
    // Wired as soon as the screen exists, so a press in its first frame is not lost.
    loadingScreen = FindSibling("LoadingScene_2");
    // The sibling screen is looked up once here and kept by value in the handler, so a press needs
    // no new search.
    Bind(loginBtn, [this, login = FindSibling("LoginScene")] { SwitchTo(login); });
    Bind(SignUpBtn, [this, signUp = FindSibling("SignUpScene")] { SwitchTo(signUp); });
    Bind(GuestBtn, [this] { OnGuest(); });
    Bind(SocialBtn, [this] { OnSocial(); });
}

void StartupMenu::Start() {
    SocialLogin& social = SocialLogin::Current();
    if (social.IsInitialized()) {
        social.ActivateApp();
    } else {
        // The callback captures nothing of this screen, so it may run after the screen is gone. It
        // asks again whether the login is initialized before activating.
        social.Init([] {
            if (SocialLogin::Current().IsInitialized()) SocialLogin::Current().ActivateApp();
        });
    }
}

void StartupMenu::OnGuest() {
    // An empty id becomes "n/a" and the date in the request body.
    Send(ServerRequests::SignUpGuest(DeviceId::Get()));
    ShowLoading(loadingScreen, Constants::CreatingAccount);
}

void StartupMenu::OnSocial() {
    Ref<StartupMenu> self(this);
    SocialLogin::Current().LogInWithReadPermissions(
        {"public_profile", "email", "user_friends"}, [self](const SocialLoginResult& r) {
            // The result can arrive when this screen has been destroyed or hidden, so the handle
            // is resolved at that moment and a late result is dropped.
            StartupMenu* s = self.Get();
            if (!s || !s->isActiveAndEnabled()) return;
            std::string token;
            if (r.loggedIn) {
                // With exceptions turned off, malformed text yields a discarded value that is no
                // object, so the token stays empty and the overlay is hidden below.
                auto doc = nlohmann::json::parse(r.rawResult, nullptr, false);
                if (doc.is_object() && doc.contains("access_token")) {
                    const auto& v = doc["access_token"];
                    // A token that is a JSON number, such as 123, is sent as the text "123".
                    token = v.is_string() ? v.get<std::string>() : v.dump();
                }
            }
            if (token.empty()) {
                HideLoading(s->loadingScreen);
                return;
            }
            s->Send(ServerRequests::SignUpSocial(token));
            ShowLoading(s->loadingScreen, Constants::CreatingAccount);
        });
}

void StartupMenu::SignUpResponse(const std::string& result) {
    if (result == "true")
        Send(ServerRequests::UserProfile(true));
    else
        HideLoading(loadingScreen);
}

void StartupMenu::EnterNewAccount(MenuScreen& screen) {
    ParseManager::SetDefaultCamelData();
    for (const char* name : {"GenericButtons", "MainMenu", "LogoCreation"}) MenuScreen::Show(screen.FindSibling(name));
    screen.gameObject().SetActive(false);
}

void StartupMenu::UserProfileResponse(const std::string& result) {
    HideLoading(loadingScreen);
    if (result == "true") EnterNewAccount(*this);
}
