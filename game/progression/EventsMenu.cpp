/*
 * Shows the daily or weekly event and starts its race. OnEnable copies the camel in use into
 * CurrentItemTemp and draws the daily tab; IsDailyBtnClicked fills the labels, sets isRaceDaily
 * and decides whether the race button can be pressed. The medical and race buttons pass
 * isRaceDaily on, so they act on the tab drawn last. IsDailyRace then checks age and price, builds
 * the race, stores it in UserPrefs::currentRaceInfo and loads its scene. The static rule functions
 * read no widget or screen state.
 */
#include "game/progression/EventsMenu.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/race/RaceGates.h"
#include "game/race/RaceHooks.h"
#include "game/race/RaceSetup.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

using Track = CurrentRaceBO::Track;

namespace {

// The key is compared with the event's track name; the other two are the texts put on the labels.
struct Venue {
    const char* key;
    const char* track;
    const char* country;
};
constexpr Venue kVenues[] = {
    {"marmoom", "Al-Marmoom", "Dubai"}, {"wathba", "Al-Wathba", "Abu Dhabi"}, {"rehma", "Al-Rehma", "Saudi Arabia"}};

// The comparison is exact and case-sensitive, so "Marmoom" finds nothing. The result points into
// the constant table and never needs freeing; callers must handle null.
const Venue* VenueNamed(std::string_view name) {
    for (const Venue& v : kVenues)
        if (name == v.key) return &v;
    return nullptr;
}

// Fallback tints for the medical status, used when medicalImgs has no sprite for the result.
constexpr Color kPassed{0.15f, 0.6f, 0.2f, 1};
constexpr Color kFailed{0.8f, 0.1f, 0.1f, 1};

// Names shown as they are in English and through their term in Arabic; "---" stays.
void SetName(const Ref<Text>& label, const std::string& name) {
    if (Text* t = label.Get()) Localize::SetText(t, name == "---" ? name : Localized(name, name));
}
void SetData(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) Localize::SetDataText(t, text);
}
// Accepts a null parent and returns null for a missing path, so callers can chain lookups without
// checking each step.
GameObject* Child(GameObject* under, std::string_view path) {
    if (!under) return nullptr;
    Transform* t = under->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}
void SetLabel(GameObject* under, std::string_view path, const std::string& text) {
    if (GameObject* c = Child(under, path))
        if (auto* t = c->GetComponent<Text>()) Localize::SetDataText(t, text);
}
void SetActive(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
// The cast drops the fraction instead of rounding: 79.9 is shown as "79%", although the rules
// compare the full value.
std::string Percent(double v) { return std::to_string(static_cast<std::int64_t>(v)) + "%"; }

// A missing sprite leaves the tab's current image alone, but the "Selected" child is still
// switched.
void SelectTab(const Ref<Button>& tab, const std::vector<std::shared_ptr<Sprite>>& sprites, bool selected) {
    Button* b = tab.Get();
    if (!b) return;
    const std::size_t i = selected ? 0 : 1;
    if (auto* img = b->GetComponent<Image>(); img && i < sprites.size() && sprites[i]) img->sprite = sprites[i];
    SetActive(Child(&b->gameObject(), "Selected"), selected);
}

}  // namespace

// The entry price labels and the two sprite lists are not marked Required; the code using them
// checks for an empty label or a short list first.
void EventsMenu::Reflect(TypeBuilder<EventsMenu>& t) {
    t.Field("trackNameLbl", &EventsMenu::trackNameLbl, Required)
        .Field("countryLbl", &EventsMenu::countryLbl, Required)
        .Field("lengthLbl", &EventsMenu::lengthLbl, Required)
        .Field("rewardCoinsLbl", &EventsMenu::rewardCoinsLbl, Required)
        .Field("rewardGemsLbl", &EventsMenu::rewardGemsLbl, Required)
        .Field("rewardXpLbl", &EventsMenu::rewardXpLbl, Required)
        .Field("entryCoinsLbl", &EventsMenu::entryCoinsLbl)
        .Field("entryGemsLbl", &EventsMenu::entryGemsLbl)
        .Field("unknownTrackLbl", &EventsMenu::unknownTrackLbl, Required)
        .Field("medicalStatus", &EventsMenu::medicalStatus, Required)
        .Field("medicalImgs", &EventsMenu::medicalImgs)
        .Field("RaceBtn", &EventsMenu::RaceBtn, Required)
        .Field("MedicalBtnClick", &EventsMenu::MedicalBtnClick, Required)
        .Field("MedicalOk", &EventsMenu::MedicalOk, Required)
        .Field("closeBtn", &EventsMenu::closeBtn, Required)
        .Field("infoDaily", &EventsMenu::infoDaily, Required)
        .Field("infoWeekly", &EventsMenu::infoWeekly, Required)
        .Field("clickedImgs", &EventsMenu::clickedImgs)
        .Field("MedicalReportDialoge", &EventsMenu::MedicalReportDialoge, Required);
}

