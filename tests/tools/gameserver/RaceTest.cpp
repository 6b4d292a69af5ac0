// Races and progression over HTTP: race costs, prize ceilings by mode and place, statistics,
// events, event wins, leaderboards and the daily-reward calendar.

#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

// Plays races through the HTTP interface. Start enters a race with the costs the game would send,
// Finish moves the simulated clock on and reports the result, and Win does both for a first place
// without a prize. The shared clock `now` runs on through a test, so the times of several reports
// add up.
class RaceTest : public ServerTest {
protected:
    // What the game reports for a race of its tables: a tier race (tier, level), a
    // tournament race, an online race, the current event, each optionally entered by
    // skipping the medical report.
    Json Costs(const std::string& mode, int tier = 1, int level = 1, bool skipped = false) {
        std::int64_t coins = 0, gems = 0, care = 0, energy = 0;
        if (mode == "single") {
            coins = 75 * tier * level, gems = 2 * level, care = 5 * tier + level + 15, energy = care + 5;
        } else if (mode == "tournament") {
            coins = 250 * tier, gems = 4 * tier, care = 5 * tier + level + 25, energy = care + 5;
        } else if (mode == "multi") {
            coins = 500, care = energy = 30;
        } else if (mode == "daily" || mode == "weekly") {
            // The event costs are read from the server at the current simulated time, so they
            // follow a change of day or an events file.
            const Json event = Post("/events", Json::object())[mode];
            coins = event["required_coins"], gems = event["required_gems"], care = energy = event["health"];
        }
        // Skipping adds 500 coins and 50 gems to the normal price and takes nothing from the
        // camel's condition.
        if (skipped)
            return {{"coins", coins + 500}, {"gems", gems + 50}, {"stamina", 0}, {"health", 0}, {"cleanliness", 0}};
        return {{"coins", coins}, {"gems", gems}, {"stamina", energy}, {"health", care}, {"cleanliness", care}};
    }
    // Fields are laid over each other: first the camel and the mode, then the default costs of
    // that mode at tier 1 level 1, then the caller's own. A test can thus change one field, even
    // "mode", and leave the rest valid. The default null `costs` has no items and changes nothing.
    // This name hides the Start that takes a config, so tests here use Restart for that.
    Json Start(const Player& p, const std::string& mode, Json costs = {}) {
        Json camel = FirstCamel(p);
        Json body = {{"camel_id", camel["_id"]}, {"camel_sub_id", camel["sub_id"]}, {"mode", mode}};
        const Json table = Costs(mode);
        for (auto& [k, v] : table.items()) body[k] = v;
        for (auto& [k, v] : costs.items()) body[k] = v;
        return As(p, "/gameplay", body);
    }
    // Reports after the race had time to be run: no camel runs 8 km in ten minutes.
    Json Finish(const Player& p, const std::string& mode, int place, std::int64_t coins, std::int64_t gems,
                std::int64_t xp, std::int64_t afterMs = 10 * 60 * 1000) {
        // The clock moves before the report is sent and stays moved when the report is refused. A
        // second Finish for the same race therefore counts its time on top of the first.
        now += afterMs;
        return As(p, "/gameplay/after",
                  {{"place", place}, {"mode", mode}, {"coins", coins}, {"gems", gems}, {"xp", xp}});
    }
    // The ASSERT macros leave only this helper when they fail; the calling test goes on. The prize
    // is zero so that only the win itself counts.
    void Win(const Player& p, const std::string& mode) {
        ASSERT_TRUE(Ok(Start(p, mode)));
        ASSERT_TRUE(Ok(Finish(p, mode, 1, 0, 0, 0)));
    }
};

