/*
 * Connects the shell to outside services: rewarded adverts, analytics, social login, sharing,
 * native dialogs and push messages. AdsManager and PushMessaging each keep a static reference to
 * one live instance, and only that instance removes its service handler in OnDestroy. Results come
 * back through callbacks; those that need the component hold a Ref and look it up again before
 * using it. AdsManager's analytics events pass through one LogEvent overload that checks the
 * connection, while AnalyticsSetUp calls the service directly.
 */
#include "game/shell/AdsManager.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PushService.h"
#include "engine/platform/Settings.h"
#include "engine/platform/ShareSheet.h"
#include "engine/platform/SocialLogin.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/server/ServerRequests.h"
#include "game/shell/ServicesOverlay.h"
#include "game/shell/ShellUi.h"

void AdsManager::Awake() {
    Object::DontDestroyOnLoad(&gameObject());
    // The first manager to wake takes the slot and installs the handler. A later one also survives
    // scene loads but leaves both alone.
    if (!instance) {
        instance = this;
        SocialLogin::Current().SetHideGameHandler(&AdsManager::OnHideGame);
    }
}

void AdsManager::OnDestroy() {
    // A second manager must not clear the slot or the handler, or its destruction would cut off
    // the one still in use.
    if (instance.Get() != this) return;
    instance.Reset();
    SocialLogin::Current().SetHideGameHandler(nullptr);
}

void AdsManager::OnHideGame(bool isGameShown) {
    if (!IsOnline()) return;
    // A time scale of 0 halts the game clock. Coming back sets 1, not the value from before the
    // window opened.
    Time::timeScale = isGameShown ? 1.0f : 0.0f;
}

std::string AdsManager::ProductName() { return Settings::Global().GetString("app.product_name", "Camel Race"); }

void AdsManager::LogEvent(const std::string& name) { LogEvent(name, {}); }

// The form without parameters and both recordAnalyticsLogs forms end here, so this one check
// covers them all.
void AdsManager::LogEvent(const std::string& name, const AnalyticsParams& params) {
    if (!IsOnline()) return;
    spdlog::debug("Analytics event: \"{}\"", name);
    Analytics::Current().LogEvent(name, params);
}

void AdsManager::recordSocialLogs(const std::string& eventName, const std::string& temp) {
    if (IsOnline()) SocialLogin::Current().LogAppEvent(eventName, {{"fb_description", temp}});
}

void AdsManager::recordAnalyticsLogs(const std::string& temp) { LogEvent(temp); }

void AdsManager::recordAnalyticsLogs(const std::string& logName, const std::string& logDiscription,
                                     std::int64_t number) {
    // The description becomes the parameter's key and the number its value.
    LogEvent(logName, {{logDiscription, number}});
}

std::string AdsManager::rateLink() { return ShellUi::PageUrl("app.store_url", "rate-us.html"); }

bool AdsManager::AdvertsEnabled() { return Settings::Global().GetBool("ads.enabled", true); }

void AdsManager::initAds() {
    if (!IsOnline()) return;
    // Set before the setting is read, so it is also true when adverts are turned off and nothing
    // gets loaded.
    Initialized = true;
    if (!AdvertsEnabled()) {
        spdlog::info("Adverts are turned off (ads.enabled = false)");
        return;
    }
    RewardedAdService::Primary().Load();
    RewardedAdService::Second().Load();
}

void AdsManager::OnApplicationQuit() {
    // Only the shared instance reports, so a second manager doesn't log the same exit twice.
    if (instance.Get() == this) LogEvent("User left the game");
}

void AdsManager::ShowRewardedVideo() {
    if (!IsOnline() || !AdvertsEnabled()) return;
    RewardedAdService& primary = RewardedAdService::Primary();
    RewardedAdService& second = RewardedAdService::Second();
    if (primary.IsShowing() || second.IsShowing()) return;  // one advert at a time
    // The result arrives after this call has returned or while an advert covers the game, so the
    // callbacks keep a Ref; if the manager is gone by then, the result is dropped.
    Ref<AdsManager> self = this;
    if (primary.IsLoaded()) {
        primary.Show([self](RewardedAdResult r) {
            if (AdsManager* ads = self.Get()) ads->RewardEarned(r, false);
        });
        return;
    }
    if (second.IsLoaded()) {
        second.Show([self](RewardedAdResult r) {
            if (AdsManager* ads = self.Get()) ads->RewardEarned(r, true);
        });
        return;
    }
    spdlog::info("Rewarded advert: neither advert service has one ready");
}

// The second service has its next advert ready after each one; the primary is loaded once.
void AdsManager::RewardEarned(RewardedAdResult result, bool reloadAfter) {
    // The reload comes before the result is looked at, so an advert that was not watched to the
    // end is also followed by a new load. Only Finished goes on to raise the event that screens
    // reward.
    if (reloadAfter) RewardedAdService::Second().Load();
    if (result != RewardedAdResult::Finished) return;
    OnRewardedAdCompleted.Invoke();
}

void AdsManager::showAd(Type type) {
    if (!AdvertsEnabled()) return;
    // Both tables are indexed by the numeric value of Type, so their order must match the enum. A
    // new kind needs an entry in each and a larger counters_ array.
    static constexpr const char* kNames[] = {"SingleRace", "TournamentRace", "MultiplayerRace",
                                             "Training",   "Upgrade",        "Sell"};
    const std::int32_t cadence[] = {UserPrefs::AdShowOnSingleRace,      UserPrefs::AdShowOnTournamentRace,
                                    UserPrefs::AdShowOnMultiplayerRace, UserPrefs::AdShowOnTraining,
                                    UserPrefs::AdShowOnUpgrade,         UserPrefs::AdShowOnSell};
    const auto i = static_cast<std::size_t>(type);
    // The counter holds the calls since the last break of this kind. With a cadence of 3, the
    // first two calls raise it to 1 and 2, and the third finds 3 == 2 + 1, takes the break and
    // starts again from 0. A cadence of 1 breaks on every call, and 0 never matches.
    if (cadence[i] == counters_[i] + 1) {
        counters_[i] = 0;
        spdlog::info("Advert break ({})", kNames[i]);
        showAd();
    } else {
        ++counters_[i];
    }
}