// ---- the rules -----------------------------------------------------------------------------

std::string EventsMenu::getTrackName(std::string_view name) {
    const Venue* v = VenueNamed(name);
    return v ? v->track : "---";
}

std::string EventsMenu::getTrackCountry(std::string_view name) {
    const Venue* v = VenueNamed(name);
    return v ? v->country : "---";
}

Track EventsMenu::RaceTrack(const EventsBO& event) {
    // Two lookups: the name gives a venue, then venue and length give the track. Without a venue
    // the length is not looked at.
    const auto venue = RaceSetup::EventVenue(event.trackName);
    return venue ? RaceSetup::TrackFor(*venue, event.trackLength) : Track::None;
}

// With a health need of 80, a camel at exactly 80 meets the daily rule but not the weekly one,
// which needs more than 80. All three values must pass.
bool EventsMenu::Qualifies(const AttributesBO& camel, const EventsBO& e, bool isDaily) {
    if (isDaily)
        return camel.Health >= e.healthRequired && camel.CamelCleanliness >= e.cleaninessRequired &&
               camel.Energy >= e.staminaRequired;
    return camel.Health > e.healthRequired && camel.CamelCleanliness > e.cleaninessRequired &&
           camel.Energy > e.staminaRequired;
}

bool EventsMenu::ReportPasses(const AttributesBO& camel, const EventsBO& e) {
    return camel.Health >= e.healthRequired && camel.Energy >= e.staminaRequired &&
           camel.CamelCleanliness >= e.cleaninessRequired;
}

// ---- the screen ------------------------------------------------------------------------------

void EventsMenu::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    loading_ = FindSibling("LoadingScene_2");
    Bind(closeBtn, [this] { SwitchTo(mainMenu_); });
    Bind(infoDaily, [this] {
        SelectTab(infoDaily, clickedImgs, true);
        SelectTab(infoWeekly, clickedImgs, false);
        IsDailyBtnClicked(true);
    });
    Bind(infoWeekly, [this] {
        SelectTab(infoDaily, clickedImgs, false);
        SelectTab(infoWeekly, clickedImgs, true);
        IsDailyBtnClicked(false);
    });
    // isRaceDaily is read when the button is pressed, not when it is bound, so one binding serves
    // both tabs.
    Bind(MedicalBtnClick, [this] { MedicalBtn(isRaceDaily); });
    Bind(MedicalOk, [this] { Hide(MedicalReportDialoge); });
    Bind(RaceBtn, [this] { IsDailyRace(isRaceDaily); });
}

void EventsMenu::OnEnable() {
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    // This is a copy, so the checks, the report and the race all use the values the camel had when
    // the screen was shown. It is empty when there is no current camel.
    CurrentItemTemp = camel ? std::optional<AttributesBO>(*camel) : std::nullopt;
    Hide(MedicalReportDialoge);
    SelectTab(infoDaily, clickedImgs, true);
    SelectTab(infoWeekly, clickedImgs, false);
    IsDailyBtnClicked(true);
}

// Returns a reference into UserPrefs::totalEvents, or to a static default event when none are
// loaded, so the callers need no null check. Use the reference at once: it does not outlive a
// replaced totalEvents.
const EventsBO& EventsMenu::Shown(bool isDaily) const {
    static const EventsBO none;
    const TotalEvents* all = UserPrefs::totalEvents.get();
    if (!all) return none;
    return isDaily ? all->dailyEvent : all->weeklyEvent;
}

// Redraws everything that depends on the chosen event. The tab highlights are not touched here;
// the callers that change tab set them with SelectTab.
void EventsMenu::IsDailyBtnClicked(bool isDaily) {
    const EventsBO& e = Shown(isDaily);
    SetName(trackNameLbl, getTrackName(e.trackName));
    SetName(countryLbl, getTrackCountry(e.trackName));
    SetData(lengthLbl, std::to_string(e.trackLength) + " KM");
    SetData(rewardCoinsLbl, std::to_string(e.coinsReward));
    SetData(rewardGemsLbl, std::to_string(e.gemsReward));
    SetData(rewardXpLbl, std::to_string(e.xpReward));
    SetData(entryCoinsLbl, std::to_string(e.coinsRequired));
    SetData(entryGemsLbl, std::to_string(e.gemsRequired));
    isRaceDaily = isDaily;

    // Without a camel the result is false, and the short circuit keeps the empty optional from
    // being read.
    const bool qualifies = CurrentItemTemp && Qualifies(*CurrentItemTemp, e, isDaily);
    if (Image* img = medicalStatus.Get()) {
        const std::size_t i = qualifies ? 0 : 1;
        if (i < medicalImgs.size() && medicalImgs[i])
            img->sprite = medicalImgs[i];
        else
            img->color = qualifies ? kPassed : kFailed;
    }
    // A track the game does not know would load no race scene: the event is shown, not raced.
    const bool known = RaceTrack(e) != Track::None;
    if (Text* t = unknownTrackLbl.Get()) {
        if (!known)
            Localize::SetText(t, Localized("This event's track is not in this version of the game.\n"
                                           "It cannot be raced.",
                                           "Event_Track_Unknown"));
        // Set on every redraw, so the message disappears again when the player moves from an
        // unknown track to a known one.
        t->gameObject().SetActive(!known);
    }
    if (!known)
        spdlog::warn("Events: the {} event's track \"{}\" of {} km matches no track; its race is disabled",
                     isDaily ? "daily" : "weekly", e.trackName, e.trackLength);
    // Both conditions are needed: a fit camel cannot enter an event without a track, and a known
    // track does not admit an unfit camel.
    if (Button* b = RaceBtn.Get()) b->interactable = qualifies && known;
}

