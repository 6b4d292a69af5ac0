/*
 * Works out the numbers of the game (race costs and prizes, shortest race times, levels, ranks,
 * timed events, daily rewards, resale values) from arguments and constant tables alone, so the
 * same input gives the same answer. RecogniseRace matches reported costs against the races the
 * formulas allow and yields a full prize and a length; PrizeForPlace takes such a prize and scales
 * it by finishing place, and MinRaceMs turns a length into a time. DailyEvent and WeeklyEvent
 * derive their event from the current time passed in, and RecogniseRace reads the same JSON keys
 * back, so the two sides must change together.
 */
#include "tools/gameserver/GameRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gameserver::rules {
namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Rounds towards negative infinity where C++ division truncates towards zero, so times before 1970
// land in the right day: FloorDiv(-1, 7) is -1, not 0. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t RoundHalfEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

const std::array<const char*, 3> kTracks = {"marmoom", "wathba", "rehma"};
const std::array<int, 3> kLengths = {4, 6, 8};

// The track changes with each index and the length after every three, so nine indexes pass through
// all pairs. Index 4 at scale 1 gives wathba, 6 km, conditions of 55, a cost of 450 coins and a
// prize of 1350. The index must not be negative, as its remainders select array elements.
nlohmann::ordered_json EventJson(std::int64_t index, int scale, std::int64_t timeLeftMs) {
    nlohmann::ordered_json e;
    const int length = kLengths[static_cast<std::size_t>(FloorDiv(index, 3) % 3)];
    const int need = 30 + 5 * static_cast<int>(index % 5) + 5 * scale;
    e["stamina"] = need;
    e["health"] = need;
    e["cleanliness"] = need;
    e["track_length"] = length;
    // Multiplying before dividing keeps the 6 km step: 300 * 6 / 4 is 450, while 6 / 4 alone would
    // truncate to 1.
    e["required_coins"] = 300 * scale * length / 4;
    e["required_gems"] = 3 * scale;
    e["rewarded_coins"] = 900 * scale * length / 4;
    e["rewarded_gems"] = 8 * scale;
    e["rewarded_xp"] = 10 * scale + length;
    e["track_name"] = kTracks[static_cast<std::size_t>(index % 3)];
    e["time_left"] = timeLeftMs;
    return e;
}

}  // namespace

std::optional<Mode> ParseMode(const std::string& text) {
    if (text == "single") return Mode::Single;
    if (text == "tournament") return Mode::Tournament;
    if (text == "multi") return Mode::Multi;
    if (text == "daily") return Mode::Daily;
    if (text == "weekly") return Mode::Weekly;
    return std::nullopt;
}

// These are the exact strings ParseMode accepts, so a name changed here must change there too.
const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::Single:
            return "single";
        case Mode::Tournament:
            return "tournament";
        case Mode::Multi:
            return "multi";
        case Mode::Daily:
            return "daily";
        case Mode::Weekly:
            return "weekly";
    }
    return "single";
}

