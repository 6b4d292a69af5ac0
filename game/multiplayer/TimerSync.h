#pragma once
// TimerSync: the 30-second waiting clock of the online lobby scene's room page. The master
// starts it at the room service's time and shares that start as the room property
// "StartTime"; every client counts from it, so all reach zero together. Near the end the
// master closes the room (4 s left) and tops it up with computer camels (3 s); at zero the
// page starts the race.

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"

class Image;
class PlayerJoinedRoom;

class TimerSync : public Behaviour {
public:
    bool startTimer = false;
    double timerIncrementValue = 0;
    double startTime = 0;
    double timer = 30;
    int MyTimer = 30;
    Ref<Image> scrollImage;  // filled as the time runs out; its text child shows MyTimer
    realtime::Value CustomeValue = realtime::Value::object();
    bool isSentRequest = false;

    static constexpr double kWaitSeconds = 30;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<TimerSync>& t);

private:
    void ReadStartTime();
    void Reset();
    PlayerJoinedRoom* Page();
    Subscription props_;
    bool closeSent_ = false;
};
