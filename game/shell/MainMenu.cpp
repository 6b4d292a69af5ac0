/*
 * Runs the main menu: its buttons open sibling screens, start server requests or play a rewarded
 * advert. Awake wires the buttons, Start draws the picture and logo for the first time, and
 * OnEnable draws them again at each later showing. Multiplayer must pass the lobby gate first, and
 * Events waits for the server's answer in EventResponse. A finished advert comes back through a
 * subscription held only while the menu is enabled.
 */
#include "game/shell/MainMenu.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/race/RaceGates.h"
#include "game/race/RaceHooks.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkConstants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/AdsManager.h"
#include "game/shell/AssignLogo.h"
#include "game/shell/GameManager.h"
#include "game/shell/PlayerLogo.h"
#include "game/shell/ShellUi.h"

namespace {
void Ok(Transform* parent, const std::string& title, const std::string& text) {
    GameManager::CreateDialogue(parent, title, text, {Note::ButtonType::Ok});
}
}  // namespace

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    t.Field("playBtn", &MainMenu::playBtn)
        .Field("MultiBtn", &MainMenu::MultiBtn)
        .Field("eventsBtn", &MainMenu::eventsBtn)
        .Field("leaderboardBtn", &MainMenu::leaderboardBtn)
        .Field("UserProfileBtn", &MainMenu::UserProfileBtn)
        .Field("storeBtn", &MainMenu::storeBtn)
        .Field("upgradeBtn", &MainMenu::upgradeBtn)
        .Field("trainingBtn", &MainMenu::trainingBtn)
        .Field("myFarmBtn", &MainMenu::myFarmBtn)
        .Field("achievementBtn", &MainMenu::achievementBtn)
        .Field("practiceBtn", &MainMenu::practiceBtn)
        .Field("settingBtn", &MainMenu::settingBtn)
        .Field("settingBtn2", &MainMenu::settingBtn2)
        .Field("dailyRewardBtn", &MainMenu::dailyRewardBtn)
        .Field("RewardedVideoBtn", &MainMenu::RewardedVideoBtn)
        .Field("TermsLink", &MainMenu::TermsLink)
        .Field("OkBtn", &MainMenu::OkBtn)
        .Field("Terms_ConditionPopup", &MainMenu::Terms_ConditionPopup)
        .Field("shapesObj", &MainMenu::shapesObj)
        .Field("pickedImage", &MainMenu::pickedImage)
        .Field("camelUser", &MainMenu::camelUser)
        .Field("camelCamera", &MainMenu::camelCamera)
        .Field("loadingScreen", &MainMenu::loadingScreen);
}

