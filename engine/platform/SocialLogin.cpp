/*
 * Holds the current login service, replaceable at run time, and a local one that answers from the
 * settings and calls `done` before returning.
 */
#include "engine/platform/SocialLogin.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/platform/Settings.h"

namespace {
std::unique_ptr<SocialLogin>& Slot() {
    static std::unique_ptr<SocialLogin> current = std::make_unique<LocalSocialLogin>();
    return current;
}
}  // namespace

SocialLogin& SocialLogin::Current() { return *Slot(); }
void SocialLogin::SetCurrent(std::unique_ptr<SocialLogin> service) {
    // The old service is destroyed together with its hide-game handler, so the handler must be set
    // again on the new one.
    Slot() = service ? std::move(service) : std::make_unique<LocalSocialLogin>();
}

void LocalSocialLogin::Init(std::function<void()> done) {
    initialized_ = true;
    if (done) done();
}

void LocalSocialLogin::LogInWithReadPermissions(const std::vector<std::string>& /*permissions*/,
                                                std::function<void(const SocialLoginResult&)> done) {
    SocialLoginResult r;
    // Read at each login, so a changed setting applies to the next one; an empty token counts as
    // none.
    const std::string token = Settings::Global().GetString(TokenSetting, "");
    if (token.empty()) {
        r.error = "not available";
        spdlog::info("Social login: not available on this machine");
    } else {
        r.loggedIn = true;
        r.rawResult = nlohmann::json{{"access_token", token}, {"user_id", "local"}}.dump();
    }
    if (done) done(r);
}
