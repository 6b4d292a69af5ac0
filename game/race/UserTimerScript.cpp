/*
 * Runs the shared race clock and formats it; a static frame stamp keeps several running timers
 * from adding the same frame twice.
 */
#include "game/race/UserTimerScript.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Math.h"
#include "engine/core/Time.h"

void UserTimerScript::StartTimer() {
    time = 0;
    stopTimer = false;
    // The frame that starts the clock does not also advance it.
    lastAdvancedFrame_ = Time::frameCount;
}

void UserTimerScript::Update() {
    // The first running timer of a frame advances the clock; the others return here.
    if (stopTimer || lastAdvancedFrame_ == Time::frameCount) return;
    lastAdvancedFrame_ = Time::frameCount;
    time += Time::deltaTime;
}

std::string UserTimerScript::GetTimer() { return FormatTime(time); }

std::string UserTimerScript::FormatTime(float seconds) {
    if (!(seconds > 0.0f)) seconds = 0.0f;  // also NaN
    const double t = seconds;
    const long long minutes = static_cast<long long>(std::floor(t / 60.0));
    // 125.5 s leaves 5.5, which rounds to 6 and shows as "02:06".
    const long long secs = static_cast<long long>(Mathf::RoundHalfEven(std::fmod(t, 60.0)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, secs);
    return buf;
}

void UserTimerScript::Reflect(TypeBuilder<UserTimerScript>& t) { t.Field("stopTimer", &UserTimerScript::stopTimer); }
