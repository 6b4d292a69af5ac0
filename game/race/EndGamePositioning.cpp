/*
 * Registers each camel that enters the finish trigger, once, and tells its controller to brake.
 * Offline the finish goes into the race controller's ranking as a prefixed time, so the list order
 * is the order of arrival; online it is handed on for reporting.
 */
#include "game/race/EndGamePositioning.h"

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/world/World.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/GameplayScript.h"
#include "game/race/UserTimerScript.h"

void EndGamePositioning::OnTriggerEnter(Collider& other) {
    GameObject& camel = other.gameObject();
    const bool ai = camel.CompareTag("AI");
    if (!ai && !camel.CompareTag("Player")) return;
    // A camel that enters again, or with a second collider, must not be ranked twice.
    for (const Arrival& a : arrivals_)
        if (a.camel == camel.handle()) return;
    arrivals_.push_back(Arrival{camel.handle(), UserTimerScript::time});

    GameplayScript* gps = GPS.Get();
    // The scene is searched only when no race controller was assigned.
    if (!gps) gps = FindObjectOfType<GameplayScript>();
    const bool offline = !GameplayScript::IsOnlineRace();
    // Online races report through the room service instead (the multiplayer part), which
    // hands the entry to GameplayScript::UpdateRaceEnd on every client.
    if (ai) {
        if (offline && gps) gps->RaceEndRank.push_back("AI-" + UserTimerScript::GetTimer());
        if (!offline && gps) gps->ReportOnlineFinish(camel, true);
        if (auto* c = camel.GetComponent<AIController>()) c->isStopRace = true;
    } else {
        if (auto* c = camel.GetComponent<CamelController>()) c->isStopRace = true;
        if (offline && gps) gps->RaceEndRank.push_back("Player-" + UserTimerScript::GetTimer());
        if (!offline && gps) gps->ReportOnlineFinish(camel, false);
    }
    if (!gps && offline) spdlog::error("EndGamePositioning: no race controller; '{}' finished unrecorded", camel.name);

    Ref<NavMeshAgent> agent = camel.GetComponent<NavMeshAgent>();
    Invoke(
        [agent] {
            // The agent is tested when the second is up, because the camel may have been removed
            // meanwhile.
            if (agent) agent->Stop();
        },
        1.0f);
}

void EndGamePositioning::Reflect(TypeBuilder<EndGamePositioning>& t) { t.Field("GPS", &EndGamePositioning::GPS); }