TEST_F(RaceTest, RaceCostsTakeCurrencyAndConditionButNeverBelowZero) {
    Player p = SignUp("racer");
    const auto coins = Coins(p), gems = Gems(p);
    ASSERT_TRUE(Ok(Start(p, "single")));
    Json camel = FirstCamel(p);
    // A fresh camel at 100 loses 26 stamina and 21 health and cleanliness, the costs of tier 1
    // level 1.
    EXPECT_EQ(camel["stamina"], 74);
    EXPECT_EQ(camel["health"], 79);
    EXPECT_EQ(camel["camelCleanliness"], 79);
    EXPECT_EQ(Coins(p), coins - 75);
    EXPECT_EQ(Gems(p), gems - 2);

    // The camel now has less than the race costs. The entry is still accepted and the values stop
    // at zero, so 10 - 26 gives 0. The first race was left unfinished, which does not keep a
    // second one from starting.
    Sql("UPDATE camels SET stamina = 10, health = 5, cleanliness = 0");
    ASSERT_TRUE(Ok(Start(p, "single")));
    camel = FirstCamel(p);
    EXPECT_EQ(camel["stamina"], 0);
    EXPECT_EQ(camel["health"], 0);
    EXPECT_EQ(camel["camelCleanliness"], 0);

    // The entries with one field change only that field and keep the other costs of tier 1 level
    // 1, so the refusal rests on the named value. The balance case asks for 75 * 10 * 10 = 7500
    // coins.
    struct Case {
        const char* what;
        Json costs;
    } refusals[] = {
        {"negative coins", {{"coins", -500}}},      {"negative condition", {{"stamina", -50}}},
        {"condition above 100", {{"health", 101}}}, {"more than the balance", Costs("single", 10, 10)},
        {"unknown mode", {{"mode", "practice"}}},
    };
    const auto before = Coins(p);
    // The mode is taken from the costs when they give one and is "single" otherwise, so that the
    // default costs are looked up for the same mode that is sent.
    for (const auto& c : refusals) EXPECT_FALSE(Ok(Start(p, c.costs.value("mode", "single"), c.costs))) << c.what;
    EXPECT_EQ(Coins(p), before);
}

TEST_F(RaceTest, OnlyRacesOfTheTablesOpenAndEachPaysItsOwnPrize) {
    Player p = SignUp("tables");
    // With this much currency a refusal below cannot come from a lack of coins or gems.
    GiveCurrency(p, 1'000'000, 10'000);
    // Several of these are mixtures of valid prices. 75 coins belong to level 1 but 4 gems to
    // level 2, and 575 coins include the skip's 500 while the 2 gems lack its 50. The costs must
    // match one race as a whole, not field by field.
    struct Case {
        const char* what;
        const char* mode;
        Json costs;
    } refused[] = {
        {"a race that costs nothing",
         "single",
         {{"coins", 0}, {"gems", 0}, {"stamina", 0}, {"health", 0}, {"cleanliness", 0}}},
        {"a tier race's coins with another's gems", "single", {{"coins", 75}, {"gems", 4}}},
        {"a tier race without its care costs", "single", {{"stamina", 0}, {"health", 0}, {"cleanliness", 0}}},
        {"a level past the tables", "single", Costs("single", 10, 11)},
        {"a tournament level past the third", "tournament", Costs("tournament", 2, 4)},
        {"a tier race reported as a tournament", "tournament", Costs("single", 2, 2)},
        {"an online race reported as a tier race", "single", Costs("multi")},
        {"half the skip", "single", {{"coins", 575}, {"gems", 2}, {"stamina", 0}, {"health", 0}, {"cleanliness", 0}}},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(Ok(Start(p, c.mode, c.costs))) << c.what;
        // A refused entry must leave no race behind, or a result could be reported for a race that
        // was not paid for.
        EXPECT_FALSE(Ok(Finish(p, c.mode, 1, 0, 0, 0))) << c.what << ": no race is open";
    }
    EXPECT_EQ(Coins(p), 1'000'000);

    // A cheap race cannot claim a dear one's prize; it pays its own for the place.
    ASSERT_TRUE(Ok(Start(p, "single")));
    // 15000 coins, 20 gems and 23 experience are the first prize of tier 10 level 10. The open
    // race is tier 1 level 1, which pays 150, 2 and 5, and the refused claim leaves it open for
    // the next line.
    EXPECT_FALSE(Ok(Finish(p, "single", 1, 15000, 20, 23)));
    EXPECT_TRUE(Ok(Finish(p, "single", 1, 150, 2, 5)));
    // A first place in "single" or "tournament" pays twice the coins of the normal entry: tier 3
    // level 4 costs 75 * 3 * 4 = 900 and pays 1800. The skip raises the price but not the prize,
    // as the two online rows show with 2000 each.
    struct Paid {
        const char* mode;
        int tier, level;
        bool skipped;
        std::int64_t coins, gems, xp;
    } paid[] = {
        {"single", 10, 10, false, 15000, 20, 23},   {"single", 3, 4, true, 1800, 8, 9},
        {"tournament", 10, 3, false, 5000, 80, 30}, {"tournament", 4, 2, true, 2000, 32, 18},
        {"multi", 0, 0, false, 2000, 0, 0},         {"multi", 0, 0, true, 2000, 0, 0},
    };
    for (const auto& c : paid) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.tier) + "/" + std::to_string(c.level));
        ASSERT_TRUE(Ok(Start(p, c.mode, Costs(c.mode, c.tier, c.level, c.skipped))));
        EXPECT_FALSE(Ok(Finish(p, c.mode, 1, c.coins + 1, c.gems, c.xp, 0)));
        // The balance is read after the entry was paid, so the difference below is the prize
        // alone.
        const auto coins = Coins(p);
        EXPECT_TRUE(Ok(Finish(p, c.mode, 1, c.coins, c.gems, c.xp)));
        EXPECT_EQ(Coins(p), coins + c.coins);
    }
}

