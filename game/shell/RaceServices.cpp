/*
 * Fills the RaceHooks slots with functions that reach the server, the dialogs, the adverts and the
 * analytics. The two race reports pass through Send, which hands the request to the NetworkManager
 * together with the game object it is for. The dialog hooks build a Note and tie its button to the
 * callback they were given. No hook keeps state of its own: records and managers are looked up at
 * the moment of the call.
 */
#include "game/shell/RaceServices.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "game/race/GameplayScript.h"
#include "game/race/RaceHooks.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkConstants.h"
#include "game/server/NetworkManager.h"
#include "game/server/ServerRequests.h"
#include "game/shell/AdsManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

namespace {

// Race reports run on the long-lived transport rather than on the race's objects: leaving
// the scene (Next, Exit) must not cut off a report the server needs to pay or charge.
void Send(ServerRequests::Request request, GameObject* target) {
    NetworkManager* nm = NetworkManager::Instance();
    // Without a transport the report is logged and dropped; it is not queued for later.
    if (!nm) {
        spdlog::error("No transport for {}: the engine is not running", request.endpoint->path);
        return;
    }
    NetworkManager::Send(*nm, std::move(request), target);
}

}  // namespace

void InstallRaceServices() {
    RaceHooks::raceCostsDue = [](GameplayScript& race) {
        CurrentRaceBO* record = UserPrefs::currentRaceInfo.get();
        // No current race record means there are no costs to report.
        if (!record) return;
        Send(ServerRequests::Gameplay(*record, GameplayScript::IsOnlineRace()), &race.gameObject());
    };

    RaceHooks::raceResultDue = [](GameObject& panel, const CurrentRaceBO& race, int place) {
        // The race's own mode: the report of an online race whose link has dropped is still
        // that of an online race, which is the race the server opened.
        const bool online = GameplayScript::IsOnlineRace();
        Send(ServerRequests::GameplayUpdate(race, online, place), &panel);
        // A won event is reported a second time as an event: first place sends two requests,
        // second place only the result above.
        if (race.isEvent && place == 1) Send(ServerRequests::EventsAddRace(race.isDailyEvent), &panel);
    };

    RaceHooks::pauseDialog = [](Transform& parent, std::function<void()> onExit) {
        const bool ar = Localization::IsArabic();
        Note* note =
            GameManager::CreateDialogue(&parent, ar ? Localization::GetTranslation("Pause") : std::string("Paused"),
                                        ar ? Localization::GetTranslation("Do you really want to exit game?")
                                           : std::string("Do you really want to Exit Game?"),
                                        {Note::ButtonType::Resume, Note::ButtonType::Exit});
        if (!note) return;
        // The note holds the subscription, so it outlasts this call, and the callback is captured
        // by value for the same reason. Resume has no handler here; only Exit calls back.
        note->Keep(note->ExitClickEvent.Subscribe([onExit](GameObject&) { onExit(); }));
    };

    RaceHooks::connectionLostDialog = [](Transform& parent, std::function<void()> onOk) {
        Note* note = GameManager::CreateDialogue(
            &parent, Words::ErrorTitle.Text(),
            Localized("The connection to the race was lost.\nThis race cannot be finished and pays no prize.",
                      "Race_Connection_Lost"),
            {Note::ButtonType::Ok});
        if (!note) return;
        note->Keep(note->OKClickEvent.Subscribe([onOk](GameObject&) { onOk(); }));
    };

    RaceHooks::advertBreak = [](const std::string& kind) {
        AdsManager* ads = AdsManager::instance.Get();
        if (!ads) return;
        // Any kind other than the two named, an empty one included, counts as a single race.
        ads->showAd(kind == "TournamentRace"    ? AdsManager::Type::TournamentRace
                    : kind == "MultiplayerRace" ? AdsManager::Type::MultiplayerRace
                                                : AdsManager::Type::SingleRace);
    };

    RaceHooks::analytics = [](const std::string& event, const std::string& key, const AnalyticsValue& value) {
        AdsManager::LogEvent(event, {{key, value}});
    };
}
