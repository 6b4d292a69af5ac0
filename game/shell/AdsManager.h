#pragma once
// The advert manager's shell duties: the native terms, exit and rate-us dialogs and the
// terms check at main-menu start. The rewarded adverts themselves come with the services.
//
// Settings: "app.product_name" (default "Camel Race"), "app.privacy_url" and
// "app.store_url" (the pages the dialogs open).

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

class AdsManager : public Behaviour {
public:
    // The shared instance: the first one awake.
    inline static Ref<AdsManager> instance;

    void Awake() override;
    void OnDestroy() override;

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
    // An analytics event without parameters (the analytics service logs it).
    static void LogEvent(const std::string& name);

    // Rewarded adverts. Until the advert services arrive, the local service has no advert
    // to show and reports the advert watched to the end at once.
    Event<> OnRewardedAdCompleted;
    void ShowRewardedVideo();
};

// The push-message component: on a desktop there is no push service, so it only keeps
// its shared instance and reports that no token will come.
class PushMessaging : public Behaviour {
public:
    inline static Ref<PushMessaging> obj;
    void Start() override;
};
