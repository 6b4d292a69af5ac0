// Progression: the daily and weekly events, the leaderboards and the daily-reward calendar.
// Events and leaderboards answer without the "status" envelope.

#include "tools/gameserver/Api.h"

namespace gameserver::handlers {
namespace {

constexpr int kBoardRows = 100;

// The account's own name wins, then the user name; the SQL turns a NULL user name into an empty
// string, so both cases end at "Player".
std::string DisplayName(const std::string& name, const std::string& userName) {
    if (!name.empty()) return name;
    return userName.empty() ? std::string("Player") : userName;
}

// Players ranked by races won plus tournaments won; ties keep the older account first.
Json PlayerBoard(Connection& c, const std::string* country) {
    // Starts as an array so that a board with no players is dumped as [] and not as null.
    Json rows = Json::array();
    auto fill = [&](Query& q) {
        // Rank is the position in the result, so players with equal scores still get different
        // ranks.
        int rank = 0;
        while (q.Step()) {
            Json row;
            row["name"] = DisplayName(q.Text(0), q.Text(1));
            row["country"] = q.Text(2);
            row["rank"] = ++rank;
            // Must stay the same sum as in the ORDER BY below. GameplayAfter raises both counters
            // for a tournament win, so such a win adds 2 to the score and a plain race win adds 1.
            row["races_won"] = q.Int(3) + q.Int(5);
            row["stats"] = {{"racesWon", q.Int(3)}, {"racesLost", q.Int(4)}, {"tournamentsWon", q.Int(5)}};
            rows.push_back(std::move(row));
        }
    };
    // A null country selects the board of all players. The two queries return the same columns in
    // the same order, because fill reads them by position.
    if (country) {
        Query q(c,
                "SELECT name, COALESCE(user_name, ''), country, races_won, races_lost, tournaments_won "
                "FROM accounts WHERE country = ? ORDER BY races_won + tournaments_won DESC, id LIMIT ?");
        q.Bind(1, *country).Bind(2, kBoardRows);
        fill(q);
    } else {
        Query q(c,
                "SELECT name, COALESCE(user_name, ''), country, races_won, races_lost, tournaments_won "
                "FROM accounts ORDER BY races_won + tournaments_won DESC, id LIMIT ?");
        q.Bind(1, kBoardRows);
        fill(q);
    }
    return rows;
}

// Event rows carry only "races_won" (the event wins), so that is the score shown.
Json EventBoard(Connection& c, const char* kind, std::int64_t period) {
    Json rows = Json::array();
    Query q(c,
            "SELECT a.name, COALESCE(a.user_name, ''), a.country, w.wins FROM event_wins w "
            "JOIN accounts a ON a.id = w.account_id WHERE w.kind = ? AND w.period = ? AND w.wins > 0 "
            "ORDER BY w.wins DESC, a.id LIMIT ?");
    // kind and period must match what GameplayAfter stores, which takes the period from the race's
    // start time. A race started just before a period ends and reported after it therefore counts
    // for the earlier board.
    q.Bind(1, kind).Bind(2, period).Bind(3, kBoardRows);
    int rank = 0;
    while (q.Step()) {
        Json row;
        row["name"] = DisplayName(q.Text(0), q.Text(1));
        row["country"] = q.Text(2);
        row["rank"] = ++rank;
        row["races_won"] = q.Int(3);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::string Events(Api& api, Request&) {
    // Read once, so both events are worked out for the same moment.
    const std::int64_t now = api.NowMs();
    Json j;
    j["daily"] = api.Event(rules::Mode::Daily, now);
    j["weekly"] = api.Event(rules::Mode::Weekly, now);
    return j.dump();
}

std::string Leaderboard(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    return api.db.Read([&](Connection& c) {
        // Loaded before the boards because the account's country picks the local one.
        Account a = api.RequireAccount(c, id, r.token);
        Json j;
        j["global"] = PlayerBoard(c, nullptr);
        j["local"] = PlayerBoard(c, &a.country);
        return j.dump();
    });
}

std::string EventsLeaderboard(Api& api, Request&) {
    const std::int64_t now = api.NowMs();
    return api.db.Read([&](Connection& c) {
        Json j;
        // A new period simply matches no rows yet, so a board starts empty without any wins being
        // deleted.
        j["daily_leaderboard"] = EventBoard(c, "daily", rules::DayIndex(now));
        j["weekly_leaderboard"] = EventBoard(c, "weekly", rules::WeekIndex(now));
        return j.dump();
    });
}

std::string Reward(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const int day = static_cast<int>(r.body.Int("day", 1, rules::kRewardDays));
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        // One bit for each day: day 1 is 1, day 3 is 4. With rewardClaimed 5, days 1 and 3 are
        // taken, so day 3 is refused while day 2 passes this check.
        const std::int64_t bit = 1LL << (day - 1);
        if (a.rewardClaimed & bit) throw Refusal("This reward is already claimed");
        // Only days ahead of rewardDay are refused, so an earlier day left unclaimed can still be
        // collected.
        if (day > a.rewardDay) throw Refusal("This reward is not available yet. Come back tomorrow!");
        const auto reward = rules::DailyReward(day);
        Api::Earn(c, a, reward.coins, reward.gems);
        // Belongs with the payment above: without this mark the same day could be paid again. The
        // OR in SQL leaves the other days' bits as they are.
        Query(c, "UPDATE accounts SET reward_claimed = reward_claimed | ? WHERE id = ?")
            .Bind(1, bit)
            .Bind(2, a.id)
            .Run();
        std::string what;
        if (reward.coins > 0 && reward.gems > 0) {
            what = std::to_string(reward.coins) + " Coins & " + std::to_string(reward.gems) + " Gems";
        } else if (reward.gems > 0) {
            what = std::to_string(reward.gems) + " Gems";
        } else {
            what = std::to_string(reward.coins) + " Coins";
        }
        return Api::Ok("You have successfully claimed " + what);
    });
}

}  // namespace gameserver::handlers
