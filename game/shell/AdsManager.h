#pragma once
// The advert manager: rewarded adverts from the primary service, else the second one
// (RewardedAdService); the advert breaks other screens call, counted per kind; the native
// terms, exit and rate-us dialogs and the terms check at main-menu start; sharing an
// achievement; the analytics helpers; the social network's hide-game callback.
//
// Settings: "app.product_name" (default "Camel Race"), "app.privacy_url" and
// "app.store_url" (the pages the dialogs open), "ads.enabled" (default true: false shows
// and counts no advert, and hides the free-coins button).

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/RewardedAds.h"

class AdsManager : public Behaviour {
public:
    // The kinds of advert break, in this order.
    enum class Type { SingleRace, TournamentRace, MultiplayerRace, Training, Upgrade, Sell };

    // The shared instance: the first one awake.
    inline static Ref<AdsManager> instance;

    bool Initialized = false;
    std::string userID;  // the social network's user id after a social login

    void Awake() override;
    void Start() override { initAds(); }
    void OnDestroy() override;
    void OnApplicationQuit() override;

    // Loads the primary advert once (it is not loaded again after it was shown) and the
    // second service's.
    void initAds();
    static bool AdvertsEnabled();

    // An advert break of `type`: counted, and at the cadence of its kind in UserPrefs the
    // break is taken (showAd). Nothing is shown at breaks.
    void showAd(Type type);
    void showAd();
    int breaksTaken() const { return breaksTaken_; }

    // Shares a link to the game's store page through the share sheet; the player is told
    // where the link went.
    void shareAchivementSocial(const std::string& temp);
    void loginSocial();

    // Analytics helpers (the event catalogue): a social app event with "fb_description",
    // an event without parameters, and one with a single whole-number parameter.
    static void recordSocialLogs(const std::string& eventName, const std::string& temp);
    static void recordAnalyticsLogs(const std::string& temp);
    static void recordAnalyticsLogs(const std::string& logName, const std::string& logDiscription, std::int64_t number);
    static std::string rateLink();

    // With "TC_Consent" 0: the `termsPopup` in Arabic, the native terms dialog otherwise.
    void CheckTermsAndConditions(GameObject* termsPopup);
    void ShowTermsDialog();
    void ShowExitDialog();
    void ShowRateUsDialog();
    // The social service's window covers the game (false) or has gone (true): with a
    // network connection the game's clock stops meanwhile.
    static void OnHideGame(bool isGameShown);
    // The device's back key, pressed on any screen.
    void OnBackKey() { ShowExitDialog(); }

    static std::string ProductName();
    // Whether the device reports a network connection (a desktop is taken to have one).
    static bool IsOnline() { return true; }
    // An analytics event without parameters, or with some (only with a network).
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const AnalyticsParams& params);

    // Raised once for each advert watched to the end; screens subscribe while shown.
    Event<> OnRewardedAdCompleted;
    // The primary advert when loaded, else the second service's; nothing without either.
    void ShowRewardedVideo();

private:
    void RewardEarned(RewardedAdResult result, bool reloadAfter);
    std::array<int, 6> counters_{};
    int breaksTaken_ = 0;
};

// The push-message component: registers the device with the push service at start and
// hands the registration token to the game server with the profile request, now when
// signed in, else with the profile request that follows the sign-in.
class PushMessaging : public Behaviour {
public:
    inline static Ref<PushMessaging> obj;
    inline static Event<> OnPushReady;
    void Start() override;
    void OnDestroy() override;
    void OnTokenReceived(const std::string& token);
};

// Starts the app-analytics service at the first frame: its standard login event, then
// OnAnalyticsReady.
class AnalyticsSetUp : public Behaviour {
public:
    inline static Event<> OnAnalyticsReady;
    void Start() override;
};
