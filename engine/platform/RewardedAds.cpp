/*
 * Runs rewarded adverts that the game draws itself through a presenter callback. Two process-wide
 * slots, each with its own setting, share that one presenter. The order is Load, then Show, which
 * uses up the loaded advert and reports one result through `done`. Settings are read afresh at
 * each step, so a change takes effect without a restart.
 */
#include "engine/platform/RewardedAds.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/platform/Settings.h"

namespace {
// Empty until SetPresenter is called; Show then reports Failed and keeps the advert loaded.
HouseAdService::Presenter& CurrentPresenter() {
    static HouseAdService::Presenter presenter;
    return presenter;
}
std::unique_ptr<RewardedAdService>& PrimarySlot() {
    static std::unique_ptr<RewardedAdService> s = std::make_unique<HouseAdService>("primary", "ads.primary");
    return s;
}
std::unique_ptr<RewardedAdService>& SecondSlot() {
    static std::unique_ptr<RewardedAdService> s = std::make_unique<HouseAdService>("second", "ads.second");
    return s;
}
}  // namespace

RewardedAdService& RewardedAdService::Primary() { return *PrimarySlot(); }
RewardedAdService& RewardedAdService::Second() { return *SecondSlot(); }
void RewardedAdService::SetPrimary(std::unique_ptr<RewardedAdService> service) {
    PrimarySlot() = service ? std::move(service) : std::make_unique<HouseAdService>("primary", "ads.primary");
}
void RewardedAdService::SetSecond(std::unique_ptr<RewardedAdService> service) {
    SecondSlot() = service ? std::move(service) : std::make_unique<HouseAdService>("second", "ads.second");
}

HouseAdService::HouseAdService(std::string name, std::string setting)
    : name_(std::move(name)), setting_(std::move(setting)) {}

void HouseAdService::SetPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

// A missing setting counts as "house", and so does an unknown word, after a warning.
std::string HouseAdService::Mode() const {
    std::string mode = Settings::Global().GetString(setting_, "house");
    if (mode != "house" && mode != "closes-early" && mode != "unavailable") {
        spdlog::warn("{} must be house, closes-early or unavailable, not \"{}\"; using house", setting_, mode);
        mode = "house";
    }
    return mode;
}

void HouseAdService::Load() {
    loaded_ = Mode() != "unavailable";
    spdlog::info("Rewarded advert ({}): {}", name_, loaded_ ? "loaded" : "none to load");
}

// The setting is read again here so that a service turned off after loading has none.
bool HouseAdService::IsLoaded() const { return loaded_ && !showing_ && Mode() != "unavailable"; }

void HouseAdService::Show(std::function<void(RewardedAdResult)> done) {
    if (!IsLoaded() || !CurrentPresenter()) {
        spdlog::info("Rewarded advert ({}): nothing to show", name_);
        if (done) done(RewardedAdResult::Failed);
        return;
    }
    HouseAdRequest request;
    request.service = name_;
    // Out-of-range lengths are pulled in: 0 becomes 1 second and 600 becomes 60.
    request.seconds = std::clamp<double>(Settings::Global().GetDouble("ads.seconds", 5), 1, 60);
    // Half the length caps the closing time so that it falls before the end: 5 seconds closes
    // after 1, but 1 second closes after 0.5.
    if (Mode() == "closes-early") request.closesAfter = std::min(1.0, request.seconds / 2);
    // Both flags are set before the presenter runs, because it may call `finish` before it
    // returns, and that must leave showing_ false.
    loaded_ = false;  // one advert a load
    showing_ = true;
    // Holds `this`, so the service must stay alive until the presenter has called it.
    auto finish = [this, done](RewardedAdResult r) {
        showing_ = false;
        spdlog::info("Rewarded advert ({}): {}", name_,
                     r == RewardedAdResult::Finished  ? "watched to the end"
                     : r == RewardedAdResult::Skipped ? "closed early"
                                                      : "failed to show");
        if (done) done(r);
    };
    // False means the presenter did not take the request, and `done` is answered here; it must
    // then not call `finish`, or `done` would run twice. The advert is used up either way, so a
    // new Load is needed.
    if (!CurrentPresenter()(request, finish)) {
        showing_ = false;
        spdlog::warn("Rewarded advert ({}): the game cannot draw it now", name_);
        if (done) done(RewardedAdResult::Failed);
    }
}