void EventsMenu::MedicalBtn(bool isDaily) {
    // With no camel there is nothing to compare, so the report stays closed.
    if (!CurrentItemTemp) return;
    const AttributesBO& c = *CurrentItemTemp;
    const EventsBO& e = Shown(isDaily);
    GameObject* d = MedicalReportDialoge.Get();
    SetLabel(d, "medical_report/Name/Lbl", c.Name);
    SetLabel(d, "medical_report/CamelHealth/Lbl", Percent(c.Health));
    SetLabel(d, "medical_report/CamelEnergy/Lbl", Percent(c.Energy));
    SetLabel(d, "medical_report/Cleaness/Lbl", Percent(c.CamelCleanliness));
    // The labels ending in R hold the event's needs, beside the camel's own values above.
    SetLabel(d, "medical_report/CamelHealthR/Lbl", Percent(e.healthRequired));
    SetLabel(d, "medical_report/CamelEnergyR/Lbl", Percent(e.staminaRequired));
    SetLabel(d, "medical_report/CleanessR/Lbl", Percent(e.cleaninessRequired));
    // The stamp follows the report's rule, not the button's: a camel exactly at a weekly need is
    // stamped as passed while the race button stays disabled.
    const bool passed = ReportPasses(c, e);
    ShellUi::ShowReportStamp(Child(d, "medical_report/camelImage"), passed);
    Show(MedicalReportDialoge);
}

void EventsMenu::IsDailyRace(bool isDaily) {
    using RaceGates::Gate;
    // The profile is needed as well as the camel, because the price check and the log below read
    // it.
    if (!CurrentItemTemp || !UserPrefs::PlayerProfile) return;
    const AttributesBO& camel = *CurrentItemTemp;
    const EventsBO& e = Shown(isDaily);
    // Both age limits are inclusive: a camel exactly at MinRacingAge or MaxRacingAge may race. Age
    // is tested before the price, so a camel refused for its age never leads to the credit
    // message.
    const Gate age = camel.Age < RaceGates::MinRacingAge   ? Gate::TooYoung
                     : camel.Age > RaceGates::MaxRacingAge ? Gate::TooOld
                                                           : Gate::Passed;
    if (const RaceGates::Refusal* r = RaceGates::RefusalOf(age)) {
        GameManager::CreateDialogue(&DialogParent(), RaceGates::RefusalTitle(*r), RaceGates::RefusalText(*r),
                                    {Note::ButtonType::Ok});
        return;
    }
    const PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    // Being short of either currency refuses the entry; a balance equal to the price is enough.
    if (p.Coins() < e.coinsRequired || p.Gems() < e.gemsRequired) {
        ShowDialog(Words::ErrorTitle, {"You dont have enough Coins or Gems to purchase!", "Not enough credit"},
                   {Note::ButtonType::Ok}, &transform().root());
        return;
    }
    // The race is kept in a local until its track and scene are checked, so a rejected event
    // leaves currentRaceInfo unchanged.
    auto race = UserPrefs::MakeEventRace(e, isDaily, camel);
    if (race->currentTrack == Track::None || race->sceneNo == 0) {
        // The button is disabled for such an event; this guards a press that raced the redraw.
        IsDailyBtnClicked(isDaily);
        return;
    }
    ShowLoading(loading_, Localized("Loading Race Please Wait!", "Loading Race Please Wait!"));
    if (isDaily)
        RaceHooks::Log("User Play Daily Event Mode: ", " Daily Event ", p.UserName);
    else
        RaceHooks::Log("User Play Weekly Event Mode: ", " Weekly Event ", p.UserName);
    // The race must be stored before the scene load is requested. After the move the local is
    // empty, which is why sceneNo is read through currentRaceInfo.
    UserPrefs::currentRaceInfo = std::move(race);
    SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
}