TEST_F(RaceTest, AResultSoonerThanTheCamelCanRunTheTrackIsRefused) {
    Player p = SignUp("sprinter");
    // The starter camel runs at 8 units a second; tier 1 level 1 is a 4 km race.
    const double speed = FirstCamel(p)["speed"];
    // The shortest possible time is length over speed, with 240 units to the kilometre: 4 * 240 /
    // 8 = 120 seconds, or 120000 ms.
    const auto minMs = static_cast<std::int64_t>(4 * 240 / speed * 1000);
    ASSERT_TRUE(Ok(Start(p, "single")));
    const auto coins = Coins(p);
    EXPECT_FALSE(Ok(Finish(p, "single", 1, 150, 2, 5, 5000)));
    // The waits add up. The first report comes at 5000 ms, this one at 119000, a second too early,
    // and the next at 121000, which is accepted.
    EXPECT_FALSE(Ok(Finish(p, "single", 1, 150, 2, 5, minMs - 5000 - 1000)));
    EXPECT_EQ(Coins(p), coins);
    EXPECT_TRUE(Ok(Finish(p, "single", 1, 150, 2, 5, 2000))) << "the race stayed open for the honest report";
    EXPECT_EQ(Coins(p), coins + 150);
    // A faster camel may finish sooner, never faster than its speed allows.
    Sql("UPDATE camels SET speed = 20");
    ASSERT_TRUE(Ok(Start(p, "single")));
    // At speed 20 the limit is 960000 / 20 = 48000 ms. This report comes at 47000, and the next
    // one second later, exactly on the limit, which is still allowed. No prize is claimed, so only
    // the time can decide.
    EXPECT_FALSE(Ok(Finish(p, "single", 2, 0, 0, 0, 4 * 240 * 1000 / 20 - 1000)));
    EXPECT_TRUE(Ok(Finish(p, "single", 2, 0, 0, 0, 1000)));
}

