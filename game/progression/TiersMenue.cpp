/*
 * Turns taps on the tier picker and level buttons into a selected race and starts it once its
 * gates pass. A picker button calls OpenTier, which sets tier_no; level handlers then call
 * SelectTrack, and later steps read the choice back from UserPrefs::currentRaceInfo. Continue
 * feeds that race, the camel, the balances and the medical result to RaceGates, and StartRace
 * loads the scene. Buying a tournament takes the price locally, asks the server, and opens the
 * levels when the reply arrives. Lock overlays set by initTiersState also serve as state: the mode
 * tabs test whether they are active.
 */
#include "game/progression/TiersMenue.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/progression/TierProgress.h"
#include "game/race/RaceGates.h"
#include "game/race/RaceHooks.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkConstants.h"
#include "game/server/NetworkManager.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

namespace {

constexpr int kLobbyScene = 5;
const Color kTabOn(254 / 255.0f, 187 / 255.0f, 13 / 255.0f, 1);
const Color kLevelNormal(0.8f, 0.45f, 0.15f, 1);
const Color kLevelSelected(0.99f, 0.73f, 0.05f, 1);
const Color kPassed(0.15f, 0.65f, 0.2f, 1);
const Color kFailed(0.8f, 0.1f, 0.1f, 1);

using lookup::Child;
using lookup::SetActive;
// Overload for Ref fields, so they can be passed under the same name as the raw pointers that
// Child returns.
void SetActive(const Ref<GameObject>& go, bool on) { SetActive(go.Get(), on); }
// Hides the button's whole object instead of just disabling it. An empty reference is skipped, so
// a layout may leave the button out.
void ShowButton(const Ref<Button>& b, bool on) {
    if (Button* x = b.Get()) x->gameObject().SetActive(on);
}
// The screen's labels show data (prices, names, lengths, percentages): their direction
// follows their own letters.
void SetLabel(GameObject* go, std::string_view path, const std::string& text) {
    if (GameObject* c = Child(go, path))
        if (auto* t = c->GetComponent<Text>()) Localize::SetDataText(t, text);
}
void SetLabel(const Ref<Text>& t, const std::string& text) { Localize::SetDataText(t.Get(), text); }
// A sprite from a pair when the layout has one; otherwise a colour tells the states apart.
void Paint(Image* img, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i, Color fallback) {
    // A usable sprite leaves the image's colour untouched. An index past the list or an empty slot
    // falls back to the colour: with one sprite loaded, state 0 shows the sprite and state 1 shows
    // the fallback.
    if (!img) return;
    if (i < sprites.size() && sprites[i])
        img->sprite = sprites[i];
    else
        img->color = fallback;
}
// With no profile loaded both balances count as zero, so price checks see an empty purse instead
// of a null pointer.
std::int64_t Coins() { return UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0; }
std::int64_t Gems() { return UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Gems() : 0; }
std::string Tr(std::string_view term) { return Localization::GetTranslation(term); }

}  // namespace

// ---- creation and showing ----------------------------------------------------------------

void TiersMenue::Reflect(TypeBuilder<TiersMenue>& t) {
    // The strings must match the names the layout uses for these fields. loadingScreen and the
    // three page lists are absent because Awake finds them itself.
    t.Field("TierSelection", &TiersMenue::TierSelection)
        .Field("tierBase", &TiersMenue::tierBase)
        .Field("singleBtn", &TiersMenue::singleBtn)
        .Field("tournamentBtn", &TiersMenue::tournamentBtn)
        .Field("spritesSingle", &TiersMenue::spritesSingle)
        .Field("spritesTournament", &TiersMenue::spritesTournament)
        .Field("selectedSprite", &TiersMenue::selectedSprite)
        .Field("medicalImage", &TiersMenue::medicalImage)
        .Field("medicalReportSprites", &TiersMenue::medicalReportSprites)
        .Field("stamina_text", &TiersMenue::stamina_text)
        .Field("energy_text", &TiersMenue::energy_text)
        .Field("cleanliness_text", &TiersMenue::cleanliness_text)
        .Field("tier_text", &TiersMenue::tier_text)
        .Field("ContinueBtn", &TiersMenue::ContinueBtn)
        .Field("BackBtn", &TiersMenue::BackBtn)
        .Field("SkipBtn", &TiersMenue::SkipBtn)
        .Field("MultiplayerButton", &TiersMenue::MultiplayerButton)
        .Field("MedicalButton", &TiersMenue::MedicalButton)
        .Field("MedicalContinueButton", &TiersMenue::MedicalContinueButton)
        .Field("PreviousTierButton", &TiersMenue::PreviousTierButton)
        .Field("TrainingNoButton", &TiersMenue::TrainingNoButton)
        .Field("MedicalReportDialoge", &TiersMenue::MedicalReportDialoge)
        .Field("MedicalReportConfirmPopUp", &TiersMenue::MedicalReportConfirmPopUp)
        .Field("ContinueBtninfo", &TiersMenue::ContinueBtninfo)
        .Field("MedicalBtninfo", &TiersMenue::MedicalBtninfo)
        .Field("BackLayer", &TiersMenue::BackLayer);
}

