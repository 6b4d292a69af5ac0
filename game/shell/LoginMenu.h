#pragma once
// The login screen ("LoginScene"): user name or e-mail and password.
//
// The shortcut that skips the server is off unless the setting "login.shortcut_text" is
// set: typing exactly that text as the user name then goes straight to the main menu.
// It is a developer's door, so it is never built in.

#include <string>
#include <string_view>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class InputField;

class LoginMenu : public MenuScreen, public SignInReply, public ProfileReply {
public:
    static constexpr const char* ShortcutSetting = "login.shortcut_text";

    Ref<InputField> userNameEmailInput;
    Ref<InputField> passwordInput;
    Ref<Button> forgotPasswordBtn;
    Ref<Button> loginBtn;
    Ref<Button> BackBtn;
    Ref<GameObject> loadingScreen;

    // The e-mail test: the address pattern with Unicode word characters.
    static bool IsValidEmail(std::string_view text);

    void Awake() override;
    void OnEnable() override;
    void SignInResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    static void Reflect(TypeBuilder<LoginMenu>& t);

private:
    void OnLogin();
    Ref<GameObject> genericButtons_, mainMenu_, logoCreation_, tutorialPanel_, forgotPassword_;
};
