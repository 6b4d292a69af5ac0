#pragma once
// Password recovery ("ForgotPasswordScene"): the e-mail step sends a one-time code, the
// code step sets a new password with it. The support page is the setting
// "app.support_url".

#include <string>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class InputField;

class ForgotPasswordMenu : public MenuScreen, public SendOtpReply, public StatusReply {
public:
    Ref<GameObject> emailObj;
    Ref<GameObject> otpObj;
    Ref<InputField> emailMain;
    Ref<Button> OkMain;
    Ref<Button> BackMain;
    Ref<Button> contactUs;
    Ref<InputField> inputFieldOTP;
    Ref<InputField> inputFieldPassoword;
    Ref<Button> OkOtp;
    Ref<Button> BackOtp;
    Ref<GameObject> loadingScreen;

    void OnEnable() override;
    void Awake() override;
    void SendOtpResponse(bool status) override;
    void APIResponse(bool status) override;
    static void Reflect(TypeBuilder<ForgotPasswordMenu>& t);

private:
    void ShowEmailStep();
    void OnOkMain();
    void OnOkOtp();
    void ShowFailure();
    std::string email_;  // the address of the e-mail step, for the code step
    Ref<GameObject> login_;
};
