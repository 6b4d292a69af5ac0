#pragma once
// The start-up screen ("StartupScene"): log in, sign up, play as guest, social login.

#include <string>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;

class StartupMenu : public MenuScreen, public SignUpReply, public ProfileReply {
public:
    Ref<Button> loginBtn;
    Ref<Button> SocialBtn;
    Ref<Button> GuestBtn;
    Ref<Button> SignUpBtn;
    Ref<GameObject> loadingScreen;

    void Awake() override;
    void Start() override;
    void SignUpResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    static void Reflect(TypeBuilder<StartupMenu>& t);

    // After a new account's profile has loaded: picks the default camel and gear, shows the
    // header bar, the main menu and the logo creation, and hides `screen`.
    static void EnterNewAccount(MenuScreen& screen);

private:
    void OnGuest();
    void OnSocial();
};
