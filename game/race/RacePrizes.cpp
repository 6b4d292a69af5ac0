/*
 * Turns a race's finish entries into result rows with place, name, time and prize. Places come
 * solely from the order of the entries, and both kinds of race pay through the same integer
 * rounding. The offline path looks up percent factors for the place and applies them to the race's
 * full amounts; the online path picks each entry apart from its end and pays coins only. The
 * functions keep no state between calls, so the same input gives the same rows.
 */
#include "game/race/RacePrizes.h"

#include "game/records/CurrentRaceBO.h"
#include "game/records/PlayerPropertiesHandler.h"

namespace RacePrizes {

std::int32_t PercentOf(std::int64_t value, std::int32_t percent) {
    const std::int64_t n = value * percent;
    const bool negative = n < 0;
    const std::int64_t a = negative ? -n : n;
    std::int64_t q = a / 100;
    const std::int64_t r = a % 100;
    // The remainder decides the rounding: 150 × 5 gives 750, so q is 7 and r is 50, and the odd 7
    // goes up to 8; 50 × 5 gives 250 and stays at the even 2.
    if (r > 50 || (r == 50 && (q % 2) == 1)) ++q;
    return static_cast<std::int32_t>(negative ? -q : q);
}

Factors PlaceFactors(int place, bool tournament) {
    static constexpr Factors kTournament[6] = {{100, 100, 100}, {70, 40, 40}, {50, 20, 20},
                                               {0, 0, 0},       {0, 0, 0},    {0, 0, 0}};
    static constexpr Factors kOther[6] = {{100, 100, 100}, {60, 60, 60}, {40, 40, 40},
                                          {20, 20, 20},    {20, 10, 10}, {20, 5, 5}};
    // Keeps place - 1 inside the six-entry tables below.
    if (place < 1 || place > 6) return {0, 0, 0};
    return (tournament ? kTournament : kOther)[place - 1];
}

Prize OfflinePrize(int place, bool tournament, std::int32_t fullXp, std::int32_t fullCoins, std::int32_t fullGems) {
    const Factors f = PlaceFactors(place, tournament);
    return {PercentOf(fullXp, f.xp), PercentOf(fullCoins, f.coins), PercentOf(fullGems, f.gems)};
}

std::int32_t OnlinePrize(int place, std::int32_t baseCoins) {
    static constexpr std::int32_t kPercent[3] = {200, 150, 100};
    return place >= 1 && place <= 3 ? PercentOf(baseCoins, kPercent[place - 1]) : 0;
}

std::string EntryTime(const std::string& entry) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : entry) {
        if (c == '-') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next part.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts.size() >= 2 ? parts[1] : std::string();
}

std::vector<Row> OfflineRows(const std::vector<std::string>& raceEndRank, const CurrentRaceBO& race,
                             const std::vector<PlayerPropertiesHandler>& bots, const std::string& playerName) {
    std::vector<Row> rows;
    std::size_t nextBot = 0;
    for (std::size_t i = 0; i < raceEndRank.size(); ++i) {
        const std::string& entry = raceEndRank[i];
        Row row;
        row.rank = static_cast<int>(i) + 1;
        row.time = EntryTime(entry);
        if (!race.isPractice)
            row.prize = OfflinePrize(row.rank, race.isTournament, race.rewardXP, race.rewardCoins, race.rewardGems);
        row.isPlayer = entry.find("Player") != std::string::npos;
        if (row.isPlayer) {
            row.name = playerName + " \"YOU\"";
        } else {
            // nextBot advances on computer camels only, so the player uses up no name: with the
            // player second, third place takes bots[1].
            row.name = nextBot < bots.size() ? bots[nextBot].Name : std::string("AI");
            ++nextBot;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<OnlineRow> OnlineRows(const std::vector<std::string>& raceEndRank, std::int32_t baseCoins,
                                  std::uint32_t localViewId) {
    std::vector<OnlineRow> rows;
    for (const std::string& entry : raceEndRank) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= entry.size()) {
            std::size_t end = entry.find('-', start);
            if (end == std::string::npos) end = entry.size();
            if (end > start) parts.push_back(entry.substr(start, end - start));
            start = end + 1;
        }
        OnlineRow row;
        row.rank = static_cast<int>(rows.size()) + 1;
        if (parts.size() >= 3) {
            const std::string& id = parts.back();
            // At most nine digits keep the number below 1,000,000,000, so stoul cannot throw and
            // the value fits 32 bits. An id that fails the test leaves viewId at 0.
            if (!id.empty() && id.size() <= 9 && id.find_first_not_of("0123456789") == std::string::npos)
                row.viewId = static_cast<std::uint32_t>(std::stoul(id));
            row.time = parts[parts.size() - 2];
            // Cuts at the second "-" from the end: "Al-Ali-01:15-1001" gives the name "Al-Ali".
            const std::size_t nameEnd = entry.rfind('-', entry.rfind('-') - 1);
            row.name = entry.substr(0, nameEnd);
        } else if (!parts.empty()) {
            row.name = parts[0];
        }
        row.coins = OnlinePrize(row.rank, baseCoins);
        // An unread id is 0 as well, so without the first test a local id of 0 would mark such
        // rows as the player's.
        row.isPlayer = localViewId != 0 && row.viewId == localViewId;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace RacePrizes
