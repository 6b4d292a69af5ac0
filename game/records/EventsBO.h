#pragma once
// The daily and weekly event races.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct EventsBO {
    std::int32_t staminaRequired = 0;
    std::int32_t healthRequired = 0;
    std::int32_t cleaninessRequired = 0;
    std::string trackName = "marmoom";
    std::int32_t trackLength = 4;  // km
    std::int32_t coinsRequired = 0;
    std::int32_t gemsRequired = 0;
    std::int32_t coinsReward = 0;
    std::int32_t gemsReward = 0;
    std::int32_t xpReward = 0;
    // When the event ends: the moment of parsing plus the server's "time_left".
    std::optional<std::chrono::system_clock::time_point> dateTimeLeft;
};

struct TotalEvents {
    EventsBO dailyEvent;
    EventsBO weeklyEvent;
};