TEST_F(RaceTest, PrizesAreBoundedByTheRaceTablesForModeAndPlace) {
    Player p = SignUp("prize");
    GiveCurrency(p, 1'000'000, 10'000);
    // The daily event's prize bounds a daily race; it comes from "/events".
    const Json daily = Post("/events", Json::object())["daily"];
    // These bounds hold only for the current day's event. Each case below moves the clock by ten
    // minutes, which together stays far from midnight; many more cases before the daily ones would
    // bring in another event.
    const int dc = daily["rewarded_coins"], dg = daily["rewarded_gems"], dx = daily["rewarded_xp"];
    // Most ceilings are tried as a pair, the full prize and one coin more. Second place in
    // "single" gets 9000 of 15000 and sixth gets 750. Where a place earns nothing, as the fourth
    // in a tournament, a report of zero is still accepted but a single coin is not.
    struct Case {
        const char* mode;
        int place;
        std::int64_t coins, gems, xp;
        bool paid;
    } cases[] = {
        {"single", 1, 15000, 20, 23, true},    {"single", 1, 15001, 0, 0, false}, {"single", 1, 0, 21, 0, false},
        {"single", 1, 0, 0, 24, false},        {"single", 2, 9000, 12, 14, true}, {"single", 2, 9001, 0, 0, false},
        {"single", 6, 750, 1, 5, true},        {"single", 6, 751, 0, 0, false},   {"tournament", 1, 5000, 80, 30, true},
        {"tournament", 3, 1000, 16, 15, true}, {"tournament", 4, 1, 0, 0, false}, {"tournament", 4, 0, 0, 0, true},
        {"multi", 1, 2000, 0, 0, true},        {"multi", 2, 1500, 0, 0, true},    {"multi", 4, 1, 0, 0, false},
        {"multi", 1, 0, 1, 0, false},          {"multi", 1, 0, 0, 1, false},      {"daily", 1, dc, dg, dx, true},
        {"daily", 1, dc + 1, 0, 0, false},     {"single", 7, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::string mode = c.mode;
        // The top tier sets the highest ceilings, 15000 coins for "single" and 5000 for
        // "tournament". The other modes ignore the numbers. A race left open by a refused case is
        // replaced by this new entry.
        ASSERT_TRUE(Ok(Start(p, mode, mode == "single" ? Costs(mode, 10, 10) : Costs(mode, 10, 1))));
        const auto coins = Coins(p), gems = Gems(p);
        Json answer = Finish(p, c.mode, c.place, c.coins, c.gems, c.xp);
        EXPECT_EQ(Ok(answer), c.paid) << c.mode << " place " << c.place << " " << c.coins << "/" << c.gems << "/"
                                      << c.xp;
        // A refused claim must pay nothing at all; it is not cut down to the ceiling.
        EXPECT_EQ(Coins(p), coins + (c.paid ? c.coins : 0));
        EXPECT_EQ(Gems(p), gems + (c.paid ? c.gems : 0));
    }
    ASSERT_TRUE(Ok(Start(p, "single")));
    // Places start at 1, and a negative prize is refused rather than taken from the balance.
    EXPECT_FALSE(Ok(Finish(p, "single", 0, 0, 0, 0)));
    EXPECT_FALSE(Ok(Finish(p, "single", 1, -100, 0, 0)));
}

TEST_F(RaceTest, APrizeNeedsAStartedRaceOfTheSameMode) {
    Player p = SignUp("cheat");
    EXPECT_FALSE(Ok(Finish(p, "single", 1, 100, 0, 0))) << "no race started";
    ASSERT_TRUE(Ok(Start(p, "single")));
    // The wrong mode is refused without closing the race, so the right report after it still pays.
    // That success closes the race, and the same report sent again finds none open.
    EXPECT_FALSE(Ok(Finish(p, "tournament", 1, 100, 0, 0)));
    EXPECT_TRUE(Ok(Finish(p, "single", 1, 100, 0, 0)));
    EXPECT_FALSE(Ok(Finish(p, "single", 1, 100, 0, 0))) << "reported twice";
}

TEST_F(RaceTest, ResultsUpdateStatisticsExperienceLevelAndRank) {
    Player p = SignUp("stats");
    GiveCurrency(p, 1'000'000, 10'000);
    // Three wins at tier 10 level 10 bring the full 23 experience each.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Ok(Start(p, "single", Costs("single", 10, 10))));
        ASSERT_TRUE(Ok(Finish(p, "single", 1, 0, 0, 23)));
    }
    ASSERT_TRUE(Ok(Start(p, "tournament", Costs("tournament", 10, 1))));
    ASSERT_TRUE(Ok(Finish(p, "tournament", 1, 0, 0, 30)));
    ASSERT_TRUE(Ok(Start(p, "tournament")));
    ASSERT_TRUE(Ok(Finish(p, "tournament", 5, 0, 0, 0)));
    Json user = User(p);
    // A tournament counts as a race too: three single wins and one tournament win make 4, and the
    // fifth place makes the one loss.
    EXPECT_EQ(user["stats"]["racesWon"], 4);
    EXPECT_EQ(user["stats"]["racesLost"], 1);
    EXPECT_EQ(user["stats"]["tournamentsWon"], 1);
    EXPECT_EQ(user["stats"]["tournamentsTotal"], 2);
    // The experience is the sum of the reports: 3 * 23 + 30 + 0 = 99.
    EXPECT_EQ(user["tier"]["xp"], 99);
    EXPECT_EQ(user["level"], 2);
    EXPECT_FALSE(user["tier"]["name"].get<std::string>().empty());
    // The camel that ran keeps its own record beside the player's, here 4 wins in 5 races.
    const Json& camel = user["camels"][0];
    EXPECT_EQ(camel["stats"]["racesWon"], 4);
    EXPECT_EQ(camel["totalRaces"], 5);
}

TEST_F(RaceTest, AnEventsFileSetsTheFieldsItGivesAndTheRacesFollowIt) {
    const std::filesystem::path file = dir.path() / "events.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server reads it.
    std::ofstream(file) << R"({"daily": {"track_name": "jebel-ali", "required_coins": 10, "health": 20},
                               "weekly": {"track_length": 5}})";
    ServerConfig cfg = Config();
    cfg.eventsPath = file;
    // The events file is given through the config, so the running server has to be started anew
    // with it.
    Restart(cfg);
    Json events = Post("/events", Json::object());
    EXPECT_EQ(events["daily"]["track_name"], "jebel-ali");
    EXPECT_EQ(events["daily"]["required_coins"], 10);
    EXPECT_EQ(events["daily"]["health"], 20);
    EXPECT_EQ(events["daily"]["time_left"], 14LL * 60 * 60 * 1000) << "the end of the event stays the server's";
    EXPECT_TRUE(events["daily"].contains("rewarded_coins")) << "fields the file leaves out stay generated";
    EXPECT_EQ(events["weekly"]["track_length"], 5);
    // The race of the event is checked against the event as served.
    Player p = SignUp("designed");
    // Start asks the server for the event and sends what it gets, so the entry carries the file's
    // 10 coins and 20 health together with the generated gems.
    EXPECT_TRUE(Ok(Start(p, "daily")));

    // A file the server cannot serve stops the start, naming what is wrong.
    const char* bad[] = {R"([])",
                         R"({"monthly": {}})",
                         R"({"daily": {"track_name": 4}})",
                         R"({"daily": {"colour": 1}})",
                         R"({"daily": {"health": -1}})",
                         R"({"daily": {"time_left": 5}})",
                         "not json"};
    for (const char* text : bad) {
        // Opening the stream empties the file first, so nothing of the previous text remains. The
        // new server object is expected to throw in Start and not in its constructor, which stands
        // outside the check.
        std::ofstream(file) << text;
        GameServer refused(cfg);
        EXPECT_THROW(refused.Start(), std::runtime_error) << text;
    }
    // A path that is set but leads nowhere is an error too, and does not fall back to the
    // generated events.
    cfg.eventsPath = dir.path() / "missing.json";
    GameServer refused(cfg);
    EXPECT_THROW(refused.Start(), std::runtime_error);
}