// Order matters here: the page lists must be filled before the level buttons can be wired, and
// both before initTiersState walks the pages.
void TiersMenue::Awake() {
    loadingScreen = ShellUi::Sibling(*this, "LoadingScene_2");
    // Wires one button if it exists. The subscription is stored in wiring_, which lives as long as
    // the screen, and the click sound plays before the action, which may load another scene.
    auto bind = [this](Button* b, std::function<void()> action) {
        if (!b) return;
        wiring_.push_back(b->onClick.Subscribe([action] {
            GameManager::PlayClick();
            action();
        }));
    };
    bind(BackBtn.Get(), [this] { OnBack(); });
    bind(ContinueBtn.Get(), [this] { race_continueBtn(); });
    bind(SkipBtn.Get(), [this] { SkipReport(); });
    bind(MultiplayerButton.Get(), [this] { MultiplayerBtn(); });
    bind(MedicalButton.Get(), [this] { MedicalBtn(); });
    bind(MedicalContinueButton.Get(), [this] { MedicalBtn_Continue(); });
    bind(PreviousTierButton.Get(), [this] { TierPervious(); });
    bind(TrainingNoButton.Get(), [this] { CamelTraining_No(); });
    // The tabs are held as Image references, so the Button is fetched from the same object.
    if (singleBtn) bind(singleBtn->gameObject().GetComponent<Button>(), [this] { SingleplayerBtn(); });
    if (tournamentBtn) bind(tournamentBtn->gameObject().GetComponent<Button>(), [this] { TournamentBtn(); });

    Tiers.clear();
    SinglePlayerLevels.clear();
    TournamentLevels.clear();
    if (GameObject* base = tierBase.Get()) {
        Transform& t = base->transform();
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject& panel = t.GetChild(i)->gameObject();
            // Other children of tierBase, such as BackLayer, are passed over. The number in the
            // name is not read: the first match becomes index 0 and stands for tier 1, so the
            // order of the children in the layout decides the tier.
            if (panel.name.find("tier") == std::string::npos) continue;
            Tiers.emplace_back(&panel);
            // The three lists grow together, even when a panel is not found, so one index refers
            // to the same tier in each. Skipping a missing panel would shift the tiers after it.
            SinglePlayerLevels.emplace_back(Child(&panel, "SinglePlayerLevels"));
            TournamentLevels.emplace_back(Child(&panel, "TournamentLevels"));
        }
    } else {
        spdlog::warn("TiersMenue \"{}\": no tierBase; the screen has no tier pages", gameObject().name);
    }
    // Each level button passes its level number; a button acts on the tier page it is on.
    for (std::size_t i = 0; i < Tiers.size(); ++i) {
        for (bool tournament : {false, true}) {
            const auto buttons = LevelButtons(static_cast<std::int32_t>(i), tournament);
            for (std::size_t k = 0; k < buttons.size(); ++k) {
                // The level number comes from the button's position under "Content": position 0 is
                // level 1. The handler captures no tier, since it works on tier_no at the time of
                // the click.
                const int level = static_cast<int>(k) + 1;
                bind(buttons[k]->GetComponent<Button>(), [this, tournament, level] {
                    if (tournament)
                        Tournament_Levels(level);
                    else
                        SinglePlayer_Levels(level);
                });
            }
        }
        if (GameObject* tp = TournamentLevels[i].Get())
            if (GameObject* unlock = Child(tp, "Tlocked/UnlockBtn")) {
                // A checked reference is captured instead of the raw pointer, so the handler can
                // tell at click time whether the button still exists.
                Ref<GameObject> u(unlock);
                bind(unlock->GetComponent<Button>(), [this, u] {
                    if (GameObject* g = u.Get()) unlockTournament(*g);
                });
            }
    }
    // Locks and prices are set once at creation; later showings refresh them through OnEnable.
    if (isFirstCall) {
        isFirstCall = false;
        initTiersState();
        SetActive(MedicalReportDialoge, false);
    }
}

void TiersMenue::OnEnable() {
    // Awake clears isFirstCall, so a showing after it rereads the counters, which a race may have
    // raised while the screen was hidden.
    if (hasStarted() || !isFirstCall) initTiersState();
    // The medical stamp belongs to a chosen race, so it stays hidden until a mode tab or a level
    // choice shows it again.
    if (medicalImage) medicalImage->gameObject().SetActive(false);
    // The tutorial may have ended elsewhere (the app left in the background): no hint stays.
    if (!InTutorial()) ShowTutorialHints(false, false);
}