namespace {

// The track of each tier race, [tier - 1][level - 1], as the game's tier tables set them;
// values 1, 4, 7 are 4 km tracks, 2, 5, 8 are 6 km and 3, 6, 9 are 8 km.
constexpr std::int8_t kSingleTracks[10][10] = {
    {1, 1, 4, 4, 7, 7, 1, 1, 4, 4}, {2, 2, 7, 7, 4, 4, 7, 7, 2, 2}, {5, 5, 2, 2, 7, 7, 1, 1, 5, 5},
    {8, 8, 5, 5, 8, 8, 4, 4, 2, 2}, {3, 3, 8, 8, 5, 5, 8, 8, 3, 3}, {6, 6, 2, 2, 3, 3, 8, 8, 6, 6},
    {9, 9, 6, 6, 3, 3, 8, 8, 9, 9}, {3, 3, 6, 6, 9, 9, 3, 3, 6, 6}, {6, 6, 3, 3, 9, 9, 3, 3, 6, 6},
    {9, 9, 6, 6, 3, 3, 9, 9, 6, 6},
};
// Tournaments run levels 1 to 3.
constexpr std::int8_t kTournamentTracks[10][3] = {
    {1, 1, 4}, {7, 7, 2}, {2, 8, 8}, {5, 5, 3}, {8, 2, 6}, {3, 3, 6}, {6, 6, 9}, {9, 9, 3}, {6, 9, 3}, {6, 9, 3},
};

int LengthOfTrack(int track) { return 4 + 2 * ((track - 1) % 3); }

bool Same(const RaceCosts& a, const RaceCosts& b) {
    return a.coins == b.coins && a.gems == b.gems && a.stamina == b.stamina && a.health == b.health &&
           a.cleanliness == b.cleanliness;
}

// Takes a race of the tables when the reported costs are its own or its skip-entered form.
void Offer(std::optional<KnownRace>& found, const RaceCosts& reported, const RaceCosts& cost, const Amounts& prize,
           int lengthKm) {
    // A skipped entry is reported with fixed amounts on top of the cost and zero for all three
    // conditions.
    const RaceCosts skipped{cost.coins + kSkipReportCoins, cost.gems + kSkipReportGems, 0, 0, 0};
    if (!Same(reported, cost) && !Same(reported, skipped)) return;
    if (!found) {
        found = KnownRace{prize, lengthKm};
        return;
    }
    // Several races can share one reported form: a skipped tier 2 tournament matches levels 1 to
    // 3, of 4, 4 and 6 km. The highest prize and the shortest length are kept, so the result does
    // not depend on the order of the calls.
    found->prize = {std::max(found->prize.coins, prize.coins), std::max(found->prize.gems, prize.gems),
                    std::max(found->prize.xp, prize.xp)};
    found->lengthKm = std::min(found->lengthKm, lengthKm);
}

}  // namespace

// Tries each race of the mode and returns nullopt when no costs match exactly. The event is read
// for Daily and Weekly only.
std::optional<KnownRace> RecogniseRace(Mode mode, const nlohmann::ordered_json& event, const RaceCosts& costs) {
    std::optional<KnownRace> found;
    switch (mode) {
        case Mode::Single:
            for (std::int64_t t = 1; t <= 10; ++t) {
                for (std::int64_t l = 1; l <= 10; ++l) {
                    // Tier 2, level 3 gives a care of 28: it costs 450 coins, 6 gems and
                    // conditions of 33, 28 and 28, and pays 900 coins, 6 gems and 7 xp over 4 km.
                    const std::int64_t care = 5 * t + l + 15;
                    Offer(found, costs, {75 * t * l, 2 * l, care + 5, care, care}, {150 * t * l, 2 * l, 2 * t + 3},
                          LengthOfTrack(kSingleTracks[t - 1][l - 1]));
                }
            }
            break;
        case Mode::Tournament:
            for (std::int64_t t = 1; t <= 10; ++t) {
                for (std::int64_t l = 1; l <= 3; ++l) {
                    const std::int64_t care = 5 * t + l + 25;
                    Offer(found, costs, {250 * t, 4 * t, care + 5, care, care}, {500 * t, 8 * t, 2 * t + 10},
                          LengthOfTrack(kTournamentTracks[t - 1][l - 1]));
                }
            }
            break;
        case Mode::Multi:
            // The room's track is not reported, so the shortest one bounds the time.
            Offer(found, costs, {500, 0, 30, 30, 30}, {1000, 0, 0}, 4);
            break;
        case Mode::Daily:
        case Mode::Weekly: {
            // The game asks the event's health requirement of all three conditions.
            const std::int64_t need = event.value("health", 0);
            Offer(found, costs, {event.value("required_coins", 0), event.value("required_gems", 0), need, need, need},
                  {event.value("rewarded_coins", 0), event.value("rewarded_gems", 0), event.value("rewarded_xp", 0)},
                  event.value("track_length", 4));
            break;
        }
    }
    return found;
}

std::int64_t MinRaceMs(int lengthKm, double topSpeed) {
    // Written as a negation so that NaN is raised to 0.1 as well as zero and negative speeds,
    // which keeps the division below finite.
    if (!(topSpeed > 0.1)) topSpeed = 0.1;
    return static_cast<std::int64_t>(std::floor(lengthKm * kTrackUnitsPerKm / topSpeed * 1000.0));
}

