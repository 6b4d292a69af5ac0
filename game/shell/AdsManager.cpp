#include "game/shell/AdsManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SocialLogin.h"
#include "game/records/UserPrefs.h"
#include "game/shell/ShellUi.h"

void AdsManager::Awake() {
    Object::DontDestroyOnLoad(&gameObject());
    if (!instance) {
        instance = this;
        SocialLogin::Current().SetHideGameHandler(&AdsManager::OnHideGame);
    }
}

void AdsManager::OnDestroy() {
    if (instance.Get() != this) return;
    instance.Reset();
    SocialLogin::Current().SetHideGameHandler(nullptr);
}

void AdsManager::OnHideGame(bool isGameShown) {
    if (!IsOnline()) return;
    Time::timeScale = isGameShown ? 1.0f : 0.0f;
}

std::string AdsManager::ProductName() { return Settings::Global().GetString("app.product_name", "Camel Race"); }

void AdsManager::LogEvent(const std::string& name) { spdlog::info("Analytics event: {}", name); }

void AdsManager::CheckTermsAndConditions(GameObject* termsPopup) {
    if (PlayerPrefs::GetInt(UserPrefs::Keys::TC_Consent, 0) != 0) return;
    if (Localization::IsArabic()) {
        if (termsPopup) termsPopup->SetActive(true);
        return;
    }
    ShowTermsDialog();
}

void AdsManager::ShowTermsDialog() {
    const std::string product = ProductName();
    NativeDialogs::Current().Show(
        "Terms and Condition",
        product + " is Free to Play. Your use of " + product +
            " is subject to our Terms of Services and Privacy Policy which can be found here. Tap OK to accept our "
            "Terms and Privacy Policy.",
        {{"Ok",
          [] {
              PlayerPrefs::SetInt(UserPrefs::Keys::TC_Consent, 1);
              if (IsOnline()) LogEvent("User gave consent to Terms and Conditions");
          }},
         {"Terms and Conditions",
          [] {
              if (IsOnline()) LogEvent("User Viewed Terms and Conditions");
              ShellUi::OpenURL(ShellUi::PageUrl("app.privacy_url", "terms.html"));
          }}},
        [] { spdlog::info("Terms dialog dismissed"); });
}

void AdsManager::ShowExitDialog() {
    NativeDialogs::Current().Show("Exit Game", "Do you really want to exit",
                                  {{"Yes",
                                    [] {
                                        if (IsOnline()) LogEvent("User exit the game from main menu");
                                        Application::Quit();
                                    }},
                                   {"No", {}}},
                                  [] { spdlog::info("Exit dialog dismissed"); });
}

void AdsManager::ShowRateUsDialog() {
    NativeDialogs::Current().Show("Rate Us", "If you like our game take a moment to rate it.",
                                  {{"Yes",
                                    [] {
                                        if (IsOnline()) LogEvent("User Rated from Rate Us Dialoug");
                                        ShellUi::OpenURL(ShellUi::PageUrl("app.store_url", "rate-us.html"));
                                    }},
                                   {"No",
                                    [] {
                                        if (IsOnline()) LogEvent("User Did not Rate");
                                    }}},
                                  [] { spdlog::info("Rate-us dialog dismissed"); });
}

void AdsManager::ShowRewardedVideo() {
    spdlog::info("Rewarded advert: the local advert service has none to show and reports it watched");
    OnRewardedAdCompleted.Invoke();
}

void PushMessaging::Start() {
    Object::DontDestroyOnLoad(&gameObject());
    if (!obj) obj = this;
    spdlog::info("Push messages: no push service on this device; no registration token will arrive");
}