// Takes a zero-based page index. An index out of range or a panel without "Content" gives an empty
// list, so callers can loop without checking. The pointers are raw and are meant for immediate
// use, not for keeping.
std::vector<GameObject*> TiersMenue::LevelButtons(std::int32_t i, bool tournament) const {
    std::vector<GameObject*> out;
    const auto& panels = tournament ? TournamentLevels : SinglePlayerLevels;
    if (i < 0 || i >= static_cast<std::int32_t>(panels.size())) return out;
    GameObject* content = Child(panels[static_cast<std::size_t>(i)].Get(), "Content");
    if (!content) return out;
    Transform& t = content->transform();
    for (int c = 0; c < t.childCount(); ++c) out.push_back(&t.GetChild(c)->gameObject());
    return out;
}

// Tier n and level k both count from 1. For a tournament k has no effect, because its labels
// depend on the tier alone.
void TiersMenue::FillLevelButton(GameObject& b, bool open, std::int32_t n, std::int32_t k, bool tournament) {
    if (auto* button = b.GetComponent<Button>()) button->interactable = open;
    SetActive(Child(&b, "reward"), open);
    SetActive(Child(&b, "required"), open);
    SetActive(Child(&b, "locked"), !open);
    // A closed button keeps its old label texts, which are hidden with their groups; they are
    // written afresh when it opens.
    if (!open) return;
    const auto l = tournament ? TierProgress::TournamentLabels(n) : TierProgress::SingleLevelLabels(n, k);
    SetLabel(&b, "reward/pointsBar/coins-text", std::to_string(l.rewardCoins));
    SetLabel(&b, "reward/pointsBar/gems-text", std::to_string(l.rewardGems));
    SetLabel(&b, "required/pointsBar/coins-text", std::to_string(l.requiredCoins));
    SetLabel(&b, "required/pointsBar/gems-text", std::to_string(l.requiredGems));
}

// Rebuilds the locks and level buttons of all pages from the stored counters. Call it after a
// counter changes, as the purchase reply does, or the overlays that SwitchMode and TournamentBtn
// test will be out of date.
void TiersMenue::initTiersState() {
    unlockedTiers = TierProgress::UnlockedTiers();
    Tier_TournamentUnlock = TierProgress::TournamentsBought();
    for (std::size_t i = 0; i < Tiers.size(); ++i) {
        // The index counts from 0 and the counter from 1: with 3 tiers unlocked, pages 0 to 2 lose
        // the overlay and page 3 keeps it.
        SetActive(Child(Tiers[i].Get(), "locked"), static_cast<std::int32_t>(i) >= unlockedTiers);
        // The tournament lock is found by position, as the panel's second child, and TournamentBtn
        // does the same. Reordering the panel's children would make both act on the wrong object.
        if (GameObject* tp = TournamentLevels[i].Get())
            if (tp->transform().childCount() > 1)
                tp->transform().GetChild(1)->gameObject().SetActive(static_cast<std::int32_t>(i) >=
                                                                    Tier_TournamentUnlock);
    }
    // Here n is the tier number used by the counters, while LevelButtons wants the index, hence n
    // - 1. With 4 open levels, buttons 0 to 3 open and are filled as levels 1 to 4.
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(Tiers.size()); ++n) {
        const std::int32_t open = TierProgress::OpenLevels(n);
        const auto singles = LevelButtons(n - 1, false);
        for (std::size_t i = 0; i < singles.size(); ++i)
            FillLevelButton(*singles[i], static_cast<std::int32_t>(i) < open, n, static_cast<std::int32_t>(i) + 1,
                            false);
        const std::int32_t openT = TierProgress::OpenTournamentLevels(n);
        const auto tournaments = LevelButtons(n - 1, true);
        for (std::size_t i = 0; i < tournaments.size(); ++i)
            FillLevelButton(*tournaments[i], static_cast<std::int32_t>(i) < openT, n, static_cast<std::int32_t>(i) + 1,
                            true);
    }
}

// ---- tier pages and tabs -----------------------------------------------------------------

GameObject* TiersMenue::TierPanel() const {
    // Null when tier_no has no page, for example when the layout holds fewer tier pages than the
    // picker has buttons.
    return tier_no >= 0 && tier_no < static_cast<std::int32_t>(Tiers.size()) ? Tiers[tier_no].Get() : nullptr;
}

GameObject* TiersMenue::LevelPanel(bool tournament) const {
    const auto& panels = tournament ? TournamentLevels : SinglePlayerLevels;
    return tier_no >= 0 && tier_no < static_cast<std::int32_t>(panels.size()) ? panels[tier_no].Get() : nullptr;
}