// Places outside 1 to 6 earn nothing. Coins and gems share one scale and xp has its own: second
// place in a tournament turns 500 coins, 8 gems and 12 xp into 200, 3 and 8.
Amounts PrizeForPlace(Mode mode, const Amounts& full, int place) {
    if (place < 1 || place > 6) return {};
    const auto i = static_cast<std::size_t>(place - 1);
    if (mode == Mode::Multi) {
        // The winner gets twice the stated prize, so 1000 coins pay 2000, 1500 and 1000 to the
        // first three; gems and xp are dropped.
        static constexpr std::array<double, 6> share = {2, 1.5, 1, 0, 0, 0};
        return {RoundHalfEven(full.coins * share[i]), 0, 0};
    }
    static constexpr std::array<double, 6> tXp = {1, 0.7, 0.5, 0, 0, 0};
    static constexpr std::array<double, 6> tMoney = {1, 0.4, 0.2, 0, 0, 0};
    static constexpr std::array<double, 6> oXp = {1, 0.6, 0.4, 0.2, 0.2, 0.2};
    static constexpr std::array<double, 6> oMoney = {1, 0.6, 0.4, 0.2, 0.1, 0.05};
    const bool t = mode == Mode::Tournament;
    const double xp = t ? tXp[i] : oXp[i];
    const double money = t ? tMoney[i] : oMoney[i];
    return {RoundHalfEven(full.coins * money), RoundHalfEven(full.gems * money), RoundHalfEven(full.xp * xp)};
}

int LevelForXp(std::int64_t xp) {
    // The cap applies before the narrowing to int, so a huge xp cannot overflow. 49 xp is level 1,
    // 50 is level 2, and 4950 reaches 100.
    return static_cast<int>(std::min<std::int64_t>(100, 1 + std::max<std::int64_t>(0, xp) / 50));
}

Rank RankForXp(std::int64_t xp) {
    static const std::array<const char*, 7> names = {"Novice",   "Amateur", "Rider", "Racer",
                                                     "Champion", "Master",  "Legend"};
    const std::int64_t x = std::max<std::int64_t>(0, xp);
    const auto idx = static_cast<std::size_t>(std::min<std::int64_t>(6, x / 300));
    // Each rank spans 300 xp in three steps of 100, so 750 xp is Rider, step 2. The last rank,
    // from 1800 xp, has no upper end and stays at step 3.
    const int sub = idx == 6 ? 3 : static_cast<int>(1 + (x % 300) / 100);
    return {static_cast<int>(idx + 1), names[idx], sub};
}

std::int64_t DayIndex(std::int64_t nowMs) { return FloorDiv(nowMs, kDayMs); }

// 1 January 1970 was a Thursday: shifting by three days makes weeks start on Monday.
std::int64_t WeekIndex(std::int64_t nowMs) { return FloorDiv(DayIndex(nowMs) + 3, 7); }

nlohmann::ordered_json DailyEvent(std::int64_t nowMs) {
    const std::int64_t day = DayIndex(nowMs);
    return EventJson(day, 1, (day + 1) * kDayMs - nowMs);
}

nlohmann::ordered_json WeeklyEvent(std::int64_t nowMs) {
    const std::int64_t week = WeekIndex(nowMs);
    // The 3 undoes the shift in WeekIndex: week 0 ends as day 4 begins, Monday 5 January 1970.
    const std::int64_t endMs = (week * 7 + 7 - 3) * kDayMs;
    return EventJson(week + 1, 3, endMs - nowMs);
}

Amounts DailyReward(int day) {
    static constexpr std::array<Amounts, kRewardDays> calendar = {Amounts{100, 0, 0}, Amounts{200, 0, 0},
                                                                  Amounts{0, 5, 0},   Amounts{400, 0, 0},
                                                                  Amounts{0, 10, 0},  Amounts{1000, 20, 0}};
    return (day >= 1 && day <= kRewardDays) ? calendar[static_cast<std::size_t>(day - 1)] : Amounts{};
}

// 2000 coins, 30 gems and 120 wins give 1000 + 50 * 100 = 6000 coins and 15 gems, as wins past 100
// add nothing.
Amounts MarketValue(std::int64_t priceCoins, std::int64_t priceGems, std::int64_t racesWon) {
    // Never more than half the price plus what its wins earned, so buying to sell never pays.
    return {priceCoins / 2 + 50 * std::min<std::int64_t>(racesWon, 100), priceGems / 2, 0};
}

}  // namespace gameserver::rules