void MainMenu::Awake() {
    // The first menu created keeps the shared pointer; OnDestroy clears it only when it still
    // points to the menu being destroyed.
    if (!instance) instance = this;
    loadingScreen = ShellUi::Sibling(*this, "LoadingScene_2");
    // Wired as soon as the menu exists, so a press in its first frame is not lost.
    auto bind = [this](const Ref<Button>& b, std::function<void()> action, bool click = true) {
        // A button absent from the layout is skipped, so the others still work.
        if (!b) return;
        // The subscription is stored in wiring_ to keep the handler connected, and the action is
        // copied into it because bind's arguments end with the call.
        wiring_.push_back(b->onClick.Subscribe([action, click] {
            if (click) GameManager::PlayClick();
            action();
        }));
    };
    bind(playBtn, [this] {
        // The tiers lead to offline races only.
        RaceHooks::SetOfflineMode(true);
        Open("Tiers", true);
    });
    bind(MultiBtn, [this] { OnMultiplayer(); });
    // The menu stays in place under the loading screen; EventResponse decides whether the events
    // screen opens.
    bind(eventsBtn, [this] {
        ShellUi::ShowLoading(loadingScreen.Get(), Constants::LoadingData);
        Send(ServerRequests::Events());
    });
    bind(leaderboardBtn, [this] { Open("Leaderboard", false); });
    bind(UserProfileBtn, [this] { Open("PlayerLog", false); });
    bind(storeBtn, [this] { Open("Store", true); });
    bind(upgradeBtn, [this] { Open("Upgrades", true); });
    bind(trainingBtn, [this] { Open("Training", true); });
    bind(myFarmBtn, [this] { Open("MyFarm", true); });
    bind(achievementBtn, [this] { Open("Achievements", false); });
    // A practice race: the camel's medical report first, then the track.
    bind(practiceBtn, [this] { Open("MedicalReport", true); });
    bind(settingBtn, [this] { Open("Settings", false); });
    bind(settingBtn2, [this] { Open("Settings", false); });
    bind(dailyRewardBtn, [this] { Open("DailyReward", false); });
    bind(RewardedVideoBtn, [] {
        // Looked up at each press and not kept, so a manager that appears after this menu is still
        // found.
        if (AdsManager* ads = AdsManager::instance.Get())
            ads->ShowRewardedVideo();
        else
            spdlog::warn("MainMenu: no advert manager; the rewarded advert cannot play");
    });
    // Shared by the terms link and the Ok button: following the link counts as consent as well.
    // The answer is saved at once, so it does not depend on a later save.
    auto consent = [this] {
        PlayerPrefs::SetInt(UserPrefs::Keys::TC_Consent, 1);
        PlayerPrefs::Save();
        if (Terms_ConditionPopup) Terms_ConditionPopup->SetActive(false);
    };
    bind(
        TermsLink,
        [consent] {
            ShellUi::OpenURL(ShellUi::PageUrl("app.privacy_url", "terms.html"));
            consent();
        },
        false);
    bind(OkBtn, consent, false);
}

void MainMenu::Start() {
    RefreshPicture();
    SetShape();
    // The popup is handed over, and the advert manager decides what to do with it; without a
    // manager it is left as it is.
    if (AdsManager* ads = AdsManager::instance.Get()) ads->CheckTermsAndConditions(Terms_ConditionPopup.Get());
}

void MainMenu::OnEnable() {
    // With adverts turned off there is no advert to watch for coins.
    if (RewardedVideoBtn) RewardedVideoBtn->gameObject().SetActive(AdsManager::AdvertsEnabled());
    // Taken anew at each showing and released in OnDisable, so showing the menu again does not add
    // a second handler that would pay the reward twice.
    if (AdsManager* ads = AdsManager::instance.Get())
        reward_ = ads->OnRewardedAdCompleted.Subscribe([this] { OnRewardedAdCompleted(); });
    // The first enabling comes before Start, which does this drawing itself. Without the test the
    // first showing would do it twice, picture download included.
    if (hasStarted()) {
        RefreshPicture();
        SetShape();
    }
    // The preview wears the camel in use, which may have changed on another screen.
    if (Behaviour* skins = camelUser.Get()) {
        // The component is switched off and on so that it goes through its enabling again and
        // picks up the current camel.
        skins->SetEnabled(false);
        skins->SetEnabled(true);
    }
    if (camelCamera) camelCamera->SetActive(true);
}

void MainMenu::OnDisable() {
    reward_.Reset();
    // The preview camera runs only while the menu does, as nothing else here needs its picture.
    if (camelCamera) camelCamera->SetActive(false);
}

void MainMenu::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

// With hideMenu false the menu stays active beneath the opened screen, so OnDisable does not run
// and the preview and reward subscription go on.
void MainMenu::Open(const char* screen, bool hideMenu) {
    ShellUi::ShowSibling(*this, screen);
    if (hideMenu) gameObject().SetActive(false);
}

// A picture held in UserPrefs wins over the server's. Otherwise the image is blanked and the
// profile's address, if it has one, is downloaded for this image's object.
void MainMenu::RefreshPicture() {
    RawImage* img = pickedImage.Get();
    if (!img) return;
    if (UserPrefs::ProfilePicImg) {
        img->texture = UserPrefs::ProfilePicImg;
        return;
    }
    img->texture = nullptr;  // a photo taken back leaves the server's, or none
    if (UserPrefs::PlayerProfile && !UserPrefs::PlayerProfile->ProfilePic.empty())
        ParseManager::StartPictureDownload(UserPrefs::PlayerProfile->ProfilePic, std::nullopt, &img->gameObject(),
                                           false);
}