// Lights one tab and dims the other in the same call, so the two cannot disagree.
void TiersMenue::SetTabs(bool single) {
    auto paint = [](Image* tab, const std::vector<std::shared_ptr<Sprite>>& sprites, bool on) {
        if (!tab) return;
        // Sprite 0 is the resting look and sprite 1 the lit one. With fewer than two sprites the
        // image is left alone, and the "Selected" mark and the label colour still show the state.
        if (sprites.size() >= 2) tab->sprite = sprites[on ? 1 : 0];
        SetActive(Child(&tab->gameObject(), "Selected"), on);
        GameObject* lbl = Child(&tab->gameObject(), "Lbl");
        // Without a child named "Lbl" the first child is tried as the label; if that holds no
        // Text, no colour changes.
        if (!lbl && tab->transform().childCount() > 0) lbl = &tab->transform().GetChild(0)->gameObject();
        if (lbl)
            if (auto* t = lbl->GetComponent<Text>()) t->color = on ? kTabOn : Color::white();
    };
    paint(singleBtn.Get(), spritesSingle, single);
    paint(tournamentBtn.Get(), spritesTournament, !single);
}

void TiersMenue::ShowLevelPanel(bool single) {
    SetActive(LevelPanel(false), single);
    SetActive(LevelPanel(true), !single);
    // LevelButtons takes a tournament flag, so !single picks the panel just shown. Its buttons all
    // go back to the normal look, and none is marked until Highlight runs.
    for (GameObject* b : LevelButtons(tier_no, !single))
        Paint(b->GetComponent<Image>(), selectedSprite, 0, kLevelNormal);
}

// Repaints all the buttons of the panel, not just the new one, so the previous choice loses its
// mark. A level_no that has no button clears the marking.
void TiersMenue::Highlight(bool tournament, int level_no) {
    const auto buttons = LevelButtons(tier_no, tournament);
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        const bool on = static_cast<int>(k) + 1 == level_no;
        Paint(buttons[k]->GetComponent<Image>(), selectedSprite, on ? 1 : 0, on ? kLevelSelected : kLevelNormal);
    }
}

// The mode, tabs and panel change even on a locked tier; the result just tells the caller not to
// choose a level.
bool TiersMenue::SwitchMode(bool single) {
    if (medicalImage) medicalImage->gameObject().SetActive(true);
    isSingleRace = single;
    SetTabs(single);
    ShowLevelPanel(single);
    GameObject* panel = TierPanel();
    // The overlay's own state is the test here, not the unlock counter, and a page without a
    // "locked" child counts as open.
    if (GameObject* locked = Child(panel, "locked"); locked && locked->activeSelf()) {
        SetActive(Child(panel, "TrackInfo"), false);
        ShowButton(ContinueBtn, false);
        return false;
    }
    return true;
}

// Switching to this tab picks level 1 straight away, so there is a selected race and Continue can
// be used without a further tap.
void TiersMenue::SingleplayerBtn() {
    if (!SwitchMode(true)) return;
    SinglePlayer_Levels(1);
    const auto buttons = LevelButtons(tier_no, false);
    // The first level is shown open here whatever the level counter says, which overrides the look
    // initTiersState gave it.
    if (!buttons.empty()) FillLevelButton(*buttons[0], true, tier_no + 1, 1, false);
    UpdateTrackInfo();
    UserPrefs::SelectTrack(tier_no + 1, 1, false);
}

// Selects level 1 before looking at the purchase lock, so the track and medical labels are already
// those of the tournament.
void TiersMenue::TournamentBtn() {
    if (!SwitchMode(false)) return;
    GameObject* panel = TierPanel();
    Tournament_Levels(1);
    const auto buttons = LevelButtons(tier_no, true);
    GameObject* first = buttons.empty() ? nullptr : buttons[0];
    GameObject* tp = LevelPanel(true);
    GameObject* tlocked = tp && tp->transform().childCount() > 1 ? &tp->transform().GetChild(1)->gameObject() : nullptr;
    // Tournament_Levels has just shown Continue and the track info. An unbought tournament takes
    // both back, so this test has to come after that call.
    if (tlocked && tlocked->activeSelf()) {
        SetActive(Child(panel, "TrackInfo"), false);
        // The first button is put back to its locked look, with its prices hidden.
        if (first) {
            SetActive(Child(first, "reward"), false);
            SetActive(Child(first, "required"), false);
            SetActive(Child(first, "locked"), true);
        }
        ShowButton(ContinueBtn, false);
        return;
    }
    if (first) FillLevelButton(*first, true, tier_no + 1, 1, true);
    UserPrefs::SelectTrack(tier_no + 1, 1, true);
    UpdateTrackInfo();
}

void TiersMenue::OpenTier(std::int32_t t) {
    SetActive(tierBase, true);
    SetActive(TierSelection, false);
    // The picker counts from 1 and tier_no from 0: button 3 gives tier_no 2, and SelectTrack later
    // gets tier_no + 1, which is 3 again. It must be set before SingleplayerBtn, whose page
    // look-ups all use it.
    tier_no = t - 1;
    SingleplayerBtn();
    isFirstScreen = false;
    OpenTierNo();
}

