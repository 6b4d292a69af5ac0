#pragma once
// The daily-reward calendar.

#include <cstdint>
#include <optional>
#include <vector>

struct DaysBO {
    std::int32_t day = 0;
    bool isClaimed = false;
    std::int32_t rewardCoins = 0;
    std::int32_t rewardGems = 0;
};

struct DailyRewardBO {
    std::int32_t CurrentDay = 0;
    std::optional<std::vector<DaysBO>> daysBOs;  // absent until the profile carries a calendar
};
