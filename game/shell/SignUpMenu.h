#pragma once
// The sign-up screen ("SignUpScene"): user name, name, e-mail, password and an optional
// photo.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/server/ServerReplies.h"

class Button;
class InputField;

class SignUpMenu : public Behaviour, public SignUpMenuReply {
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
    void Start() override;
    void SignUpResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    static void Reflect(TypeBuilder<SignUpMenu>& t);

private:
    void WireButtons();
    void OnOk();
    void OnPickPhoto();
    std::vector<Subscription> wiring_;
};