// Brings the page of tier_no to its starting state: single mode, level 1 chosen. Continue is
// hidden at the start and comes back through SinglePlayer_Levels.
void TiersMenue::OpenTierNo() {
    ShowButton(ContinueBtn, false);
    for (std::size_t i = 0; i < Tiers.size(); ++i) SetActive(Tiers[i], static_cast<std::int32_t>(i) == tier_no);
    SetTabs(true);
    isSingleRace = true;
    ShowLevelPanel(true);
    SinglePlayer_Levels(1);
    SetLabel(tier_text, TierProgress::TierText(tier_no + 1));
    // A player in the tutorial is shown the way into the first race.
    if (InTutorial() && !(MedicalBtninfo && MedicalBtninfo->activeSelf())) ShowTutorialHints(true, false);
}

// Steps one tier down and stops at the first. Continue is hidden first and returns only if the
// selected race belongs to the page now shown.
void TiersMenue::TierPervious() {
    ShowButton(ContinueBtn, false);
    if (tier_no > 0) {
        --tier_no;
        for (std::size_t i = 0; i < Tiers.size(); ++i) SetActive(Tiers[i], static_cast<std::int32_t>(i) == tier_no);
        SetTabs(true);
        isSingleRace = true;
        ShowLevelPanel(true);
        const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
        // tierNo counts from 1: going from tier 3 to tier 2 leaves tier_no at 1, so a race with
        // tierNo 2 matches. Without a match no level is marked and the player has to tap one to
        // get Continue back.
        if (race && race->tierNo == tier_no + 1) {
            if (race->isTournament) {
                // The page was just set up in single mode, so a selected tournament race has to
                // turn the tabs and the panel over again.
                SetTabs(false);
                isSingleRace = false;
                ShowLevelPanel(false);
            } else {
                SinglePlayer_Levels(1);
            }
            ShowButton(ContinueBtn, true);
        }
    }
    SetLabel(tier_text, TierProgress::TierText(tier_no + 1));
}

void TiersMenue::OnBack() {
    // Back works in two steps: from a tier page to the picker, and from the picker to the main
    // menu. isFirstScreen tells them apart and is cleared by OpenTier.
    if (!isFirstScreen) {
        SetActive(TierSelection, true);
        SetActive(tierBase, false);
        ShowButton(ContinueBtn, false);
        if (medicalImage) medicalImage->gameObject().SetActive(false);
        ShowTutorialHints(false, false);
        isFirstScreen = true;
        return;
    }
    ShellUi::ShowSibling(*this, "MainMenu");
    gameObject().SetActive(false);
}

// ---- levels ------------------------------------------------------------------------------

void TiersMenue::SinglePlayer_Levels(int level_no) {
    ShowButton(ContinueBtn, true);
    tier_level = level_no;
    Highlight(false, level_no);
    // Must run before AfterLevelChoice, which reads the selected race back from
    // UserPrefs::currentRaceInfo for the labels and the medical check.
    UserPrefs::SelectTrack(tier_no + 1, level_no, false);
    RaceHooks::Log("User Select level: ", " SelectLevel Event ", std::int64_t{tier_level});
    AfterLevelChoice();
}

void TiersMenue::Tournament_Levels(int level_no) {
    ShowButton(ContinueBtn, true);
    tier_level = level_no;
    Highlight(true, level_no);
    UserPrefs::SelectTrack(tier_no + 1, level_no, true);
    // The logged tier is the zero-based tier_no, so tier 1 is reported as 0, while the level below
    // counts from 1.
    RaceHooks::Log("Current Tournament Tier: ", " Current_Tier Event ", std::int64_t{tier_no});
    RaceHooks::Log("Current Tournament's level: ", " Tournament_level Event ", std::int64_t{level_no});
    AfterLevelChoice();
}

// The common end of both level handlers. With no selected race the three percentage labels keep
// their earlier text.
void TiersMenue::AfterLevelChoice() {
    if (const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get()) {
        SetLabel(stamina_text, std::to_string(race->deductHealth) + "%");
        SetLabel(energy_text, std::to_string(race->deductEnergy) + "%");
        SetLabel(cleanliness_text, std::to_string(race->deductCleaniness) + "%");
    }
    MedicalStatus();
    // CheckContinue receives this flag and StartRace tests it again; it stays set until a race
    // starts.
    levelSelected = true;
    UpdateTrackInfo();
}

void TiersMenue::UpdateTrackInfo() {
    GameObject* info = Child(TierPanel(), "TrackInfo");
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    // With no race the track is None, which gives three dashes.
    const auto t = TierProgress::TrackInfoOf(race ? race->currentTrack : CurrentRaceBO::Track::None);
    // The dash is a placeholder and not a translation term, so it is never looked up. The length
    // is shown as it is in both languages.
    const bool ar = Localization::IsArabic() && t.country != "-";
    SetLabel(info, "country", ar ? Tr(t.country) : t.country);
    SetLabel(info, "track", ar ? Tr(t.track) : t.track);
    SetLabel(info, "length", t.length);
    SetActive(info, true);
    if (race)
        RaceHooks::Log("User Track Info: ", " Track_Name Event ",
                       AnalyticsValue{std::string(ToString(race->currentTrack))});
}