// Called by the logo editor too, after a save and after an undone one, so it must cope with a
// hidden menu. Each call reads the profile afresh and keeps no copy.
void MainMenu::SetShape() {
    const PlayerProfileBO* profile = UserPrefs::PlayerProfile.get();
    if (!profile) return;
    PlayerLogo::Show(shapesObj.Get(), *profile, "MainMenu");
    // The camel in the preview wears the logo on its saddle cloth.
    if (Behaviour* camel = camelUser.Get())
        for (AssignLogo* logo : camel->gameObject().GetComponentsInChildren<AssignLogo>(true))
            logo->SetLogos(profile->LogoShape, profile->LogoColor);
}

void MainMenu::OnMultiplayer() {
    using RaceGates::Gate;
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    // Without a profile the balance counts as 0, and the gate judges that like any other sum.
    const std::int64_t coins = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0;
    const Gate gate = RaceGates::CheckLobby(camel, coins, true);
    // Dialogs hang from the menu's parent, beside the menu, or from the menu itself when it is at
    // the root.
    Transform* parent = transform().parent() ? transform().parent() : &transform();
    if (gate == Gate::Passed) {
        // The Play button turns offline mode on, so it has to be turned off here. This happens
        // only once the gate is passed, so a refusal leaves the mode as it was.
        RaceHooks::SetOfflineMode(false);
        Open("MultiplayerScreen", true);
        return;
    }
    // Too few coins has its own wording and is dealt with before the general refusals. The 500 is
    // only message text; the decision was made by CheckLobby.
    if (gate == Gate::Coins) {
        if (Localization::IsArabic())
            GameManager::CreateDialogue(parent, "", Localization::GetTranslation("DontHaveCoinsToCreate"),
                                        {Note::ButtonType::Yes, Note::ButtonType::No});
        else
            Ok(parent, Constants::Info, "You need 500 coins to play Multiplayer game");
        return;
    }
    // RefusalOf may give null, and then no dialog is shown.
    if (const RaceGates::Refusal* r = RaceGates::RefusalOf(gate))
        Ok(parent, RaceGates::RefusalTitle(*r), RaceGates::RefusalText(*r));
}

void MainMenu::EventResponse(bool isEventLaunched) {
    // Comes down before the result is looked at, so a failed request does not leave the menu
    // covered.
    ShellUi::HideLoading(loadingScreen.Get());
    if (isEventLaunched) {
        Open("Events", true);
        return;
    }
    Transform* parent = transform().parent() ? transform().parent() : &transform();
    Ok(parent, Localized(Constants::Error, Constants::Error),
       Localized(Constants::FailedToLoadEvents, "FailedLoadEvents"));
}

void MainMenu::OnRewardedAdCompleted() {
    isRewardedcalled = false;
    Transform* parent = transform().parent() ? transform().parent() : &transform();
    const bool ar = Localization::IsArabic();
    Ok(parent, ar ? Localization::GetTranslation("Congratulation") : std::string(Constants::Congratulation),
       ar ? Localization::GetTranslation("You have successfully Claimed 100 Coins")
          : Localization::Format(Constants::RewardClaimed, {"100 Coins"}));
    // The balance on screen is raised here without waiting for the server, which is told by the
    // request below. A balance of 250 becomes 350.
    if (UserPrefs::PlayerProfile) UserPrefs::PlayerProfile->SetCoins(UserPrefs::PlayerProfile->Coins() + 100);
    Send(ServerRequests::AddCurrency());
    // Logged after the addition, so the figure includes the reward: 350 in the case above, or 0
    // without a profile.
    AdsManager::LogEvent("Vide Ad Rewarded: Orvik",
                         {{"Rewareded Event ", UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0}});
}
