#pragma once
// The social-login service: initialise, report activation, log in with read permissions.
//
// The local implementation has no social service behind it: with the setting
// "social.local_token" it answers every login as logged in with that token (for local
// play against a development server and for scripts); without it a login reports "not
// available". The answer's raw JSON carries "access_token" like the real service's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Analytics.h"

struct SocialLoginResult {
    bool loggedIn = false;
    std::string rawResult;  // JSON text; "access_token" when logged in
    std::string error;
};

class SocialLogin {
public:
    virtual ~SocialLogin() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> done) = 0;
    virtual void ActivateApp() = 0;
    // An app event of the social network's analytics.
    virtual void LogAppEvent(const std::string& name, const AnalyticsParams& params) = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> done) = 0;

    // Told false when the service's own window covers the game (a login page) and true
    // when the game shows again, so the game can stop its clock meanwhile. The local
    // service never covers the game and never calls it.
    void SetHideGameHandler(std::function<void(bool isGameShown)> handler) { hideGame_ = std::move(handler); }

    static SocialLogin& Current();
    static void SetCurrent(std::unique_ptr<SocialLogin> service);

protected:
    void NotifyGameShown(bool isGameShown) {
        if (hideGame_) hideGame_(isGameShown);
    }

private:
    std::function<void(bool)> hideGame_;
};

class LocalSocialLogin : public SocialLogin {
public:
    static constexpr const char* TokenSetting = "social.local_token";
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> done) override;
    // The local service's app events go to the analytics file as service "social".
    void ActivateApp() override { LogAppEvent("activate_app", {}); }
    void LogAppEvent(const std::string& name, const AnalyticsParams& params) override {
        Analytics::Current().LogEvent("social", name, params);
    }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override;

private:
    bool initialized_ = false;
};