// ---- gates and start ---------------------------------------------------------------------

void TiersMenue::ShowTutorialHints(bool continueHint, bool medicalHint) {
    // Sets all three objects on each call, so showing one hint removes the other and (false,
    // false) clears both. The dimming layer and the medical pointer always change together.
    SetActive(ContinueBtninfo, continueHint);
    SetActive(BackLayer, medicalHint);
    SetActive(MedicalBtninfo, medicalHint);
}

// Both marks must agree: the profile still flags the tutorial and the stored key is still 0.
// Either one alone can end the hints.
bool TiersMenue::InTutorial() const {
    return UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial &&
           PlayerPrefs::GetInt(UserPrefs::Keys::IsTutorial, 0) == 0;
}

void TiersMenue::Refuse(const std::string& title, const std::string& text, Transform* parent) {
    // By default the dialogue hangs from the screen's parent, so it is not a child of the screen
    // itself. A screen without a parent carries it.
    if (!parent) parent = transform().parent() ? transform().parent() : &transform();
    GameManager::CreateDialogue(parent, title, text, {Note::ButtonType::Ok});
}

void TiersMenue::race_continueBtn() {
    using RaceGates::Gate;
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    // The values are matched by position, so their order must follow the fields of ContinueInput.
    // The race may be null here.
    RaceGates::ContinueInput in{Coins(),
                                Gems(),
                                race,
                                camel,
                                isMedicalApproved,
                                UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->CurrentJockeyLevel : 0,
                                levelSelected};
    const Gate gate = RaceGates::CheckContinue(in);
    // The message is shown ahead of the switch, so a gate that has a refusal text needs no case of
    // its own; the switch adds what has to happen besides.
    if (const RaceGates::Refusal* r = RaceGates::RefusalOf(gate))
        Refuse(RaceGates::RefusalTitle(*r), RaceGates::RefusalText(*r));
    switch (gate) {
        case Gate::TooYoung:
        case Gate::Medical:
            if (InTutorial()) ShowTutorialHints(false, true);
            if (gate == Gate::Medical) {
                // The report opens with the failed stamp and the paid way past it.
                isMedicalApproved = false;
                ShowButton(SkipBtn, true);
                MedicalBtn();
            }
            return;
        case Gate::TooOld:
            // Tests the profile's flag alone, not InTutorial, so the tutorial is ended even when
            // the stored key has already silenced the hints. The race does not start.
            if (UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial) {
                UserPrefs::PlayerProfile->isTutorial = false;
                UpdateTutorial();
                ShowTutorialHints(false, false);
            }
            return;
        case Gate::Passed:
            StartRace();
            return;
        default:
            return;
    }
}

// SkipReport also comes here without going through CheckContinue, so the level and the race are
// tested again.
void TiersMenue::StartRace() {
    if (!levelSelected || !UserPrefs::currentRaceInfo) return;
    if (UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial) {
        UserPrefs::PlayerProfile->isTutorial = false;
        SetActive(ContinueBtninfo, false);
        UpdateTutorial();
    }
    // Cleared before loading, so a second call returns at the top until a level is chosen again.
    levelSelected = false;
    // The race scene tells an offline race from an online one by the room service's mode.
    RaceHooks::SetOfflineMode(true);
    SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
}

// Both callers clear the profile's flag first, so the hints stop even when there is no
// NetworkManager and no request goes out.
void TiersMenue::UpdateTutorial() {
    // The race scene loads right after: the request must outlive this screen.
    if (NetworkManager* nm = NetworkManager::Instance())
        NetworkManager::Send(*nm, ServerRequests::UpdateTutorial(), &gameObject());
}

void TiersMenue::MultiplayerBtn() {
    using RaceGates::Gate;
    // The lobby check needs no level and no medical report, just the camel and the coins.
    const Gate gate = RaceGates::CheckLobby(RaceGates::CurrentCamel(false), Coins(), false);
    if (const RaceGates::Refusal* r = RaceGates::RefusalOf(gate)) {
        Refuse(RaceGates::RefusalTitle(*r), RaceGates::RefusalText(*r));
        return;
    }
    // A gate that did not pass but has no message also stops here, without a dialogue.
    if (gate != Gate::Passed) return;
    if (singleBtn && spritesSingle.size() >= 1) singleBtn->sprite = spritesSingle[0];
    if (tournamentBtn && spritesTournament.size() >= 1) tournamentBtn->sprite = spritesTournament[0];
    ShellUi::ShowSibling(*this, "LoadingScene");
    RaceHooks::Log("User Play Multiplayer Mode: ", " MultiPlayer Event ",
                   AnalyticsValue{UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->UserName : std::string()});
    SceneManager::LoadScene(kLobbyScene);
}

// ---- medical report ----------------------------------------------------------------------

