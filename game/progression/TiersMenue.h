#pragma once
// TiersMenue: the tiers screen (object "Tiers"), where the player picks a tier and a level
// and enters an offline race through its gates; TierUnlockingMech: one button of the tier
// picker (named by its tier number).
//
// Layout the screen reads (names below the screen's object):
//   TierSelection                     the picker page, with the buttons "1" .. "10"
//   tierBase/tier<n>                  a tier page: "locked" overlay, "TrackInfo" (labels
//                                     "track", "country", "length"), "SinglePlayerLevels"
//                                     and "TournamentLevels", each with "Content" holding
//                                     the level buttons "level1"...; the tournament
//                                     panel's second child is its lock "Tlocked" with the
//                                     unlock button "UnlockBtn"
//   ContinueBtninfo, MedicalBtninfo   the tutorial's pointers at Continue and at the
//                                     medical report; tierBase/BackLayer dims the page
//                                     under the second
//   a level button                    "Number", "reward" and "required" (each with
//                                     "pointsBar/coins-text" and "pointsBar/gems-text"),
//                                     "locked"
//
// Sections of the .cpp: creation and showing · tier pages and tabs · levels · gates and
// start · medical report · tournament purchase · replies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class Image;
class Text;
struct Sprite;

class TiersMenue : public MenuScreen, public ProfileReply, public ObjectReply, public CurrencyFailureReply {
public:
    // ---- pages ----
    Ref<GameObject> TierSelection;
    Ref<GameObject> tierBase;
    bool isFirstScreen = true;
    bool isFirstCall = true;
    std::vector<Ref<GameObject>> Tiers;  // gathered at creation: tierBase's children named "tier..."
    std::vector<Ref<GameObject>> SinglePlayerLevels;
    std::vector<Ref<GameObject>> TournamentLevels;

    // ---- state ----
    std::int32_t unlockedTiers = 1;
    std::int32_t Tier_TournamentUnlock = 0;
    std::int32_t tier_no = 0;  // the open tier, 0-based
    std::int32_t tier_level = 0;
    bool levelSelected = false;
    bool isSingleRace = true;
    bool isMedicalApproved = false;
    std::int32_t coinsTemp = 0, gemsTemp = 0;

    // ---- widgets ----
    Ref<Image> singleBtn, tournamentBtn;  // the mode tabs (each also a button)
    std::vector<std::shared_ptr<Sprite>> spritesSingle, spritesTournament, selectedSprite, medicalReportSprites;
    Ref<Image> medicalImage;
    Ref<Text> stamina_text, energy_text, cleanliness_text, tier_text;
    Ref<Button> ContinueBtn, BackBtn, SkipBtn;
    Ref<Button> MultiplayerButton, MedicalButton, MedicalContinueButton, PreviousTierButton, TrainingNoButton;
    Ref<GameObject> MedicalReportDialoge, MedicalReportConfirmPopUp;
    Ref<GameObject> loadingScreen;
    Ref<GameObject> ContinueBtninfo, MedicalBtninfo, BackLayer;

    // ---- operations bound to the widgets ----
    void SingleplayerBtn();
    void TournamentBtn();
    void MultiplayerBtn();
    void SinglePlayer_Levels(int level_no);
    void Tournament_Levels(int level_no);
    void race_continueBtn();
    void MedicalBtn();
    void MedicalBtn_Continue();
    void CamelTraining_Yes() {}
    void CamelTraining_No();
    void TierPervious();
    void SkipReport();
    void unlockTournament(GameObject& unlockButton);
    void Temp_YesClickEvent();
    void OnBack();
    // The picker's button of tier t was pressed.
    void OpenTier(std::int32_t t);

    // ---- steps named after the screen's own routines ----
    void initTiersState();
    void UpdateTrackInfo();
    void MedicalStatus();
    void UpdateTutorial();

    // ---- replies ----
    void UserProfileResponse(const std::string& result) override;
    void APIResponse(const nlohmann::json* report) override;
    // The tournament purchase was refused or failed: the screen recovers.
    void UpdateCurrencyFailed();

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<TiersMenue>& t);

private:
    GameObject* TierPanel() const;
    GameObject* LevelPanel(bool tournament) const;
    std::vector<GameObject*> LevelButtons(std::int32_t tierIndex, bool tournament) const;
    void SetTabs(bool single);
    // The mode tabs' common part; false when the open tier is locked (nothing to choose).
    bool SwitchMode(bool single);
    void ShowLevelPanel(bool single);
    void OpenTierNo();
    void FillLevelButton(GameObject& button, bool open, std::int32_t tier, std::int32_t level, bool tournament);
    void Highlight(bool tournament, int level_no);
    void AfterLevelChoice();
    void StartRace();
    void Refuse(const std::string& title, const std::string& text, Transform* parent = nullptr);
    bool InTutorial() const;
    // The tutorial's pointers: at Continue, or at the medical report over the dimmed page.
    void ShowTutorialHints(bool continueHint, bool medicalHint);
    std::vector<Subscription> wiring_;
};

class TierUnlockingMech : public Behaviour {
public:
    Ref<GameObject> tierBase;
    Ref<TiersMenue> tiersMenue;
    std::vector<std::shared_ptr<Sprite>> sprites;

    std::int32_t Tier() const;
    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<TierUnlockingMech>& t);

private:
    Subscription click_;
};
