#pragma once
// What the device's services put over every screen, drawn by the game itself: the open
// native dialog (exit, rate-us, terms), the house advert of the local rewarded-advert
// services, and short notes ("Link copied to the clipboard").
//
// ServicesOverlay sits with the managers on a canvas drawn above all others and lives as
// long as they do. Its children: "Toast" (a label shown for a few seconds). The dialog is
// an instance of the "NativeDialog" template, its buttons named after their labels; the
// advert an instance of "HouseAdvert" (HouseAdvert below).

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/platform/RewardedAds.h"

class Button;
class RawImage;
class Text;
struct AttributesBO;

// One house advert: a catalogue item of the game's own with its picture and price, a
// countdown to the reward and a close button. Watched to the end it reports Finished and
// closes itself; closed before, Skipped. Children by name: "Card/Sponsor", "Card/ItemName",
// "Card/Price", "Card/Picture", "Card/Countdown", "Card/CloseBtn".
class HouseAdvert : public Behaviour {
public:
    // `item` may be null (no catalogue yet): the card then promotes the game itself.
    void Begin(const HouseAdRequest& request, const std::string& category, const AttributesBO* item,
               std::function<void(RewardedAdResult)> done);
    void Update() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<HouseAdvert>&) {}

private:
    void End(RewardedAdResult result);
    void ShowCountdown();
    std::function<void(RewardedAdResult)> done_;
    double remaining_ = 0, closesIn_ = -1;
    int shown_ = -1;
    Subscription close_;
};

class ServicesOverlay : public Behaviour {
public:
    inline static Ref<ServicesOverlay> instance;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    static void Reflect(TypeBuilder<ServicesOverlay>&) {}

    // A note over every screen for `seconds` of real time.
    void ShowToast(const std::string& text, float seconds = 3.0f);
    // The item the next house advert promotes: the catalogue's sale items in turn.
    static const AttributesBO* NextPromotedItem(std::string& category);

private:
    bool PresentAdvert(const HouseAdRequest& request, std::function<void(RewardedAdResult)> done);
    void SyncDialog();
    void RebuildDialog();
    Ref<GameObject> dialog_;
    std::uint64_t dialogGeneration_ = 0;
    float toastLeft_ = 0;
    std::vector<Subscription> dialogWiring_;
};
