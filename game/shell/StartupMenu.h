#pragma once
// The start-up screen ("StartupScene"): log in, sign up, play as guest, social login.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/server/ServerReplies.h"

class Button;

class StartupMenu : public Behaviour, public StartupMenuReply {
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

    // The profile request after a sign-up or sign-in (with "reg_token" when there is one).
    static void RequestProfile(Behaviour& screen);
    // After a new account's profile has loaded: picks the default camel and gear, shows the
    // header bar, the main menu and the logo creation, and hides `screen`.
    static void EnterNewAccount(Behaviour& screen);

private:
    void OnGuest();
    void OnSocial();
    std::vector<Subscription> wiring_;
};
