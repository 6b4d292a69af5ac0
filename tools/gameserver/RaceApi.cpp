// Race bookkeeping. A race opens with "/gameplay", whose costs must be exactly those of a
// race of the game's tables for the mode (the body names no tier or level, so the costs
// tell the race); it takes the costs and remembers that race's prize and the shortest time
// it can be run in at the camel's speed. "/gameplay/after" closes it, paying at most the
// share of that prize for the reported place, and not before that time. A prize without
// an open race is refused, so a client cannot mint currency by reporting races it never
// paid for, nor a cheap race's costs with a dear race's prize.

#include <algorithm>

#include "tools/gameserver/Api.h"

namespace gameserver::handlers {
namespace {

rules::Mode ModeOf(const Body& body) {
    auto mode = rules::ParseMode(body.Text("mode", 32));
    if (!mode) throw Refusal("Invalid request: \"mode\" must be single, tournament, multi, daily or weekly");
    return *mode;
}

}  // namespace

std::string Gameplay(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t camelId = r.body.Int("camel_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("camel_sub_id", 0, INT64_MAX);
    const rules::Mode mode = ModeOf(r.body);
    const std::int64_t now = api.NowMs();
    const Json event = api.Event(mode, now);
    rules::RaceCosts costs;
    costs.stamina = r.body.Int("stamina", 0, rules::kConditionMax);
    costs.health = r.body.Int("health", 0, rules::kConditionMax);
    costs.cleanliness = r.body.Int("cleanliness", 0, rules::kConditionMax);
    costs.gems = r.body.Int("gems", 0, INT64_MAX);
    costs.coins = r.body.Int("coins", 0, INT64_MAX);
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        const auto race = rules::RecogniseRace(mode, event, costs);
        if (!race) throw Refusal("These race costs are not those of a race of this mode");
        auto camel = Api::LoadCamel(c, a.id, camelId, subId);
        if (!camel) throw Refusal("This camel is not in your farm");
        if (camel->age < rules::kMinRacingAge) {
            throw Refusal(
                "Camel is too young for Racing.\nMinimum age to Race is 7 Years. "
                "You can boost camel age with Age Booster from My Farm");
        }
        if (camel->age > rules::kMaxRacingAge)
            throw Refusal("Camel is too Old for Racing.\nMaximum age to Race is 15 Years");
        Api::Spend(c, a, costs.coins, costs.gems);
        camel->stamina = std::max<std::int64_t>(0, camel->stamina - costs.stamina);
        camel->health = std::max<std::int64_t>(0, camel->health - costs.health);
        camel->cleanliness = std::max<std::int64_t>(0, camel->cleanliness - costs.cleanliness);
        Api::SaveCamelCondition(c, *camel);
        const auto& prize = race->prize;
        const std::int64_t minMs = api.config.checkRaceTime ? rules::MinRaceMs(race->lengthKm, camel->speed) : 0;
        Query(c,
              "INSERT INTO open_races (account_id, camel_sub_id, mode, max_coins, max_gems, max_xp, started_ms, "
              "min_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(account_id) DO UPDATE SET "
              "camel_sub_id = excluded.camel_sub_id, mode = excluded.mode, max_coins = excluded.max_coins, "
              "max_gems = excluded.max_gems, max_xp = excluded.max_xp, started_ms = excluded.started_ms, "
              "min_ms = excluded.min_ms")
            .Bind(1, a.id)
            .Bind(2, subId)
            .Bind(3, rules::ModeName(mode))
            .Bind(4, prize.coins)
            .Bind(5, prize.gems)
            .Bind(6, prize.xp)
            .Bind(7, now)
            .Bind(8, minMs)
            .Run();
        return Api::Ok("Race started. Good luck!");
    });
}

