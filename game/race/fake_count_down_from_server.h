#pragma once
// fake_count_down_from_server: the start of an online race. Once every camel of the room
// stands in its lane, the master tells every client to count down; each client counts on
// its own clock and, at the end, tells everyone to start; the first start signal to arrive
// starts the race on each client and later ones are ignored. An offline race has no use for
// it: it switches itself off.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

class GameplayScript;
class Text;

class fake_count_down_from_server : public Behaviour {
public:
    bool startTimer = false;
    float MyTimer = 5;
    Ref<Text> TimerText;
    Ref<GameplayScript> gameplayScript;
    bool isStarted = false;

    Routine WaitTillPlayerReady();
    bool ReturnStartOrNot();
    void CallCountDown();
    void CountDown();
    void InvokeAnimation();
    void StartRace();

    void OnEnable() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<fake_count_down_from_server>& t);

private:
    bool countDownSent_ = false;
};
