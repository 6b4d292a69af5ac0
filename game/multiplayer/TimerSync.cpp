/*
 * Counts down from a start time shared through the room's properties. OnEnable publishes that time
 * on the master and reads it elsewhere, at once or when a property update brings it. LateUpdate
 * works out the remaining time afresh from the service's clock, so a slow frame or a late arrival
 * does not shift the countdown. OnDisable ends the subscription and puts the clock back to full.
 */
#include "game/multiplayer/TimerSync.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/PlayerJoinedRoom.h"

namespace {
// Rounded as the game rounds timers: to the nearest whole number, halves to even.
double RoundEven(double v) { return std::nearbyint(v); }
bool Online() {
    const realtime::RoomClient& net = realtime::Network();
    return net.InRoom() && !net.OfflineMode();
}
}  // namespace

void TimerSync::Reflect(TypeBuilder<TimerSync>& t) {
    t.Field("scrollImage", &TimerSync::scrollImage)
        .Field("timer", &TimerSync::timer)
        .Field("startTimer", &TimerSync::startTimer)
        .Field("isSentRequest", &TimerSync::isSentRequest);
}

PlayerJoinedRoom* TimerSync::Page() { return gameObject().GetComponentInParent<PlayerJoinedRoom>(true); }

void TimerSync::OnEnable() {
    // Each room has a clock and a top-up of its own.
    isSentRequest = false;
    closeSent_ = false;
    startTimer = false;
    if (!Online()) return;
    realtime::RoomClient& net = realtime::Network();
    if (net.IsMasterClient()) {
        timer = kWaitSeconds;
        startTime = net.ServerTime();
        startTimer = true;
        CustomeValue = realtime::Value{{"StartTime", startTime}};
        net.SetRoomProperties(CustomeValue);
    } else {
        ReadStartTime();
        // The master's start may still be on its way.
        props_ = net.OnRoomPropertiesUpdate.Subscribe([this](const realtime::Value&) {
            if (!startTimer) ReadStartTime();
        });
    }
}

void TimerSync::ReadStartTime() {
    const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
    if (!room) return;
    const realtime::Value& props = room->options.customRoomProperties;
    auto it = props.find("StartTime");
    if (it == props.end()) return;
    double value = 0;
    if (it->is_number()) {
        value = it->get<double>();
    } else if (it->is_string()) {
        const std::string text = it->get<std::string>();
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        // The whole text must be one finite number; empty text, trailing characters, "inf" or
        // "nan" leave the clock stopped.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return;
    } else {
        return;
    }
    startTime = value;
    startTimer = true;
}

void TimerSync::OnDisable() {
    // Dropped first, so that a later property update cannot start the clock of a closed page.
    props_.Reset();
    Reset();
}

void TimerSync::Reset() {
    timer = kWaitSeconds;
    startTimer = false;
    MyTimer = static_cast<int>(kWaitSeconds);
    if (Image* img = scrollImage.Get()) img->SetFillAmount(1);
}

void TimerSync::LateUpdate() {
    if (!startTimer || !Online()) return;
    realtime::RoomClient& net = realtime::Network();
    timerIncrementValue = net.ServerTime() - startTime;
    // Both sides are rounded before subtracting: at 25.5 s elapsed this is 30 - 26 = 4, and zero
    // is reached at 29.5 s.
    MyTimer = static_cast<int>(RoundEven(timer) - RoundEven(timerIncrementValue));
    if (Image* img = scrollImage.Get()) {
        img->SetFillAmount(static_cast<float>((timer - timerIncrementValue) / kWaitSeconds));
        if (Text* t = img->GetComponentInChildren<Text>(true)) t->text = std::to_string(std::max(0, MyTimer));
    }
    PlayerJoinedRoom* page = Page();
    // Asked anew in each frame, so a client that becomes master midway takes over the closing and
    // the top-up.
    if (net.IsMasterClient()) {
        const realtime::RoomInfo* room = net.CurrentRoom();
        // Nobody joins in the last seconds: the room closes, and only then are the free
        // places counted for computer camels.
        if (MyTimer <= 4 && room->options.isOpen && !closeSent_) {
            // Remembered here because the room may still read as open in the next frames, and the
            // request would be repeated. The return leaves the top-up to a later frame.
            closeSent_ = true;
            net.SetRoomOpen(false);
            return;
        }
        // An already closed room counts too, which covers a master that did not send the close
        // itself.
        if ((closeSent_ || !room->options.isOpen) && MyTimer <= 3 && !isSentRequest &&
            gameObject().activeInHierarchy()) {
            isSentRequest = true;
            if (page) page->CreateBotsInRoom();
        }
    }
    if (MyTimer <= 0) {
        // Without this, StartRace would be called again in the following frames.
        startTimer = false;
        if (page) page->StartRace();
    }
}