std::string GameplayAfter(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t place = r.body.Int("place", 1, 100);
    const rules::Mode mode = ModeOf(r.body);
    const std::int64_t coins = r.body.Int("coins", 0, INT32_MAX);
    const std::int64_t gems = r.body.Int("gems", 0, INT32_MAX);
    const std::int64_t xp = r.body.Int("xp", 0, INT32_MAX);
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        rules::Amounts full;
        std::int64_t camelSub = 0, started = 0, minMs = 0;
        std::string openMode;
        {
            Query q(c,
                    "SELECT camel_sub_id, mode, max_coins, max_gems, max_xp, started_ms, min_ms FROM open_races "
                    "WHERE account_id = ?");
            q.Bind(1, a.id);
            if (!q.Step()) throw Refusal("There is no race to report. Start a race first");
            camelSub = q.Int(0);
            openMode = q.Text(1);
            full = {q.Int(2), q.Int(3), q.Int(4)};
            started = q.Int(5);
            minMs = q.Int(6);
        }
        if (openMode != rules::ModeName(mode)) throw Refusal("The race report does not match the race started");
        // The race stays open: an honest client that reports too early is not robbed of it.
        if (api.NowMs() - started < minMs) throw Refusal("The race cannot have been run this fast");
        const auto limit = rules::PrizeForPlace(mode, full, static_cast<int>(place));
        if (coins > limit.coins || gems > limit.gems || xp > limit.xp) {
            throw Refusal("The prize is larger than this race pays for that place");
        }
        Query(c, "DELETE FROM open_races WHERE account_id = ?").Bind(1, a.id).Run();

        const bool won = place == 1;
        const bool tournament = mode == rules::Mode::Tournament;
        Query(c,
              "UPDATE accounts SET coins = coins + ?, gems = gems + ?, xp = xp + ?, "
              "races_won = races_won + ?, races_lost = races_lost + ?, "
              "tournaments_won = tournaments_won + ?, tournaments_total = tournaments_total + ? WHERE id = ?")
            .Bind(1, coins)
            .Bind(2, gems)
            .Bind(3, xp)
            .Bind(4, won ? 1 : 0)
            .Bind(5, won ? 0 : 1)
            .Bind(6, tournament && won ? 1 : 0)
            .Bind(7, tournament ? 1 : 0)
            .Bind(8, a.id)
            .Run();
        Query(c,
              "UPDATE camels SET races_won = races_won + ?, races_lost = races_lost + ?, "
              "tournaments_won = tournaments_won + ?, tournaments_total = tournaments_total + ? "
              "WHERE sub_id = ? AND account_id = ?")
            .Bind(1, won ? 1 : 0)
            .Bind(2, won ? 0 : 1)
            .Bind(3, tournament && won ? 1 : 0)
            .Bind(4, tournament ? 1 : 0)
            .Bind(5, camelSub)
            .Bind(6, a.id)
            .Run();
        if (won && (mode == rules::Mode::Daily || mode == rules::Mode::Weekly)) {
            const bool daily = mode == rules::Mode::Daily;
            Query(c,
                  "INSERT INTO event_wins (account_id, kind, period, wins) VALUES (?, ?, ?, 1) "
                  "ON CONFLICT(account_id, kind, period) DO UPDATE SET wins = wins + 1")
                .Bind(1, a.id)
                .Bind(2, daily ? "daily" : "weekly")
                .Bind(3, daily ? rules::DayIndex(started) : rules::WeekIndex(started))
                .Run();
        }
        return Api::Ok("Race result saved");
    });
}

// Event wins are counted from the race report above, where the server has checked the
// race; this call only confirms one, so repeating it cannot inflate the event rankings.
std::string EventsAddRace(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::string type = r.body.Text("type", 16);
    if (type != "daily" && type != "weekly") throw Refusal("Invalid request: \"type\" must be daily or weekly");
    return api.db.Read([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        const std::int64_t now = api.NowMs();
        Query q(c, "SELECT wins FROM event_wins WHERE account_id = ? AND kind = ? AND period = ?");
        q.Bind(1, a.id).Bind(2, type).Bind(3, type == "daily" ? rules::DayIndex(now) : rules::WeekIndex(now));
        if (!q.Step() || q.Int(0) <= 0) throw Refusal("No event win to record. Win the event race first");
        return Api::Ok("Event win recorded");
    });
}

}  // namespace gameserver::handlers
