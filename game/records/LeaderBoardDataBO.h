#pragma once
// One leaderboard row.

#include <cstdint>
#include <string>

struct LeaderBoardDataBO {
    std::string Name;
    std::int32_t Rank = 0;
    std::string Country;
    std::int32_t RacesWon = 0;
    std::int32_t TournamentsWon = 0;
    std::int32_t RacesLost = 0;
    std::int32_t Totals = 0;  // the score shown
};
