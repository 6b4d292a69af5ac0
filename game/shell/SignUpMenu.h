#pragma once
// The sign-up screen ("SignUpScene"): user name, name, e-mail, password and an optional
// photo.

#include <string>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class InputField;

class SignUpMenu : public MenuScreen, public SignUpReply, public ProfileReply {
public:
    static constexpr int MaxPhotoSide = 256;

    Ref<InputField> usernameInput;
    Ref<InputField> nameInput;
    Ref<InputField> emailInput;
    Ref<InputField> passwordInput;
    Ref<Button> OkBtn;
    Ref<Button> BackBtn;
    Ref<Button> ProfilePicBtn;  // shows the chosen photo (its RawImage)
    Ref<GameObject> loadingScreen;
    bool isUpdated = false;

    // The first empty field's message, in the order user name, name, e-mail, password;
    // null when all are filled.
    static const char* MissingFieldMessage(const std::string& username, const std::string& name,
                                           const std::string& email, const std::string& password);

    void Awake() override;
    void OnEnable() override;
    void SignUpResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    static void Reflect(TypeBuilder<SignUpMenu>& t);

private:
    void OnOk();
    void OnPickPhoto();
};
