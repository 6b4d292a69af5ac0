#pragma once
// MainMenu: the hub of the menu scene (object "MainMenu"). It shows the player's logo,
// picture and a preview of the camel in use, and opens every other screen, all of them its
// siblings found by name: the tiers screen, the online lobby (after its gates), events
// (after loading them), leaderboard, profile, store, upgrades, training, farm,
// achievements, settings and daily rewards. It pays the reward of a watched advert and
// asks for the terms consent on first use.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class RawImage;

class MainMenu : public MenuScreen, public EventReply {
public:
    // The first menu created; the advert manager reaches the consent panel through it.
    inline static Ref<MainMenu> instance;

    Ref<Button> playBtn, MultiBtn, eventsBtn, leaderboardBtn, UserProfileBtn, storeBtn, upgradeBtn, trainingBtn,
        myFarmBtn, achievementBtn, practiceBtn, settingBtn, settingBtn2, dailyRewardBtn, RewardedVideoBtn, TermsLink,
        OkBtn;
    Ref<GameObject> Terms_ConditionPopup;
    Ref<GameObject> shapesObj;  // children named by shape number
    Ref<RawImage> pickedImage;
    // The preview camel's skin applier (the farm's AssignUserCamelSkins, which dresses the
    // camel in use each time it is enabled).
    Ref<Behaviour> camelUser;
    Ref<GameObject> camelCamera;
    Ref<GameObject> loadingScreen;
    bool isRewardedcalled = false;

    void SetShape();
    // The player's photo: the one in hand, else the server's link.
    void RefreshPicture();
    void EventResponse(bool isEventLaunched) override;
    // The rewarded advert was watched to its end: 100 coins.
    void OnRewardedAdCompleted();
    // The online lobby's gates, then the lobby.
    void OnMultiplayer();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<MainMenu>& t);

private:
    void Open(const char* screen, bool hideMenu);
    std::vector<Subscription> wiring_;
    Subscription reward_;
};
