#pragma once
// EventsMenu: the events screen (object "Events"), opened from the main menu once the
// events have loaded. It shows the daily or the weekly event (track, country, length, entry
// price and prizes), checks the camel in use against the event's needs with a medical
// report, and enters the event race as an offline race of the career's race scene.
//
// An event whose track or length the game does not know cannot be raced: its tab still
// shows it, with the race button disabled and `unknownTrackLbl` saying why.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/records/AttributesBO.h"
#include "game/records/CurrentRaceBO.h"
#include "game/records/EventsBO.h"
#include "game/shell/MenuScreen.h"

class Image;
class Text;
struct Sprite;

class EventsMenu : public MenuScreen {
public:
    // The camel in use, resolved each time the screen is shown.
    std::optional<AttributesBO> CurrentItemTemp;
    bool isRaceDaily = true;

    Ref<Text> trackNameLbl, countryLbl, lengthLbl, rewardCoinsLbl, rewardGemsLbl, rewardXpLbl;
    Ref<Text> entryCoinsLbl, entryGemsLbl;  // the entry price
    Ref<Text> unknownTrackLbl;
    Ref<Image> medicalStatus;
    std::vector<std::shared_ptr<Sprite>> medicalImgs;  // [0] passed, [1] failed
    Ref<Button> RaceBtn, MedicalBtnClick, MedicalOk, closeBtn, infoDaily, infoWeekly;
    std::vector<std::shared_ptr<Sprite>> clickedImgs;  // [0] the selected tab, [1] the other
    Ref<GameObject> MedicalReportDialoge;

    void IsDailyBtnClicked(bool isDaily);
    void MedicalBtn(bool isDaily);
    void IsDailyRace(bool isDaily);

    // ---- the rules, apart from the widgets ----------------------------------------------
    // "Al-Marmoom", "Al-Wathba", "Al-Rehma" for exactly "marmoom", "wathba", "rehma"; "---"
    // for anything else (the race itself is more lenient: see RaceTrack).
    static std::string getTrackName(std::string_view name);
    static std::string getTrackCountry(std::string_view name);
    // The track the event is raced on; None when the name or the length matches none.
    static CurrentRaceBO::Track RaceTrack(const EventsBO& event);
    // The race button's rule: the daily event takes a camel at its needs, the weekly one
    // only a camel above each of them.
    static bool Qualifies(const AttributesBO& camel, const EventsBO& event, bool isDaily);
    // The medical report's rule, the same for both events: at or above each need.
    static bool ReportPasses(const AttributesBO& camel, const EventsBO& event);

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<EventsMenu>& t);

private:
    const EventsBO& Shown(bool isDaily) const;
    Ref<GameObject> mainMenu_, loading_;
};