TEST_F(RaceTest, EventsAnswerWithoutStatusAndChangeWithTheDayAndTheWeek) {
    const Json keys[] = {"stamina",        "health",        "cleanliness",    "track_length",
                         "required_coins", "required_gems", "rewarded_coins", "rewarded_gems",
                         "rewarded_xp",    "track_name",    "time_left"};
    Json today = Post("/events", Json::object());
    EXPECT_FALSE(today.contains("status"));
    for (const char* kind : {"daily", "weekly"}) {
        for (const auto& k : keys) EXPECT_TRUE(today[kind].contains(k.get<std::string>())) << kind << " " << k;
    }
    // The simulated clock begins at ten in the morning on a Monday. That leaves 14 hours of the
    // day and 7 * 24 - 10 = 158 hours of the week.
    EXPECT_EQ(today["daily"]["time_left"], 14LL * 60 * 60 * 1000);                // until midnight
    EXPECT_EQ(today["weekly"]["time_left"], 7 * kDayMs - 10LL * 60 * 60 * 1000);  // until next Monday
    now += kDayMs;
    Json tomorrow = Post("/events", Json::object());
    EXPECT_NE(tomorrow["daily"], today["daily"]);
    // The remaining time shrinks from day to day even though the weekly event stays the same, so
    // it is evened out before the two are compared as a whole.
    Json sameWeek = tomorrow["weekly"];
    sameWeek["time_left"] = today["weekly"]["time_left"];
    EXPECT_EQ(sameWeek, today["weekly"]);
    // With the day added above this makes seven, which lands in the next week.
    now += 6 * kDayMs;
    // Name and length are joined into one text, so a change in either is enough; two weeks may
    // share one of them.
    EXPECT_NE(
        Post("/events", Json::object())["weekly"]["track_name"].get<std::string>() +
            std::to_string(Post("/events", Json::object())["weekly"]["track_length"].get<int>()),
        today["weekly"]["track_name"].get<std::string>() + std::to_string(today["weekly"]["track_length"].get<int>()));
}

