/*
 * Runs password recovery as two panels of one screen, of which one is shown at a time. OnOkMain
 * requests a code for an address, and SendOtpResponse moves on to the code panel when that
 * succeeds. OnOkOtp then sends the code with the new password, and APIResponse returns to the
 * login screen. Each request raises the loading screen, and its reply takes it down again.
 */
#include "game/shell/ForgotPasswordMenu.h"

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

void ForgotPasswordMenu::Reflect(TypeBuilder<ForgotPasswordMenu>& t) {
    t.Field("emailObj", &ForgotPasswordMenu::emailObj, Required)
        .Field("otpObj", &ForgotPasswordMenu::otpObj, Required)
        .Field("emailMain", &ForgotPasswordMenu::emailMain, Required)
        .Field("OkMain", &ForgotPasswordMenu::OkMain, Required)
        .Field("BackMain", &ForgotPasswordMenu::BackMain, Required)
        .Field("contactUs", &ForgotPasswordMenu::contactUs, Required)
        .Field("inputFieldOTP", &ForgotPasswordMenu::inputFieldOTP, Required)
        .Field("inputFieldPassoword", &ForgotPasswordMenu::inputFieldPassoword, Required)
        .Field("OkOtp", &ForgotPasswordMenu::OkOtp, Required)
        .Field("BackOtp", &ForgotPasswordMenu::BackOtp, Required)
        .Field("loadingScreen", &ForgotPasswordMenu::loadingScreen, Required);
}

void ForgotPasswordMenu::ShowEmailStep() {
    if (emailObj) emailObj->SetActive(true);
    if (otpObj) otpObj->SetActive(false);
}

// Each opening starts clean at the e-mail step, so no code or password from an earlier visit is
// left in the fields.
void ForgotPasswordMenu::OnEnable() {
    for (InputField* f : {emailMain.Get(), inputFieldOTP.Get(), inputFieldPassoword.Get()})
        if (f) f->SetText("");
    ShowEmailStep();
}

void ForgotPasswordMenu::Awake() {
    // Looked up by name among the siblings, which replaces the reference set through Reflect.
    loadingScreen = FindSibling("LoadingScene_2");
    login_ = FindSibling("LoginScene");
    Bind(BackMain, [this] { SwitchTo(login_); });
    Bind(BackOtp, [this] { ShowEmailStep(); });
    Bind(OkMain, [this] { OnOkMain(); });
    Bind(OkOtp, [this] { OnOkOtp(); });
    Bind(
        contactUs, [] { ShellUi::OpenURL(ShellUi::PageUrl("app.support_url", "support.html")); }, Click::Silent);
}

void ForgotPasswordMenu::OnOkMain() {
    const std::string email = emailMain ? emailMain->text() : std::string();
    if (email.empty()) return;
    // Kept because the code step must name the address the code was requested for, whatever the
    // field holds by then.
    email_ = email;
    Send(ServerRequests::Forget(email));
    ShowLoading(loadingScreen, Constants::LoadingData);
}

void ForgotPasswordMenu::OnOkOtp() {
    const std::string code = inputFieldOTP ? inputFieldOTP->text() : std::string();
    const std::string password = inputFieldPassoword ? inputFieldPassoword->text() : std::string();
    // A password of nothing but blanks is refused here, while the code only has to be non-empty.
    if (code.empty() || ShellUi::IsBlank(password)) return;
    Send(ServerRequests::ForgetPassword(password, email_, code));
    ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
    // The request already has its copy of the code. Clearing the field means another attempt needs
    // the code typed again, while the password stays.
    if (inputFieldOTP) inputFieldOTP->SetText("");
}

void ForgotPasswordMenu::ShowFailure() { ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"}); }

void ForgotPasswordMenu::SendOtpResponse(bool status) {
    // Taken down before the status is checked, so a failure doesn't leave the player behind the
    // loading screen. The e-mail panel then stays open for another try.
    HideLoading(loadingScreen);
    if (!status) {
        ShowFailure();
        return;
    }
    if (emailObj) emailObj->SetActive(false);
    if (inputFieldOTP) inputFieldOTP->SetText("");
    if (otpObj) otpObj->SetActive(true);
}

void ForgotPasswordMenu::APIResponse(bool status) {
    HideLoading(loadingScreen);
    if (!status) {
        ShowFailure();
        return;
    }
    ShowDialog(Words::InfoTitle, {Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"});
    SwitchTo(login_);
}
