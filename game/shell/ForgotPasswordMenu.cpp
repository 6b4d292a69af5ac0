#include "game/shell/ForgotPasswordMenu.h"

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/server/NetworkConstants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

using PT = ParseManager::ParserType;

void ForgotPasswordMenu::Reflect(TypeBuilder<ForgotPasswordMenu>& t) {
    t.Field("emailObj", &ForgotPasswordMenu::emailObj)
        .Field("otpObj", &ForgotPasswordMenu::otpObj)
        .Field("emailMain", &ForgotPasswordMenu::emailMain)
        .Field("OkMain", &ForgotPasswordMenu::OkMain)
        .Field("BackMain", &ForgotPasswordMenu::BackMain)
        .Field("contactUs", &ForgotPasswordMenu::contactUs)
        .Field("inputFieldOTP", &ForgotPasswordMenu::inputFieldOTP)
        .Field("inputFieldPassoword", &ForgotPasswordMenu::inputFieldPassoword)
        .Field("OkOtp", &ForgotPasswordMenu::OkOtp)
        .Field("BackOtp", &ForgotPasswordMenu::BackOtp)
        .Field("loadingScreen", &ForgotPasswordMenu::loadingScreen);
}

void ForgotPasswordMenu::ShowEmailStep() {
    if (emailObj) emailObj->SetActive(true);
    if (otpObj) otpObj->SetActive(false);
}

void ForgotPasswordMenu::OnEnable() {
    for (InputField* f : {emailMain.Get(), inputFieldOTP.Get(), inputFieldPassoword.Get()})
        if (f) f->SetText("");
    ShowEmailStep();
}

void ForgotPasswordMenu::Awake() {
    loadingScreen = ShellUi::Sibling(*this, "LoadingScene_2");
    if (BackMain)
        wiring_.push_back(BackMain->onClick.Subscribe([this] {
            GameManager::PlayClick();
            ShellUi::ShowSibling(*this, "LoginScene");
            gameObject().SetActive(false);
        }));
    if (BackOtp)
        wiring_.push_back(BackOtp->onClick.Subscribe([this] {
            GameManager::PlayClick();
            ShowEmailStep();
        }));
    if (OkMain) wiring_.push_back(OkMain->onClick.Subscribe([this] { OnOkMain(); }));
    if (OkOtp) wiring_.push_back(OkOtp->onClick.Subscribe([this] { OnOkOtp(); }));
    if (contactUs)
        wiring_.push_back(contactUs->onClick.Subscribe(
            [] { ShellUi::OpenURL(Settings::Global().GetString("app.support_url", "")); }));
}

void ForgotPasswordMenu::OnOkMain() {
    GameManager::PlayClick();
    const std::string email = emailMain ? emailMain->text() : std::string();
    if (email.empty()) return;
    email_ = email;
    ShellUi::Post(*this, ServerRequests::Forget(email), NetworkConstants::senOtpForget, PT::SendOTP, false);
    ShellUi::ShowLoading(loadingScreen.Get(), Constants::LoadingData);
}

void ForgotPasswordMenu::OnOkOtp() {
    GameManager::PlayClick();
    const std::string code = inputFieldOTP ? inputFieldOTP->text() : std::string();
    const std::string password = inputFieldPassoword ? inputFieldPassoword->text() : std::string();
    if (code.empty() || ShellUi::IsBlank(password)) return;
    ShellUi::Post(*this, ServerRequests::ForgetPassword(password, email_, code), NetworkConstants::ForgetPassword,
                  PT::ForgetPassword, false);
    ShellUi::ShowLoading(loadingScreen.Get(), ShellUi::Message(Constants::UpgradeData, "Upgraded_Data_Wait"));
    if (inputFieldOTP) inputFieldOTP->SetText("");
}

void ForgotPasswordMenu::ShowFailure() {
    ShellUi::ShowOk(transform().parent() ? transform().parent() : &transform(),
                    ShellUi::Message(Constants::Error, "Error"),
                    ShellUi::Message(Constants::UpgradeFailed, "Try_Again_Later"));
}

void ForgotPasswordMenu::SendOtpResponse(bool status) {
    ShellUi::HideLoading(loadingScreen.Get());
    if (!status) {
        ShowFailure();
        return;
    }
    if (emailObj) emailObj->SetActive(false);
    if (inputFieldOTP) inputFieldOTP->SetText("");
    if (otpObj) otpObj->SetActive(true);
}

void ForgotPasswordMenu::APIResponse(bool status) {
    ShellUi::HideLoading(loadingScreen.Get());
    if (!status) {
        ShowFailure();
        return;
    }
    ShellUi::ShowOk(transform().parent() ? transform().parent() : &transform(),
                    ShellUi::Message(Constants::Info, "Info"),
                    ShellUi::Message(Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"));
    ShellUi::ShowSibling(*this, "LoginScene");
    gameObject().SetActive(false);
}