TEST_F(RaceTest, EventWinsAreCountedFromCheckedRacesOnly) {
    Player winner = SignUp("winner");
    Player idle = SignUp("idle");
    Win(winner, "daily");
    // The call sends only the type of event. Whether it counts is decided by the race the server
    // saw won, which is why the idle player is refused.
    EXPECT_TRUE(Ok(As(winner, "/events/addRace", {{"type", "daily"}})));
    EXPECT_FALSE(Ok(As(idle, "/events/addRace", {{"type", "daily"}}))) << "no event race won";
    for (int i = 0; i < 5; ++i) As(winner, "/events/addRace", {{"type", "daily"}});  // repeats count nothing

    Json boards = Post("/events/leaderboard", Json::object(), winner.token);
    EXPECT_FALSE(boards.contains("status"));
    ASSERT_EQ(boards["daily_leaderboard"].size(), 1u);
    const Json& row = boards["daily_leaderboard"][0];
    EXPECT_EQ(row["name"], "Name of winner");
    EXPECT_EQ(row["rank"], 1);
    // Six calls were made for one win, and the board shows one. The idle player has no row, and
    // the daily win does not appear on the weekly board.
    EXPECT_EQ(row["races_won"], 1);
    EXPECT_TRUE(boards["weekly_leaderboard"].empty());
    now += kDayMs;
    EXPECT_TRUE(Post("/events/leaderboard", Json::object())["daily_leaderboard"].empty()) << "a new day, a new board";
}

TEST_F(RaceTest, LeaderboardsRankByRacesWonPlusTournamentsWon) {
    Player a = SignUp("alpha"), b = SignUp("bravo"), c = SignUp("charlie");
    Win(b, "single");
    Win(b, "tournament");
    Win(c, "single");
    Json boards = As(a, "/leaderboard");
    EXPECT_FALSE(boards.contains("status"));
    // The global board also lists a player without wins: alpha has none and comes third.
    ASSERT_EQ(boards["global"].size(), 3u);
    EXPECT_EQ(boards["global"][0]["name"], "Name of bravo");
    EXPECT_EQ(boards["global"][0]["races_won"], 3);  // two races, one of them a tournament
    EXPECT_EQ(boards["global"][0]["stats"]["racesWon"], 2);
    EXPECT_EQ(boards["global"][0]["stats"]["tournamentsWon"], 1);
    EXPECT_EQ(boards["global"][1]["name"], "Name of charlie");
    EXPECT_EQ(boards["global"][2]["rank"], 3);
    EXPECT_EQ(boards["local"].size(), 3u);  // everyone shares the unset country
    // The id names alpha while the token is charlie's, so the request is refused.
    EXPECT_FALSE(Ok(Post("/leaderboard", {{"id", a.id}}, c.token)));
}

TEST_F(RaceTest, DailyRewardCalendarAdvancesWithDailyVisits) {
    Player p = SignUp("daily");
    auto claim = [&](int day) { return As(p, "/reward", {{"day", day}}); };
    EXPECT_EQ(User(p)["currentDay"], 1);
    // A later day cannot be claimed ahead of time, and the attempt does not spoil the claim of day
    // 1 that follows.
    EXPECT_FALSE(Ok(claim(2))) << "not yet";
    const auto coins = Coins(p);
    Json first = claim(1);
    ASSERT_TRUE(Ok(first));
    EXPECT_NE(Result(first).find("100 Coins"), std::string::npos);
    EXPECT_EQ(Coins(p), coins + 100);
    EXPECT_FALSE(Ok(claim(1))) << "claimed once";
    // The calendar has days 1 to 6, so 0 and 7 lie just outside it at either end.
    EXPECT_FALSE(Ok(claim(0)));
    EXPECT_FALSE(Ok(claim(7)));

    for (int day = 2; day <= 6; ++day) {
        now += kDayMs;
        // Fetching the user is what moves the calendar on, so it has to come before the claim;
        // without it the new day would not be open yet.
        Json user = User(p);  // the visit
        EXPECT_EQ(user["currentDay"], day);
        // The list counts from zero, so day - 2 is the day before: on day 2 this looks at entry 0,
        // the reward claimed on day 1.
        EXPECT_TRUE(user["dailyReward"][day - 2]["claimed"]);
        ASSERT_TRUE(Ok(claim(day))) << day;
    }
    now += kDayMs;
    Json user = User(p);
    EXPECT_EQ(user["currentDay"], 1) << "a finished calendar starts again";
    // Starting again also clears the claimed marks of the finished round, so that the rewards can
    // be collected anew.
    for (const auto& d : user["dailyReward"]) EXPECT_FALSE(d["claimed"]);

    // Two visits on the same day move it on once.
    now += kDayMs;
    User(p);
    User(p);
    EXPECT_EQ(User(p)["currentDay"], 2);
}

}  // namespace
}  // namespace gameserver::test
