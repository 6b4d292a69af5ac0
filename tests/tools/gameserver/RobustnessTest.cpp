// What the server must survive: tokens of nobody or of someone else, malformed and huge
// bodies, many threads buying at once, being killed in the middle of writes, schema
// versions, and the embedded start the game uses.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "gameserver/ServerFixture.h"
#include "tools/gameserver/Database.h"

namespace gameserver::test {
namespace {

using RobustnessTest = ServerTest;

// Sends each call with the victim's id under four tokens that are not the victim's, then checks
// that nothing about the victim changed. An endpoint that refuses but has already written
// something fails on the later checks.
TEST_F(RobustnessTest, EveryAccountEndpointRefusesAMissingOrForeignToken) {
    Player victim = SignUp("victim");
    Player intruder = SignUp("intruder");
    Json camel = FirstCamel(victim);
    // The ids are those of a camel the victim really owns, so a refusal cannot be put down to an
    // unknown camel.
    const Json c = camel["_id"], s = camel["sub_id"];
    const std::vector<std::pair<std::string, Json>> calls = {
        {"/auth", {}},
        {"/users/id", {{"reg_token", "push"}}},
        {"/buy", {{"category", "Foods"}, {"item_id", 10011}}},
        {"/sell", {{"category", "CamelsOnSale"}, {"_id", c}, {"sub_id", s}}},
        {"/modification/logo", {{"shape", 2}, {"color", 3}}},
        {"/leaderboard", {}},
        {"/consume", {{"camel_id", c}, {"camel_sub_id", s}, {"category", "food"}, {"food_id", 10011}}},
        {"/cleanliness", {{"camel_id", c}, {"sub_id", s}, {"cleanliness", true}}},
        {"/reward", {{"day", 1}}},
        {"/updatecurrency", {{"coins", 10}, {"gems", 0}}},
        {"/updatecurrency/add", {{"coins", 100}, {"gems", 0}}},
        {"/training", {{"camel_id", c}, {"sub_id", s}, {"skip", false}, {"training", "speed"}}},
        {"/gameplay",
         {{"camel_id", c},
          {"camel_sub_id", s},
          {"mode", "single"},
          {"stamina", 10},
          {"health", 10},
          {"cleanliness", 10},
          {"gems", 0},
          {"coins", 10}}},
        {"/gameplay/after", {{"place", 1}, {"mode", "single"}, {"coins", 0}, {"gems", 0}, {"xp", 0}}},
        {"/modification/camel", {{"camel_id", c}, {"sub_id", s}, {"name", "Stolen"}}},
        {"/profilephoto", {{"profile_photo", Json::array({137, 80, 78, 71})}}},
        {"/update/tutorial", {{"istutorial", false}}},
        {"/devapi/users/createotp", {{"email", "hijack@example.com"}}},
        {"/devapi/users/update/email", {{"email", "hijack@example.com"}, {"otp", "123456"}}},
        {"/devapi/users/update/name", {{"name", "Hijacked"}}},
        {"/devapi/users/update/password", {{"old_password", "secret-pass"}, {"new_password", "mine"}}},
        {"/events/addRace", {{"type", "daily"}}},
    };
    const Json before = Profile(victim);
    for (const auto& [path, fields] : calls) {
        // An entry listed with {} holds a null Json; it becomes an empty object here so that the
        // id can be added like for the others.
        Json body = fields.is_null() ? Json::object() : fields;
        body["id"] = victim.id;
        // No token, a valid token that belongs to another account, and two made-up ones of
        // different lengths. The answer must be the same for all four, so it does not tell a
        // caller which kind of wrong token was sent.
        for (const std::string& token : {std::string(), intruder.token, std::string(64, '0'), std::string("short")}) {
            Json answer = Post(path, body, token);
            EXPECT_FALSE(Ok(answer)) << path << " with token '" << token << "'";
            EXPECT_EQ(Result(answer), "Please sign in again") << path;
        }
    }
    EXPECT_EQ(Profile(victim), before);
    // The list contains a password change that names the correct old password; signing in with
    // that old password shows it was not carried out.
    EXPECT_TRUE(Ok(Post("/signin", {{"user_name", "victim"}, {"password", "secret-pass"}})));
    // The list also asks for a one-time code by mail, so an empty mail folder shows that the
    // refusal came before any mail was written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "mail"));
}

// Works in three steps: text that is no usable JSON object, objects with a field of the wrong
// type, and a body that is too large. The unknown paths and the health check at the end show that
// the server still answers after all of it.
TEST_F(RobustnessTest, BadBodiesAreAnsweredWithStatusFalse) {
    Player p = SignUp("robust");
    // Some of these are valid JSON but no object, such as [] and 42. The 200000 nested brackets
    // are there for the depth: a parser or destructor that recurses once per level could run out
    // of stack. The player's valid token goes along, so a refusal is not owed to the sign-in.
    const std::vector<std::string> bodies = {
        "",
        "{",
        "not json",
        "[]",
        "\"text\"",
        "42",
        "null",
        "{\"id\": }",
        "{\"id\": \"" + p.id + "\"",
        std::string(200000, '[') + std::string(200000, ']'),
        "{\"a\":" + std::string(100000, '{') + std::string(100000, '}') + "}",
        "\xff\xfe{\"id\": 1}",
    };
    for (const char* path :
         {"/signup", "/signin", "/auth", "/users/id", "/buy", "/sell", "/consume", "/gameplay", "/gameplay/after",
          "/profilephoto", "/reward", "/devapi/users/forget/password", "/leaderboard", "/events/addRace"}) {
        for (const auto& body : bodies) {
            Json answer = PostText(path, body, p.token);
            // The answer itself must be a JSON object with a status. The message shows just the
            // first 20 characters of the body because one of them is 400000 bytes long.
            EXPECT_TRUE(answer.contains("status")) << path << " " << body.substr(0, 20);
            EXPECT_FALSE(Ok(answer)) << path << " " << body.substr(0, 20);
        }
    }
    // Wrong types are refused, never coerced.
    struct Case {
        // Each case spoils one field of a request. 18446744073709551615 is 2^64 - 1 and does not
        // fit a signed 64-bit integer, 1e300 fits no integer type, and 10011.5 would turn into a
        // real item if it were cut to 10011.
        const char* path;
        Json body;
    } wrongTypes[] = {
        {"/buy", {{"id", p.id}, {"category", "Foods"}, {"item_id", "10011"}}},
        {"/buy", {{"id", p.id}, {"category", "Foods"}, {"item_id", 10011.5}}},
        {"/buy", {{"id", 12345}, {"category", "Foods"}, {"item_id", 10011}}},
        {"/buy", {{"id", p.id}, {"category", Json::array({"Foods"})}, {"item_id", 10011}}},
        {"/buy", {{"id", p.id}, {"category", "Foods"}, {"item_id", 18446744073709551615ull}}},
        {"/updatecurrency", {{"id", p.id}, {"coins", 1e300}, {"gems", 0}}},
        {"/update/tutorial", {{"id", p.id}, {"istutorial", "false"}}},
        {"/cleanliness", {{"id", p.id}, {"camel_id", 4000}, {"sub_id", 1}, {"cleanliness", 1}}},
        {"/signin", {{"user_name", Json::object()}, {"password", "x"}}},
        {"/signup",
         {{"flag", "Manual"}, {"user_name", "u"}, {"name", "n"}, {"email", "u@example.com"}, {"password", 5}}},
    };
    const Json before = Profile(p);
    for (const auto& c : wrongTypes) {
        Json answer = Post(c.path, c.body, p.token);
        EXPECT_FALSE(Ok(answer)) << c.path << " " << c.body.dump();
        // The text matters as well as the status: a refusal for another reason, such as an unknown
        // item, would mean that the wrong type got past the check of the fields.
        EXPECT_NE(Result(answer).find("Invalid request"), std::string::npos) << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(Profile(p), before);

    // A body over the limit is refused before it is parsed.
    std::string huge = "{\"id\": \"" + p.id + "\", \"pad\": \"" + std::string(9u << 20, 'x') + "\"}";
    // The padding alone is 9 MiB. The refusal must still be a JSON answer with a status, not just
    // a dropped connection.
    Json tooLarge = PostText("/users/id", huge, p.token);
    EXPECT_FALSE(Ok(tooLarge));
    EXPECT_TRUE(tooLarge.contains("status"));

    for (const char* path :
         {"/medical", "/update", "/update/coins", "/update/xp", "/user/profilePicture", "/nowhere"}) {
        auto res = client->Post(path, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }
    auto health = client->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

// Sixteen threads buy and earn for four shared players while the test keeps its own count of the
// successes. Afterwards each player's balance is worked back to its starting value from that
// count, so a lost update or a purchase charged twice shows as a difference.
TEST_F(RobustnessTest, ConcurrentPurchasesNeverLoseOrCreateCoins) {
    std::vector<Player> players;
    for (int i = 0; i < 4; ++i) players.push_back(SignUp("shopper" + std::to_string(i)));
    const Json store = Post("/store", Json::object());
    // What the test believes an item costs, and the inventory list the item lands in. The loop
    // below compares the prices with the store, since the sums at the end rest on them.
    struct Price {
        const char* category;
        std::int64_t id, coins, gems;
        const char* list;
    };
    std::vector<Price> items = {{"Foods", 10011, 20, 0, "foods"},
                                {"Foods", 10013, 60, 1, "foods"},
                                {"Medicines", 20011, 50, 0, "medicines"},
                                {"Medicines", 20012, 100, 1, "medicines"},
                                {"Foods", 10016, 50, 0, "foods"}};
    for (const auto& it : items) {
        bool found = false;
        for (const auto& e : store["result"][it.category]) {
            if (e["_id"] == it.id) {
                found = true;
                ASSERT_EQ(e["price"]["coins"], it.coins);
                ASSERT_EQ(e["price"]["gems"], it.gems);
            }
        }
        ASSERT_TRUE(found);
    }

    // Guards both bought and credits while the threads run. After the joins they are read without
    // it.
    std::mutex mutex;
    std::map<std::pair<int, std::size_t>, int> bought;  // (player, item) -> successful purchases
    std::vector<int> credits(players.size(), 0);
    std::vector<std::thread> threads;
    const int port = server->Port();
    // This makes 960 requests, about 240 a player. Some 216 of those are purchases at 56 coins on
    // average, about 12000 coins, against 5000 at the start and roughly 2400 earned. Players
    // therefore run short, and purchases compete for the last coins.
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client http("127.0.0.1", port);
            // A fixed seed for each thread repeats its choice of players and items on every run;
            // only the interleaving of the threads differs.
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int n = 0; n < 60; ++n) {
                const int who = static_cast<int>(rng() % players.size());
                const Player& p = players[static_cast<std::size_t>(who)];
                httplib::Headers headers{{"token", p.token}};
                // About one request in ten adds coins, so balances move in both directions at once
                // and an overwritten credit shows up as well as an overwritten purchase.
                if (rng() % 10 == 0) {
                    auto res = http.Post("/updatecurrency/add", headers,
                                         Json{{"id", p.id}, {"coins", 100}, {"gems", 0}}.dump(), "application/json");
                    if (res && Json::parse(res->body).value("status", false)) {
                        std::lock_guard lock(mutex);
                        ++credits[static_cast<std::size_t>(who)];
                    }
                    continue;
                }
                const std::size_t item = rng() % items.size();
                auto res = http.Post(
                    "/buy", headers,
                    Json{{"category", items[item].category}, {"item_id", items[item].id}, {"id", p.id}}.dump(),
                    "application/json");
                ASSERT_TRUE(res);
                // A refused purchase is a normal outcome here and is not counted; it must then
                // have cost nothing and added nothing.
                if (Json::parse(res->body).value("status", false)) {
                    std::lock_guard lock(mutex);
                    ++bought[{who, item}];
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    for (std::size_t w = 0; w < players.size(); ++w) {
        Json profile = Profile(players[w]);
        // Adds back what was spent and takes off what was earned. Two of item 10011, one of 10013
        // and one credit leave 5000 - 40 - 60 + 100 = 5000 coins and 99 gems; working back gives
        // 5000 + 100 - 100 = 5000 and 99 + 1 = 100.
        std::int64_t coins = profile["user"]["coinAmount"]["coins"], gems = profile["user"]["coinAmount"]["gems"];
        EXPECT_GE(coins, 0);
        EXPECT_GE(gems, 0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The map's operator[] gives 0 for an item the player never bought, so those are
            // checked as well.
            const int n = bought[{static_cast<int>(w), i}];
            coins += n * items[i].coins;
            gems += n * items[i].gems;
            // A new account already owns five of item 10011, which are not purchases.
            const int starter = items[i].id == 10011 ? 5 : 0;
            EXPECT_EQ(Count(profile, "inventory", items[i].list, items[i].id) - starter, n)
                << "player " << w << " item " << items[i].id;
        }
        coins -= 100 * credits[w];
        EXPECT_EQ(coins, 5000) << "player " << w;
        EXPECT_EQ(gems, 100) << "player " << w;
    }
}

// The child runs a server on the test's database and tells its port through a pipe; the
// parent buys through it from several threads and kills it with SIGKILL mid-stream.
TEST_F(RobustnessTest, AServerKilledMidWriteKeepsEveryCommittedChange) {
    Player p = SignUp("durable");
    // Copied before the stop because the same settings serve the child and, later, the restart on
    // the same database.
    const ServerConfig cfg = Config();
    Stop();  // no threads of our own while forking

    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each side closes the end of the pipe it does not use. Once the parent has closed its
        // writing end, a child that dies without a word makes the parent's read return 0 instead
        // of blocking.
        close(pipefd[0]);
        ServerConfig childCfg = cfg;
        // The parent signed in at the test clock's time; the child keeps to it.
        childCfg.clock = [] { return kStartMs; };
        // Stays -1 when the server fails to start; the child sends that too, and the parent's
        // check of the port stops the test.
        int port = -1;
        try {
            GameServer s(childCfg);
            s.Start();
            port = s.Port();
            (void)!write(pipefd[1], &port, sizeof port);
            for (;;) pause();
        } catch (...) {
            (void)!write(pipefd[1], &port, sizeof port);
        }
        // Leaves with _exit so that the copy of the test program in the child runs no exit
        // handlers and does not go on with the tests.
        _exit(1);
    }
    close(pipefd[1]);
    int port = -1;
    ASSERT_EQ(read(pipefd[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(pipefd[0]);
    ASSERT_GT(port, 0);

    std::atomic<int> committed{0}, attempted{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            httplib::Client http("127.0.0.1", port);
            // Limits how long a request that was waiting when the server died can hold up the
            // join.
            http.set_read_timeout(5, 0);
            const std::string body = Json{{"category", "Foods"}, {"item_id", 10011}, {"id", p.id}}.dump();
            while (!killed) {
                ++attempted;
                auto res = http.Post("/buy", httplib::Headers{{"token", p.token}}, body, "application/json");
                // Counted only after the answer has arrived, so committed is a lower bound for
                // what the database must hold.
                if (res && Json::parse(res->body, nullptr, false).value("status", false)) ++committed;
            }
        });
    }
    while (committed < 40) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The kill comes before the flag, so the buyers are still sending when the server dies. With
    // the flag first they could have finished, and the kill would hit an idle server.
    kill(child, SIGKILL);
    killed = true;
    int status = 0;
    waitpid(child, &status, 0);
    for (auto& t : threads) t.join();
    // Makes sure the child ended by the signal and had not already left through _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));

    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "game.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // Opened directly, before any server starts on the file again, so SQLite itself recovers
        // from the WAL and the check sees what the killed process left behind.
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    Start(cfg);
    Json profile = Profile(p);
    const int water = Count(profile, "inventory", "foods", 10011) - 5;
    // Every answered purchase is there; at most the ones in flight when it died are extra.
    EXPECT_GE(water, committed.load());
    // Each of the six threads has at most one request open, so no more than six purchases can be
    // stored without their answer having been counted.
    EXPECT_LE(water, committed.load() + 6);
    // Holds whatever the number of extra purchases: with 42 stored, 840 coins are gone and 4160 +
    // 840 = 5000. A purchase written by half would break the sum.
    EXPECT_EQ(profile["user"]["coinAmount"]["coins"].get<int>() + 20 * water, 5000) << "money and items agree";
}

// The WAL is copied back into the file beside the writers, not by them: the file grows after
// the commits stop (it gets pages only from checkpoints); under steady writes the WAL stays
// bounded; everything written is there after a reopen.
TEST_F(RobustnessTest, CheckpointsRunBesideTheWritersAndLoseNothing) {
    const auto path = dir.path() / "checkpoints.db";
    Database db(path);
    db.Write([](Connection& c) { c.Exec("CREATE TABLE filler (id INTEGER PRIMARY KEY, data BLOB NOT NULL)"); });
    // Two rows of 3000 bytes do not fit in one page of 4096, so every insert needs a page of its
    // own.
    const std::string row(3000, 'x');  // a new page a commit, or more
    auto insert = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            db.Write([&](Connection& c) { Query(c, "INSERT INTO filler (data) VALUES (?)").Bind(1, row).Run(); });
        }
    };
    // Past the mark that wakes the checkpointer, short of the one where the writer does it.
    const int first = Database::kCheckpointPages * 3 / 4;
    insert(first);
    // Counts the row data alone, without page overhead, so the file must exceed it once all rows
    // are copied: 100 rows would ask for 300000 bytes.
    const std::uintmax_t written = std::uintmax_t(first) * row.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The checkpoint runs on its own time, so the size is polled, for at most 20 seconds. Nothing
    // is written meanwhile; a write here could cause the growth the test waits for.
    while (std::filesystem::file_size(path) < written && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(std::filesystem::file_size(path), written) << "no checkpoint after the writes";

    // Twice the limit in commits, each adding at least one page to the WAL. At 4096 bytes a page a
    // WAL frame takes 4120 bytes, so without checkpoints the WAL would reach 8240 bytes per page
    // of the limit, while the check allows 3 / 2 * 4200 = 6300.
    const int second = 2 * Database::kCheckpointLimitPages;
    insert(second);
    EXPECT_LT(std::filesystem::file_size(path.string() + "-wal"),
              std::uintmax_t(Database::kCheckpointLimitPages) * 3 / 2 * 4200)
        << "the WAL grew past its bound";
    // Opened while the first Database is still open, so the count has to be right whether a row is
    // in the file already or still in the WAL.
    Database reopened(path);
    EXPECT_EQ(reopened.Read([](Connection& c) {
        Query q(c, "SELECT count(*) FROM filler");
        return q.Step() ? q.Int(0) : -1;
    }),
              first + second);
}

// Writes that wait while another runs are committed together; each still has its own
// outcome: its result or its error reaches its own caller, one that fails takes back only
// its own changes, and every write reported done is in the file and no other is. Some
// writes run out of room in the file (SQLite may then roll back the whole transaction,
// taking the writes of the group before it along).
TEST_F(RobustnessTest, WritesCommittedTogetherKeepEachOnesOutcome) {
    const auto path = dir.path() / "groups.db";
    Database db(path);
    db.Write([](Connection& c) {
        c.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER NOT NULL UNIQUE, pad BLOB)");
    });
    // How a write ended for its caller. kOther is also the starting value, so a write that never
    // reports back cannot pass as done.
    enum Outcome { kDone, kThrown, kConstraint, kFull, kOther };
    struct Result {
        Outcome outcome;
        std::int64_t rowid;
    };
    constexpr int kThreads = 16, kWrites = 150;
    // Sized in full before the threads start; each thread writes only its own row of results, so
    // no lock is needed.
    std::vector<std::vector<Result>> results(kThreads, std::vector<Result>(kWrites, Result{kOther, 0}));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < kWrites; ++n) {
                // Unique for every write, since n stays below 1000: thread 3, write 16 gives 3016.
                // It ties a result, an error text and a stored row to one caller.
                const std::int64_t v = t * 1000 + n;
                Result& r = results[t][n];
                try {
                    r.rowid = db.Write([&](Connection& c) {
                        Query(c, "INSERT INTO t (v) VALUES (?)").Bind(1, v).Run();
                        // Read inside the write and returned through it; the comparison with the
                        // stored id later shows whether a caller was given another write's result.
                        const std::int64_t rowid = c.LastInsertId();
                        // Thrown after the insert has succeeded, so there is a row to take back.
                        // The text carries v, which lets the caller tell its own error from a
                        // neighbour's.
                        if (n % 5 == 1) throw std::runtime_error("thrown " + std::to_string(v));
                        // A second row with the same value breaks the constraint.
                        if (n % 7 == 2) Query(c, "INSERT INTO t (v) VALUES (?)").Bind(1, v).Run();
                        // Past the room the file is allowed to grow to.
                        if (n % 11 == 3) {
                            // At 4096 bytes a page, 64 pages are 262144 bytes, far less than the
                            // blob of 1000000, so the update fails with SQLite's "full" error.
                            c.Exec("PRAGMA max_page_count = 64");
                            Query(c, "UPDATE t SET pad = zeroblob(1000000) WHERE id = ?").Bind(1, rowid).Run();
                        }
                        return rowid;
                    });
                    // Reached only when Write has returned normally; any exception skips it.
                    r.outcome = kDone;
                } catch (const std::runtime_error& e) {
                    const std::string what = e.what();
                    // Sorted by the message: an exact match for the writer's own throw, then words
                    // from SQLite's errors. An error thrown for another value of v matches none of
                    // them and is reported as a failure.
                    r.outcome = what == "thrown " + std::to_string(v) ? kThrown
                                : what.find("UNIQUE") != std::string::npos ? kConstraint
                                : what.find("full") != std::string::npos ? kFull
                                                                         : kOther;
                    if (r.outcome == kOther) ADD_FAILURE() << what;
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    std::map<std::int64_t, std::int64_t> stored;  // v -> id
    db.Read([&](Connection& c) {
        Query q(c, "SELECT v, id FROM t");
        while (q.Step()) stored[q.Int(0)] = q.Int(1);
    });
    int done = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kWrites; ++n) {
            const std::int64_t v = t * 1000 + n;
            const Result& r = results[t][n];
            // Tests the conditions in the order in which the write meets them. For n = 16 both the
            // first and the second hold, but the throw comes first, so kThrown is expected.
            const Outcome expected = n % 5 == 1 ? kThrown : n % 7 == 2 ? kConstraint : n % 11 == 3 ? kFull : kDone;
            // A write rolled back with another's transaction fails as "full" too.
            if (r.outcome != kFull || expected == kDone) {
                EXPECT_TRUE(r.outcome == expected || r.outcome == kFull) << v << ": " << r.outcome;
            }
            if (r.outcome == kDone) {
                ++done;
                ASSERT_EQ(stored.count(v), 1u) << v << " reported done but not stored";
                EXPECT_EQ(stored[v], r.rowid) << v << ": another write's result";
            } else {
                // A failed write must leave no row, including the first insert, which had
                // succeeded before the failure.
                EXPECT_EQ(stored.count(v), 0u) << v << " failed but stored";
            }
        }
    }
    // Together with the checks above this shows that the table holds no row that no caller was
    // told about.
    EXPECT_EQ(static_cast<std::size_t>(done), stored.size());
    // Of 150 writes a thread, 93 meet none of the failure conditions, so 1488 of 2400 can succeed.
    // Requiring more than 1200 leaves room for those lost to a neighbour's rollback, yet fails if
    // rollbacks take most of the good writes along.
    EXPECT_GT(done, kThreads * kWrites / 2);
}

TEST_F(RobustnessTest, SchemaVersionsAreKeptAndNewerFilesRefused) {
    Player p = SignUp("migrant");
    Restart(Config());
    EXPECT_TRUE(Ok(As(p, "/users/id"))) << "data and sessions survive a restart";
    auto health = client->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_GE(Json::parse(health->body)["schema"].get<int>(), 1);
    // The server is stopped before the file is changed directly, so the version is altered with no
    // server running on it.
    Stop();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "game.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Built outside the try block, so the refusal has to come from Start() and not from the
    // constructor.
    GameServer newer(Config());
    try {
        newer.Start();
        FAIL() << "a database of a newer schema was opened";
    } catch (const std::runtime_error& e) {
        // The message must name the reason; some other start-up error would not prove that the
        // version was checked.
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST_F(RobustnessTest, ANewerCatalogueSeedReplacesTheStoredOne) {
    std::ifstream in(CAMELRACE_TEST_CATALOGUE);
    Json seed = Json::parse(in);
    // The higher version marks the seed as newer than the stored catalogue; the changed name then
    // shows which of the two is being served.
    seed["version"] = seed["version"].get<int>() + 1;
    seed["Foods"][0]["name"] = "Spring Water";
    const auto file = dir.path() / "catalogue.json";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server reads it.
    std::ofstream(file) << seed.dump();
    ServerConfig cfg = Config();
    cfg.cataloguePath = file;
    Restart(cfg);
    EXPECT_EQ(Post("/store", Json::object())["result"]["Foods"][0]["name"], "Spring Water");
    // Without a readable seed the stored catalogue is served on.
    cfg.cataloguePath = dir.path() / "missing.json";
    Restart(cfg);
    // The configured path now leads to no file, so the changed name can only come from the
    // database.
    EXPECT_EQ(Post("/store", Json::object())["result"]["Foods"][0]["name"], "Spring Water");
}

TEST_F(RobustnessTest, CataloguePicturesAreDrawnOnceAndKeptAcrossStarts) {
    auto first = client->Get("/pictures/catalogue/Foods/10011.png");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
    // begins at index 1.
    EXPECT_EQ(first->body.substr(1, 3), "PNG");
    const auto kept = dir.path() / "pictures" / "drawn-1" / "Foods-10011.png";
    ASSERT_TRUE(std::filesystem::exists(kept));
    // The next start serves the kept file (here altered, to show it is not drawn again).
    Stop();
    // Written while the server is stopped, so a copy held in memory by the old one cannot answer
    // the second request.
    std::ofstream(kept, std::ios::binary) << first->body << "kept";
    Start(Config());
    auto second = client->Get("/pictures/catalogue/Foods/10011.png");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, first->body + "kept");
    EXPECT_EQ(client->Get("/pictures/catalogue/Foods/999999.png")->status, 404);
}

// The game keeps pictures in a cache and asks again with the validator it was given: the
// same picture is a 304 with no body, a changed one comes whole with its new validator.
TEST_F(RobustnessTest, PicturesCarryAValidatorAndAnUnchangedOneIsNotSentAgain) {
    auto first = client->Get("/pictures/catalogue/Foods/10011.png");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string etag = first->get_header_value("ETag");
    // Two quotes and at least one character between them, since an ETag is a quoted string.
    ASSERT_GE(etag.size(), 3u);
    EXPECT_EQ(etag.front(), '"');
    auto again = client->Get("/pictures/catalogue/Foods/10011.png", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    // Another picture, or a stale validator, is sent whole.
    auto other = client->Get("/pictures/catalogue/Foods/10012.png", {{"If-None-Match", etag}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    // If two pictures shared a validator, a cache could be told that the wrong one is unchanged.
    EXPECT_NE(other->get_header_value("ETag"), etag);
    auto stale = client->Get("/pictures/catalogue/Foods/10011.png", {{"If-None-Match", "\"stale\""}});
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 200);
    EXPECT_EQ(stale->body, first->body);
}

TEST_F(RobustnessTest, EmbeddedServerRunsOnLoopbackUnderItsDataFolder) {
    // Set only for this one call and removed right after, since the environment is shared by the
    // whole test process.
    setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_EQ(DefaultDataDir(), dir.path() / "xdg" / "camelrace" / "server");
    unsetenv("XDG_DATA_HOME");

    EmbeddedServer embedded = StartEmbedded(dir.path() / "embedded");
    ASSERT_TRUE(embedded.Running());
    const std::string prefix = "http://127.0.0.1:";
    // rfind with position 0 looks only at the start of the text, so this checks that the address
    // begins with the loopback prefix.
    ASSERT_EQ(embedded.BaseUrl().rfind(prefix, 0), 0u) << embedded.BaseUrl();
    const int port = std::stoi(embedded.BaseUrl().substr(prefix.size()));
    httplib::Client http("127.0.0.1", port);
    auto res = http.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "embedded" / "game.db"));
    embedded.Stop();
    EXPECT_FALSE(embedded.Running());
    // The result is false when no answer came at all, so this shows that the port is no longer
    // served, beyond what Running() reports.
    EXPECT_FALSE(http.Get("/health"));
}

}  // namespace
}  // namespace gameserver::test