void TiersMenue::MedicalStatus() {
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    // Without a camel or a race the last result and stamp stay as they were.
    if (!camel || !race) return;
    // The result depends on the race as well as the camel, so it is worked out again at each level
    // choice. race_continueBtn passes the stored value to the gates.
    isMedicalApproved = RaceGates::MedicalPasses(*camel, *race);
    // Sprite 0 is the passed stamp and sprite 1 the failed one; without sprites, green and red
    // take their place.
    Paint(medicalImage.Get(), medicalReportSprites, isMedicalApproved ? 0 : 1, isMedicalApproved ? kPassed : kFailed);
    if (medicalImage) medicalImage->gameObject().SetActive(true);
}

void TiersMenue::MedicalBtn() {
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    GameObject* d = MedicalReportDialoge.Get();
    if (!camel || !d) return;
    // The cast drops the fraction and does not round: 79.9 is shown as "79%".
    auto pct = [](float v) { return std::to_string(static_cast<long long>(v)) + "%"; };
    SetLabel(d, "medical_report/Name/Lbl", camel->Name);
    SetLabel(d, "medical_report/CamelHealth/Lbl", pct(camel->Health));
    SetLabel(d, "medical_report/CamelEnergy/Lbl", pct(camel->Energy));
    SetLabel(d, "medical_report/FoodQuality/Lbl", std::to_string(camel->FoodQuality) + "%");
    SetLabel(d, "medical_report/Cleaness/Lbl", std::to_string(camel->CamelCleanliness));
    SetLabel(d, "medical_report/MedineQuality/Lbl", std::to_string(camel->MedicineQuality));
    SetLabel(d, "medical_report/Age/Lbl", std::to_string(camel->Age));
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    // With no race selected the report is stamped as failed. The result is computed afresh here,
    // and isMedicalApproved is neither read nor changed.
    const bool passed = race && RaceGates::MedicalPasses(*camel, *race);
    ShellUi::ShowReportStamp(Child(d, "medical_report/camelImage"), passed);
    d->SetActive(true);
}

void TiersMenue::MedicalBtn_Continue() {
    SetActive(MedicalReportDialoge, false);
    // The report the medical hint pointed at has been read.
    SetActive(BackLayer, false);
    SetActive(MedicalBtninfo, false);
}
void TiersMenue::CamelTraining_No() { SetActive(MedicalReportConfirmPopUp, false); }

void TiersMenue::SkipReport() {
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    if (!p || !race) return;
    // Both balances are tested before either is charged, so being short of one currency costs
    // nothing of the other.
    if (p->Gems() < RaceGates::SkipGems || p->Coins() < RaceGates::SkipCoins) {
        Refuse(Localized(Constants::Error, Constants::Error),
               Localized(Constants::NotEnoughCurrency, "Not enough credit"), &transform().root());
        return;
    }
    p->SetGems(p->Gems() - RaceGates::SkipGems);
    p->SetCoins(p->Coins() - RaceGates::SkipCoins);
    // Has to be set before StartRace, which loads the race scene.
    race->isSkip = true;
    StartRace();  // no jockey check on this way in
}

// ---- tournament purchase -----------------------------------------------------------------

void TiersMenue::unlockTournament(GameObject& unlockButton) {
    // The price is read from the button's own labels, and the whole text must be one non-negative
    // number: "250" reads, while "2,500", "250 " and an empty label do not. from_chars stops at
    // the comma, so the end check fails.
    auto read = [&](const char* path, std::int32_t& out) {
        GameObject* g = Child(&unlockButton, path);
        const Text* t = g ? g->GetComponent<Text>() : nullptr;
        if (!t) return false;
        const std::string& s = t->text;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && end == s.data() + s.size() && out >= 0;
    };
    // The two fields keep the price until the player answers, and Temp_YesClickEvent charges
    // exactly these amounts.
    if (!read("CoinsImage/Tcoins_text", coinsTemp) || !read("GermsImage/Tgems_text", gemsTemp)) {
        spdlog::error("TiersMenue: the tournament's unlock price on \"{}\" does not read", unlockButton.name);
        return;
    }
    const std::string c = std::to_string(coinsTemp), g = std::to_string(gemsTemp);
    const bool ar = Localization::IsArabic();
    // With a price of 500 and 20, the English text is filled with "500 Coins & 20 Gems?". Nothing
    // is charged yet, and No has no handler here.
    Note* note = GameManager::CreateDialogue(
        &transform().root(), ar ? Tr("Buy") : std::string("BUY"),
        ar ? Localization::Format(Tr("Do You Want to Unlock for {0}"), {c + Tr("Coins") + " & " + g + " " + Tr("Gems")})
           : Localization::Format(Constants::PurchaseItem, {c + " Coins & " + g + " Gems?"}),
        {Note::ButtonType::Yes, Note::ButtonType::No});
    if (!note) return;
    // The dialogue sits under the root and may outlast this screen, so its handler holds a checked
    // reference. The subscription is handed to the note with Keep.
    Ref<TiersMenue> self(this);
    note->Keep(note->YesClickEvent.Subscribe([self](GameObject&) {
        if (TiersMenue* s = self.Get()) s->Temp_YesClickEvent();
    }));
}

