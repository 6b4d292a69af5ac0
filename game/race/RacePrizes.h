#pragma once
// The share of a race's prize each finishing place earns, and the arithmetic that pays it.
// Prize arithmetic rounds to the nearest whole number with halves to even, in exact
// integer percent so that 150 × 5 % is 7.5 and pays 8, never 7 from a binary 0.05.

#include <cstdint>
#include <string>
#include <vector>

struct CurrentRaceBO;
struct PlayerPropertiesHandler;

namespace RacePrizes {

// value × percent / 100, halves to even; negative values round symmetrically.
std::int32_t PercentOf(std::int64_t value, std::int32_t percent);

// The factors of a place (1-based) in percent; 0 for places outside 1..6.
struct Factors {
    std::int32_t xp, coins, gems;
};
Factors PlaceFactors(int place, bool tournament);

struct Prize {
    std::int32_t xp = 0, coins = 0, gems = 0;
};
// The prize of an offline place from the race's full prize.
Prize OfflinePrize(int place, bool tournament, std::int32_t fullXp, std::int32_t fullCoins, std::int32_t fullGems);
// Online races pay coins only: × 2, × 1.5, × 1 for the podium, nothing below it.
std::int32_t OnlinePrize(int place, std::int32_t baseCoins);

// One row of the result panel of an offline race.
struct Row {
    int rank = 0;  // 1-based
    std::string name;
    std::string time;  // "MM:SS" from the finish entry
    Prize prize;
    bool isPlayer = false;
};
// The text of a finish entry ("Player-01:15") after its first "-": the entry split on
// "-", empty parts dropped, the second part; "" when there is none.
std::string EntryTime(const std::string& entry);
// The rows of an offline race's finishers, in finishing order. The player's row is named
// `playerName` + " \"YOU\""; computer camels take the names of `bots` in the order they
// finished (a sixth finisher behind a winning player still gets the fifth opponent's name,
// and an opponent the list lacks is "AI"). A practice race pays nothing.
std::vector<Row> OfflineRows(const std::vector<std::string>& raceEndRank, const CurrentRaceBO& race,
                             const std::vector<PlayerPropertiesHandler>& bots, const std::string& playerName);

// One row of the result table of an online race ("MultiPlayerRanks").
struct OnlineRow {
    int rank = 0;  // 1-based
    std::string name;
    std::string time;
    std::uint32_t viewId = 0;
    std::int32_t coins = 0;
    bool isPlayer = false;
};
// The rows of an online race's finish entries (name "-" time "-" network view id), in the
// order they arrived. The time and view id are read from the end, so a name may hold a
// "-" of its own; the player's row is the one of `localViewId` (names need not differ).
std::vector<OnlineRow> OnlineRows(const std::vector<std::string>& raceEndRank, std::int32_t baseCoins,
                                  std::uint32_t localViewId);

}  // namespace RacePrizes