// Breaks show the player no advert; the break is only counted.
void AdsManager::showAd() {
    if (!AdvertsEnabled()) return;
    ++breaksTaken_;
}

void AdsManager::loginSocial() {
    Ref<AdsManager> self = this;
    SocialLogin::Current().LogInWithReadPermissions(
        {"public_profile", "email", "user_friends"}, [self](const SocialLoginResult& r) {
            AdsManager* ads = self.Get();
            if (!ads) return;
            if (!r.loggedIn) {
                spdlog::info("Login Failed");
                return;
            }
            // With exceptions turned off, malformed text gives a discarded value that fails
            // is_object. The key and its type are checked before the read because get would throw
            // on a value that isn't a string. When a check fails, userID keeps its earlier value.
            const auto j = nlohmann::json::parse(r.rawResult, nullptr, false);
            if (j.is_object() && j.contains("user_id") && j["user_id"].is_string())
                ads->userID = j["user_id"].get<std::string>();
        });
}

void AdsManager::shareAchivementSocial(const std::string& temp) {
    SharedLink link{rateLink(), "Achivement Unlocked",
                    "I have unlocked " + temp + " achivement on this awsome game. wana try?"};
    ShareSheet::Current().ShareLink(link, [](const ShareResult& r) {
        if (r.cancelled)
            spdlog::info("Share cancelled");
        else if (!r.error.empty())
            spdlog::warn("Share failed: {}", r.error);
        else
            spdlog::info("Shared: {}", r.postId);
        // The id "clipboard" marks a link that was copied rather than posted, and the player is
        // told so if the overlay exists.
        if (r.postId == "clipboard")
            if (ServicesOverlay* overlay = ServicesOverlay::instance.Get())
                overlay->ShowToast("Link copied to the clipboard");
    });
}

void AdsManager::CheckTermsAndConditions(GameObject* termsPopup) {
    // Consent that was never stored reads as 0 and leads to the question; any other value skips
    // it.
    if (PlayerPrefs::GetInt(UserPrefs::Keys::TC_Consent, 0) != 0) return;
    if (Localization::IsArabic()) {
        if (termsPopup) termsPopup->SetActive(true);
        return;
    }
    ShowTermsDialog();
}

// Only the Ok button stores the consent. Opening the terms page or dismissing the dialog leaves it
// at 0, so the next CheckTermsAndConditions asks again.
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
                                        // The same page that rateLink builds for shared links; a
                                        // change to the setting's key or fallback page belongs in
                                        // both places.
                                        ShellUi::OpenURL(ShellUi::PageUrl("app.store_url", "rate-us.html"));
                                    }},
                                   {"No",
                                    [] {
                                        if (IsOnline()) LogEvent("User Did not Rate");
                                    }}},
                                  [] { spdlog::info("Rate-us dialog dismissed"); });
}

void PushMessaging::Start() {
    Object::DontDestroyOnLoad(&gameObject());
    if (!obj) obj = this;
    // A second component stops here, so the device is registered by one component only.
    if (obj.Get() != this) return;
    Ref<PushMessaging> self = this;
    PushService& push = PushService::Current();
    // The handlers are in place before OnPushReady is raised, so its listeners can count on tokens
    // being received. When the check fails, neither happens and the event stays silent.
    push.CheckDependencies([self, &push](bool available, const std::string& problem) {
        if (!self) return;
        if (!available) {
            spdlog::error("Push messages are not available: {}", problem);
            return;
        }
        push.SetTokenRegistrationOnInitEnabled(true);
        // Incoming messages are accepted and ignored.
        push.SetMessageReceivedHandler([](const std::string&) {});
        push.SetTokenReceivedHandler([self](const std::string& token) {
            if (PushMessaging* p = self.Get()) p->OnTokenReceived(token);
        });
        OnPushReady.Invoke();
    });
}

void PushMessaging::OnDestroy() {
    if (obj.Get() != this) return;
    obj.Reset();
    PushService::Current().SetTokenReceivedHandler(nullptr);
}

void PushMessaging::OnTokenReceived(const std::string& token) {
    // The token is stored before the checks below, so it is kept even when nothing can be sent
    // yet. A loaded profile gets it too, which keeps the two copies equal.
    UserPrefs::PushToken = token;
    if (UserPrefs::PlayerProfile) UserPrefs::PlayerProfile->PushToken = token;
    // Before a sign-in there is no account to address: the sign-in's profile request takes it.
    if (UserPrefs::UserId.empty()) return;
    NetworkManager* nm = NetworkManager::Instance();
    if (!nm) return;
    spdlog::info("Push: sending the registration token to the game server");
    NetworkManager::Send(*nm, ServerRequests::UserProfile(true), &gameObject());
}

void AnalyticsSetUp::Start() {
    Analytics::Current().CheckDependencies([](bool available, const std::string& problem) {
        if (!available) {
            spdlog::error("Analytics are not available: {}", problem);
            return;
        }
        // Logged before the event is raised, so the login comes ahead of whatever the listeners
        // log.
        Analytics::Current().LogEvent("app", "login", {});
        OnAnalyticsReady.Invoke();
    });
}