void TiersMenue::Temp_YesClickEvent() {
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!p) return;
    // The balance is tested when the player says yes, not when the question is asked, so it
    // reflects what the player holds at that moment.
    if (p->Coins() < coinsTemp || p->Gems() < gemsTemp) {
        Refuse(Localized(Constants::Error, Constants::Error),
               Localized(Constants::NotEnoughCurrency, "Not enough credit"), &transform().root());
        return;
    }
    p->SetCoins(p->Coins() - coinsTemp);
    p->SetGems(p->Gems() - gemsTemp);
    // The loading cover stays up until UserProfileResponse or UpdateCurrencyFailed takes it away.
    ShellUi::ShowLoading(loadingScreen.Get(), Constants::LoadingData);
    Send(ServerRequests::DeductCurrency(coinsTemp, gemsTemp));
}

// ---- replies -----------------------------------------------------------------------------

void TiersMenue::UserProfileResponse(const std::string& result) {
    ShellUi::HideLoading(loadingScreen.Get());
    // Just the exact text "true" counts as a completed purchase; with any other reply no
    // tournament is opened.
    if (result != "true") return;
    // The counter must be raised first: initTiersState then removes the purchase lock, and
    // TournamentBtn, which tests that lock, can select level 1 and show Continue.
    TierProgress::RecordTournamentBought(tier_no + 1);
    Tier_TournamentUnlock = TierProgress::TournamentsBought();
    initTiersState();
    TournamentBtn();
    GameManager::CreateDialogue(&transform(), "", Localized(Constants::PurchasedSuccessfully, "Purchase_Successfully"),
                                {Note::ButtonType::Ok});
    RaceHooks::Log("Total Tiers Tournament Unlock: ", " Unlock_Total_T_T Event ", std::int64_t{Tier_TournamentUnlock});
}

void TiersMenue::UpdateCurrencyFailed() {
    // The price came off on screen before the server answered; the server's balance is
    // the one that counts, so take it back from there and say the purchase did not go.
    ShellUi::HideLoading(loadingScreen.Get());
    ParseManager::RefreshProfile(nullptr);
    Refuse(Localized(Constants::Error, Constants::Error), Localized(Constants::UpgradeFailed, "Try_Again_Later"));
}

void TiersMenue::APIResponse(const nlohmann::json* report) {
    // A null report is caught before it is read, and JSON without "global" leaves the dialogue as
    // it is.
    if (report && report->is_object() && report->contains("global")) SetActive(MedicalReportDialoge, true);
}

// ---- TierUnlockingMech -------------------------------------------------------------------

void TierUnlockingMech::Reflect(TypeBuilder<TierUnlockingMech>& t) {
    t.Field("tierBase", &TierUnlockingMech::tierBase)
        .Field("tiersMenue", &TierUnlockingMech::tiersMenue)
        .Field("sprites", &TierUnlockingMech::sprites);
}

// The whole object name must be a number: "7" gives 7, while "tier7", "7a" and an empty name give
// 0. Callers treat anything below 1 as no tier.
std::int32_t TierUnlockingMech::Tier() const {
    std::int32_t t = 0;
    const std::string& n = gameObject().name;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), t);
    return ec == std::errc() && end == n.data() + n.size() ? t : 0;
}

void TierUnlockingMech::Awake() {
    const std::int32_t t = Tier();
    if (t < 1) spdlog::warn("TierUnlockingMech: the button \"{}\" is not named by a tier number", gameObject().name);
    auto* button = GetComponent<Button>();
    // With 3 tiers unlocked, button "3" opens and "4" stays locked. The test for t >= 1 is needed
    // because a misnamed button has tier 0, which would otherwise pass as unlocked.
    const bool open = t >= 1 && TierProgress::UnlockedTiers() >= t;
    GameObject& go = gameObject();
    SetActive(Child(&go, "lock"), !open);
    SetActive(Child(&go, "txt"), open);
    SetActive(Child(&go, "name"), open);
    if (button) {
        button->interactable = open;
        // Subscribed once here, even for a locked button, so a tier that opens later needs no new
        // wiring: OnEnable just makes the button interactable.
        click_ = button->onClick.Subscribe([this] {
            GameManager::PlayClick();
            if (TiersMenue* m = tiersMenue.Get()) m->OpenTier(Tier());
        });
    }
}

// Repeats the lock test at each showing, because a race may have unlocked a tier since Awake. It
// does not subscribe again, which would make one click open the tier twice.
void TierUnlockingMech::OnEnable() {
    const std::int32_t t = Tier();
    const bool open = t >= 1 && TierProgress::UnlockedTiers() >= t;
    if (auto* button = GetComponent<Button>()) button->interactable = open;
    GameObject& go = gameObject();
    SetActive(Child(&go, "lock"), !open);
    SetActive(Child(&go, "txt"), open);
    SetActive(Child(&go, "name"), open);
}
