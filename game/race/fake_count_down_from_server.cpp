/*
 * Starts an online race through two room calls. The master waits until enough camels exist and
 * sends "CountDown"; LateUpdate then runs the timer down and InvokeAnimation sends "StartRace".
 * The flags countDownSent_, startTimer and isStarted keep each step from running twice.
 */
#include "game/race/fake_count_down_from_server.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/GameplayScript.h"
#include "game/records/UserPrefs.h"

void fake_count_down_from_server::Reflect(TypeBuilder<fake_count_down_from_server>& t) {
    t.Field("MyTimer", &fake_count_down_from_server::MyTimer)
        .Field("TimerText", &fake_count_down_from_server::TimerText)
        .Field("gameplayScript", &fake_count_down_from_server::gameplayScript);
}

void fake_count_down_from_server::OnEnable() {
    if (!GameplayScript::IsOnlineRace()) {
        SetEnabled(false);
        if (Text* t = TimerText.Get()) t->gameObject().SetActive(false);
        return;
    }
    if (!gameplayScript) gameplayScript = FindObjectOfType<GameplayScript>();
    if (GameplayScript* g = gameplayScript.Get()) g->countDown = this;
    // Enabling the component again must not start another wait once the count-down was sent or the
    // race began.
    if (!countDownSent_ && !isStarted) StartCoroutine(WaitTillPlayerReady());
}

Routine fake_count_down_from_server::WaitTillPlayerReady() {
    // Every client waits, but only the master can pass. The role is checked on each poll, so a
    // client that becomes master meanwhile can take over.
    co_await WaitUntil([this] { return ReturnStartOrNot(); });
    CallCountDown();
}

bool fake_count_down_from_server::ReturnStartOrNot() {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room || !net.IsMasterClient()) return false;
    // A private room waits for the players present, any other for a full room.
    const int target =
        UserPrefs::modeSelected == UserPrefs::Mode::PRIVATE ? room->PlayerCount() : room->options.maxPlayers;
    const int camels =
        static_cast<int>(FindObjectsOfType<CamelController>().size() + FindObjectsOfType<AIController>().size());
    return camels >= target;
}

void fake_count_down_from_server::CallCountDown() {
    if (!GameplayScript::IsOnlineRace() || countDownSent_) return;
    // Set before the call, so this client sends the count-down once.
    countDownSent_ = true;
    realtime::Network().Call("CountDown", realtime::Value::array(), realtime::Target::AllViaServer);
}

void fake_count_down_from_server::CountDown() {
    if (!GameplayScript::IsOnlineRace() || isStarted) return;
    startTimer = true;
}

void fake_count_down_from_server::LateUpdate() {
    if (!GameplayScript::IsOnlineRace() || !startTimer) return;
    Text* text = TimerText.Get();
    if (text) text->gameObject().SetActive(true);
    MyTimer -= Time::deltaTime;
    if (text) text->text = std::to_string(static_cast<int>(std::nearbyint(MyTimer)));
    // From 5, this is reached after a little over four seconds, so the text never shows 0.
    if (MyTimer < 1) InvokeAnimation();
}

void fake_count_down_from_server::InvokeAnimation() {
    startTimer = false;
    if (Text* t = TimerText.Get()) t->gameObject().SetActive(false);
    SetEnabled(false);
    realtime::Network().Call("StartRace", realtime::Value::array(), realtime::Target::AllViaServer);
}

void fake_count_down_from_server::StartRace() {
    // Each client may send a start signal; only the first one gets past here.
    if (isStarted) return;
    isStarted = true;
    startTimer = false;
    if (Text* t = TimerText.Get()) t->gameObject().SetActive(false);
    // Also ends a count-down still running here, so this client then sends no signal of its own.
    SetEnabled(false);
    if (GameplayScript* g = gameplayScript.Get()) g->StartCoroutine(g->TapFinished());
}
