#pragma once
// UserTimerScript: the race clock. Every camel carries one; all of them read one clock, the
// static `time`, which the player's camel starts at 0 when the gates open. From then on it
// advances by the frame time once per frame, however many timers are running, and is not
// stopped again within the scene.

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class UserTimerScript : public Behaviour {
public:
    inline static float time = 0;
    bool stopTimer = true;  // this component does not drive the clock until started

    // Sets the clock to 0 and lets this timer drive it.
    void StartTimer();
    // The clock as the finish list shows it: "MM:SS".
    static std::string GetTimer();
    // Minutes (rounded down) and seconds (the remainder rounded to the nearest whole
    // number, halves to even), each at least two digits: 75 s is "01:15", and a remainder
    // of 59.5 or more shows as 60, as the results table has always shown it.
    static std::string FormatTime(float seconds);

    void Update() override;
    static void Reflect(TypeBuilder<UserTimerScript>& t);

private:
    inline static std::int64_t lastAdvancedFrame_ = -1;
};
