#pragma once
// The rewarded-advert services: a primary one and a second one the game falls back to when
// the primary has no advert loaded. Each shows one advert at a time and reports how it
// ended: watched to the end (the reward is earned), closed early, or not shown.
//
//   RewardedAdService& ads = RewardedAdService::Primary();
//   ads.Load();
//   if (ads.IsLoaded()) ads.Show([](RewardedAdResult r) { if (r == RewardedAdResult::Finished) Pay(); });
//
// The local services show "house adverts": a card promoting one of the game's own items,
// which the game draws (SetPresenter) with a countdown and a close button. The setting
// `ads.primary` or `ads.second` chooses how each behaves:
//   "house"        the card is shown; the player watches it out or closes it (default);
//   "closes-early" the card is shown and closes itself after a second, as a player who
//                  closed it early (for scripted checks);
//   "unavailable"  no advert ever loads.
// `ads.seconds` is the length of a house advert (default 5, 1 to 60).
//
// Implemented: the above. Missing: a network advert provider.

#include <functional>
#include <memory>
#include <string>

enum class RewardedAdResult { Finished, Skipped, Failed };

class RewardedAdService {
public:
    virtual ~RewardedAdService() = default;
    virtual const std::string& Name() const = 0;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded advert; `done` is called once, on the main thread, when it ends.
    // Without a loaded advert `done` gets Failed at once.
    virtual void Show(std::function<void(RewardedAdResult)> done) = 0;
    virtual bool IsShowing() const = 0;

    static RewardedAdService& Primary();
    static RewardedAdService& Second();
    // Null puts the local house-advert service back.
    static void SetPrimary(std::unique_ptr<RewardedAdService> service);
    static void SetSecond(std::unique_ptr<RewardedAdService> service);
};

// What the game is asked to draw for one house advert.
struct HouseAdRequest {
    std::string service;      // the service's name, "primary" or "second"
    double seconds = 5;       // countdown to the reward
    double closesAfter = -1;  // >= 0: the card closes itself that many seconds in
};

class HouseAdService : public RewardedAdService {
public:
    // Draws the card and calls `done` when it ends; returns false when it cannot draw one
    // (no screen yet), and the advert then counts as not shown.
    using Presenter = std::function<bool(const HouseAdRequest&, std::function<void(RewardedAdResult)> done)>;

    // `setting` is the key that chooses the behaviour ("ads.primary").
    HouseAdService(std::string name, std::string setting);
    const std::string& Name() const override { return name_; }
    void Load() override;
    bool IsLoaded() const override;
    void Show(std::function<void(RewardedAdResult)> done) override;
    bool IsShowing() const override { return showing_; }

    static void SetPresenter(Presenter presenter);

private:
    std::string Mode() const;
    std::string name_, setting_;
    bool loaded_ = false;
    bool showing_ = false;
};
