#pragma once
// The server's game rules in one place: starter kit, prices, care limits, race costs and
// prize ceilings, levels and ranks, events and the daily-reward calendar. README.md of
// this folder carries the same rules as a table for designers.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace gameserver::rules {

// Starter kit of a new account.
inline constexpr std::int64_t kStartCoins = 5000;
inline constexpr std::int64_t kStartGems = 100;
inline constexpr std::int64_t kStartCamel = 4000;  // a seven-year-old: ready to race
inline constexpr std::int64_t kStartEzba = 50011;  // "Basic"
inline constexpr std::int64_t kStartReins = 70011;
inline constexpr std::int64_t kStartSaddle = 60011;
inline constexpr std::int64_t kStartJockey = 30011;
inline constexpr std::int64_t kStartWater = 10011;
inline constexpr std::int64_t kStartFood = 10017;
inline constexpr int kStartWaterQty = 5;
inline constexpr int kStartFoodQty = 5;

inline constexpr std::int64_t kAgeBooster = 20014;
inline constexpr int kMaxConsumableQty = 999;
inline constexpr int kConditionMax = 100;

inline constexpr std::int64_t kCleaningCoins = 50;
inline constexpr std::int64_t kCleaningGems = 10;
inline constexpr std::int64_t kTrainingCoinsPerYear = 100;
inline constexpr std::int64_t kSkipGemsPerYear = 8;
inline constexpr int kMinRacingAge = 7;
inline constexpr int kMaxRacingAge = 15;
// The whip increment of every race before the jockey bonus, in percent of the base speed.
inline constexpr double kChangeInSpeed = 10.0;

// Skipping the medical report adds this to a race's costs.
inline constexpr std::int64_t kSkipReportCoins = 500;
inline constexpr std::int64_t kSkipReportGems = 50;

enum class Mode { Single, Tournament, Multi, Daily, Weekly };
std::optional<Mode> ParseMode(const std::string& text);
const char* ModeName(Mode mode);

struct Amounts {
    std::int64_t coins = 0;
    std::int64_t gems = 0;
    std::int64_t xp = 0;
};
// What "/gameplay" reports a race costs.
struct RaceCosts {
    std::int64_t coins = 0, gems = 0, stamina = 0, health = 0, cleanliness = 0;
};
// A race of the game's tables: its full prize (first place) and its track length.
struct KnownRace {
    Amounts prize;
    int lengthKm = 0;
};
// The race of the mode whose costs are exactly these: a tier race (tiers and levels 1 to
// 10), a tournament race (tiers 1 to 10, levels 1 to 3), an online race, the current event
// of an event mode (`event`), or any of them entered by skipping the medical report (500
// coins and 50 gems more, no care costs). When several share the costs (a skipped
// tournament race does not tell its level) the prize is theirs and the length the
// shortest. nullopt when no race costs that.
std::optional<KnownRace> RecogniseRace(Mode mode, const nlohmann::ordered_json& event, const RaceCosts& costs);

// The race scenes lay 300 units of path per kilometre; the bound counts 240 so the corners
// a camel's navigation agent cuts never make an honest race look too fast.
inline constexpr double kTrackUnitsPerKm = 240;
// The shortest time a race of this length can take at the camel's speed, which is the hard
// cap of its speed during a race (units per second).
std::int64_t MinRaceMs(int lengthKm, double topSpeed);

// The prize ceiling for a place: the full prize times the client's share for that place,
// rounded as the client rounds (to nearest, halves to even).
Amounts PrizeForPlace(Mode mode, const Amounts& full, int place);

// Level and rank follow from experience.
int LevelForXp(std::int64_t xp);
struct Rank {
    int no;
    std::string name;
    int subrank;
};
Rank RankForXp(std::int64_t xp);

// Days and weeks count in UTC; weeks start on Monday.
std::int64_t DayIndex(std::int64_t nowMs);
std::int64_t WeekIndex(std::int64_t nowMs);
// The event of a day or week, with "time_left" until it ends.
nlohmann::ordered_json DailyEvent(std::int64_t nowMs);
nlohmann::ordered_json WeeklyEvent(std::int64_t nowMs);

// The six-day reward calendar.
inline constexpr int kRewardDays = 6;
Amounts DailyReward(int day);  // day 1..6

// What a camel sells for.
Amounts MarketValue(std::int64_t priceCoins, std::int64_t priceGems, std::int64_t racesWon);

}  // namespace gameserver::rules
