// Accounts over HTTP: sign-up kinds, sign-in and its limits, token login, one-time codes,
// password recovery and change, profile photo, and that no secret reaches a log.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "gameserver/ServerFixture.h"
#include "tools/gameserver/Pictures.h"

namespace gameserver::test {
namespace {

using AccountTest = ServerTest;

// Makes a valid PNG of one flat colour, each channel 200, as a list of numbers, the form in which
// a request body carries a photo. The cast comes before the multiplication so that the byte count
// is worked out in size_t: 64 by 48 gives 12,288 bytes.
std::vector<int> PngBytes(int width, int height) {
    Rgba img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<std::size_t>(width) * height * 4, 200);
    auto png = EncodePng(img);
    return std::vector<int>(png.begin(), png.end());
}

TEST_F(AccountTest, ManualSignUpAnswersTokenAndIdAndStartsWithTheStarterKit) {
    Player p = SignUp("layla");
    ASSERT_EQ(p.token.size(), 64u);
    ASSERT_FALSE(p.id.empty());

    Json profile = Profile(p);
    const Json& user = profile["user"];
    // The list holds the keys the answer must have; further keys would pass here, while the exact
    // set and order are held by the test of the answer's written form.
    for (const char* key :
         {"coinAmount", "logo", "stats", "tier", "_id", "level", "name", "email", "profilePhoto", "achievements",
          "user_name", "is_tutorial", "country", "currentDay", "dailyReward", "camels", "ezba", "jockeyUpgrades"}) {
        EXPECT_TRUE(user.contains(key)) << key;
    }
    EXPECT_EQ(user["_id"], p.id);
    EXPECT_EQ(user["user_name"], "layla");
    EXPECT_EQ(user["email"], "layla@example.com");
    // Only lower bounds are checked, so a more generous starting amount does not break this test.
    EXPECT_GE(user["coinAmount"]["coins"].get<int>(), 1000);
    EXPECT_GE(user["coinAmount"]["gems"].get<int>(), 20);
    ASSERT_EQ(user["camels"].size(), 1u);
    const Json& camel = user["camels"][0];
    EXPECT_GE(camel["age"].get<int>(), 7);
    EXPECT_LE(camel["age"].get<int>(), 15);
    for (const char* key : {"_id", "sub_id", "name", "speed", "health", "stamina", "camelCleanliness", "marketValue"}) {
        EXPECT_TRUE(camel.contains(key)) << key;
    }
    EXPECT_EQ(user["ezba"]["type"], "Basic");
    EXPECT_NE(user["ezba"]["next_ezba_id"], 0);
    EXPECT_EQ(user["jockeyUpgrades"]["level"], 0);
    EXPECT_EQ(user["dailyReward"].size(), 6u);

    for (const char* key : {"foods", "drinks", "medicines", "pots", "wallhangings", "walltextures"}) {
        EXPECT_TRUE(profile["inventory"].contains(key)) << key;
    }
    // The starter kit holds exactly one of each accessory, while food need only be present in some
    // amount.
    EXPECT_EQ(Count(profile, "accessories", "reins", 70011), 1);
    EXPECT_EQ(Count(profile, "accessories", "saddle", 60011), 1);
    EXPECT_EQ(Count(profile, "accessories", "jockey", 30011), 1);
    EXPECT_GT(Count(profile, "inventory", "foods", 10011), 0);  // water
    EXPECT_GT(Count(profile, "inventory", "foods", 10017), 0);  // dates
}

// The profile answer is written as text; the game reads it, so its bytes must be the form
// nlohmann writes for the same document (key order kept), whatever the account holds.
TEST_F(AccountTest, ProfileAnswerIsInTheLibrarysOwnForm) {
    Player p = SignUp("rich");
    // Rows belong to the internal account id, but the API shows only the public one, so this
    // subquery translates it inside each statement.
    const std::string account = "(SELECT id FROM accounts WHERE public_id = '" + p.id + "')";
    // The name mixes quotes, a backslash, a tab, a control character and non-Latin letters, so
    // each kind of escaping is exercised. The counters are set to earn achievements, and
    // reward_claimed is a bit mask: 5 is binary 101, which marks the first and third rewards as
    // claimed and leaves the second open.
    Sql("UPDATE accounts SET name = 'Bé \"q\" \\ ' || char(9) || char(1) || ' صحراء', country = 'ﻣﺼﺮ', "
        "races_won = 12, races_lost = 3, tournaments_won = 1, xp = 5000, reward_claimed = 5 WHERE public_id = '" +
        p.id + "'");
    // These doubles differ in how they are written: many digits, an exponent, a short fraction and
    // a whole number.
    Sql("UPDATE camels SET height = 1.0000001, weight = 1e21, speed = 0.1, response = 60 WHERE account_id = " +
        account);
    // Two rows are of known categories and must be listed; "Unsold" is unknown to the answer and
    // must be left out.
    Sql("INSERT INTO inventory (account_id, category, item_id, qty) VALUES (" + account + ", 'Pots', 40011, 2), (" +
        account + ", 'Medicines', 20011, 3), (" + account + ", 'Unsold', 1, 1)");

    // Sent through the HTTP client directly, because the test needs the exact bytes of the body
    // and not a parsed document.
    httplib::Headers headers{{"token", p.token}};
    auto res = client->Post("/users/id", headers, Json{{"id", p.id}}.dump(), "application/json");
    ASSERT_TRUE(res);
    // The ordered type keeps keys as they arrive. Writing the parsed document again gives the same
    // bytes only if spacing, escapes and number forms already match the library's.
    const auto parsed = nlohmann::ordered_json::parse(res->body);
    EXPECT_EQ(parsed.dump(), res->body);

    const auto& user = parsed["result"]["user"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : user.items()) keys.push_back(key);
    // A comparison of whole lists, so a key that is added, dropped or moved fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"coinAmount", "logo", "stats", "tier", "_id", "level", "name", "email",
                                              "profilePhoto", "achievements", "user_name", "is_tutorial", "country",
                                              "currentDay", "dailyReward", "camels", "ezba", "jockeyUpgrades"}));
    EXPECT_EQ(user["name"], "Bé \"q\" \\ \t\x01 صحراء");
    EXPECT_EQ(user["achievements"], nlohmann::ordered_json::array({95011, 95012, 95013, 95014}));
    // Follows the mask 5 set above, read from the lowest bit: 1, 0, 1.
    EXPECT_EQ(user["dailyReward"][0]["claimed"], true);
    EXPECT_EQ(user["dailyReward"][1]["claimed"], false);
    EXPECT_EQ(user["dailyReward"][2]["claimed"], true);
    EXPECT_EQ(user["camels"][0]["weight"], 1e21);
    EXPECT_EQ(user["camels"][0]["stats"]["racesWon"], 0);
    EXPECT_EQ(user["jockeyUpgrades"]["changeInSpeed"], 10.0);
    // Searched in the raw text because 60 and 60.0 compare equal once parsed.
    EXPECT_NE(res->body.find("\"response\":60.0,"), std::string::npos) << "whole doubles keep their .0";
    const Json profile = Json::parse(res->body)["result"];
    EXPECT_EQ(Count(profile, "inventory", "pots", 40011), 2);
    EXPECT_EQ(Count(profile, "inventory", "medicines", 20011), 3);
    // The unknown row had item id 1, so this text would appear if it had been listed.
    EXPECT_EQ(res->body.find("\"_id\":1}"), std::string::npos) << "an unknown category is not listed";
}

TEST_F(AccountTest, SignUpRefusals) {
    SignUp("taken");
    struct Case {
        const char* what;
        Json body;
    } cases[] = {
        {"user name taken (any case)",
         {{"flag", "Manual"},
          {"user_name", "TAKEN"},
          {"name", "n"},
          {"email", "new@example.com"},
          {"password", "p"},
          {"profile_photo", ""}}},
        {"e-mail taken",
         {{"flag", "Manual"},
          {"user_name", "other"},
          {"name", "n"},
          {"email", "taken@example.com"},
          {"password", "p"},
          {"profile_photo", ""}}},
        {"empty password",
         {{"flag", "Manual"},
          {"user_name", "u1"},
          {"name", "n"},
          {"email", "u1@example.com"},
          {"password", ""},
          {"profile_photo", ""}}},
        {"empty name",
         {{"flag", "Manual"},
          {"user_name", "u2"},
          {"name", "  "},
          {"email", "u2@example.com"},
          {"password", "p"},
          {"profile_photo", ""}}},
        {"bad e-mail",
         {{"flag", "Manual"},
          {"user_name", "u3"},
          {"name", "n"},
          {"email", "no-at-sign"},
          {"password", "p"},
          {"profile_photo", ""}}},
        {"@ in user name",
         {{"flag", "Manual"},
          {"user_name", "a@b.cc"},
          {"name", "n"},
          {"email", "u4@example.com"},
          {"password", "p"},
          {"profile_photo", ""}}},
        {"photo is not a picture",
         {{"flag", "Manual"},
          {"user_name", "u5"},
          {"name", "n"},
          {"email", "u5@example.com"},
          {"password", "p"},
          {"profile_photo", Json::array({1, 2, 3})}}},
        {"no kind", {{"user_name", "u6"}, {"password", "p"}}},
    };
    // Apart from the last, each body is complete and breaks a single rule, so a refusal points at
    // that rule. A refusal must also carry a text for the player and never a token.
    for (const auto& c : cases) {
        Json answer = Post("/signup", c.body);
        EXPECT_FALSE(Ok(answer)) << c.what;
        EXPECT_FALSE(answer.contains("token")) << c.what;
        EXPECT_FALSE(Result(answer).empty()) << c.what;
    }
}

TEST_F(AccountTest, SignInByEmailOrUserNameAndFailuresLookTheSame) {
    Player p = SignUp("omar", "sand-dune-7");
    Json byName = Post("/signin", {{"user_name", "omar"}, {"password", "sand-dune-7"}});
    Json byEmail = Post("/signin", {{"email", "omar@example.com"}, {"password", "sand-dune-7"}});
    ASSERT_TRUE(Ok(byName));
    ASSERT_TRUE(Ok(byEmail));
    EXPECT_EQ(byName["id"], p.id);
    EXPECT_NE(byName["token"], p.token);  // every sign-in opens its own session
    // Reading the profile with the e-mail sign-in's own id and token shows that this session works
    // too, not just that an answer came back.
    Player again{byEmail["id"], byEmail["token"]};
    EXPECT_EQ(User(again)["user_name"], "omar");

    Json wrongPassword = Post("/signin", {{"user_name", "omar"}, {"password", "nope"}});
    Json unknown = Post("/signin", {{"user_name", "nobody"}, {"password", "nope"}});
    EXPECT_FALSE(Ok(wrongPassword));
    // The whole answers are compared, so neither the text nor an extra field tells a wrong
    // password from a name that does not exist.
    EXPECT_EQ(wrongPassword, unknown);
}

TEST_F(AccountTest, SignInIsRateLimitedPerAccountAndPerAddress) {
    Player p = SignUp("hamad", "right");
    // Five failures use up what one account name is allowed.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Ok(Post("/signin", {{"user_name", "hamad"}, {"password", "wrong"}})));
    // Even the right password is refused while the account is limited.
    Json limited = Post("/signin", {{"user_name", "hamad"}, {"password", "right"}});
    EXPECT_FALSE(Ok(limited));
    EXPECT_NE(Result(limited).find("Too many"), std::string::npos);
    // The limit is per name, whether or not it exists, so it says nothing about existence.
    for (int i = 0; i < 5; ++i) Post("/signin", {{"user_name", "ghost"}, {"password", "x"}});
    // The sixth try for a name with no account must give the very text that the real account got.
    EXPECT_EQ(Result(Post("/signin", {{"user_name", "ghost"}, {"password", "x"}})), Result(limited));

    ServerConfig cfg = Config();
    cfg.hashesPerAddress = 3;
    Restart(cfg);
    SignUp("fresh", "pw");
    // Three different names use up the address's allowance of 3. Each is tried only once, so the
    // limit per name cannot be what refuses the correct sign-in that follows.
    for (const char* name : {"a1", "a2", "a3"}) Post("/signin", {{"user_name", name}, {"password", "x"}});
    EXPECT_FALSE(Ok(Post("/signin", {{"user_name", "fresh"}, {"password", "pw"}})));
}

TEST_F(AccountTest, AuthAnswersTheTokenForItsOwnAccountOnly) {
    Player a = SignUp("saif");
    Player b = SignUp("mona");
    Json ok = As(a, "/auth");
    ASSERT_TRUE(Ok(ok));
    EXPECT_EQ(ok["token"], a.token);
    EXPECT_EQ(ok["id"], a.id);
    // The token is valid but belongs to the other account, so the id in the body must match the
    // token's owner. The next two lines try no token at all and one of the right length that opens
    // no session.
    EXPECT_FALSE(Ok(Post("/auth", {{"id", a.id}}, b.token)));
    EXPECT_FALSE(Ok(Post("/auth", {{"id", a.id}}, "")));
    EXPECT_FALSE(Ok(Post("/auth", {{"id", a.id}}, std::string(64, 'f'))));
}

TEST_F(AccountTest, SessionsEndWhenSignedOutIdleTooLongOrTooOld) {
    Player p = SignUp("sessions");
    // Takes the token as an argument, since this test follows several sessions of one account and
    // must know which of them still lives.
    auto works = [&](const std::string& token) { return Ok(Post("/users/id", {{"id", p.id}}, token)); };
    auto signIn = [&] { return Post("/signin", {{"user_name", "sessions"}, {"password", "secret-pass"}})["token"]; };

    // Signing out ends this session only.
    const std::string other = signIn();
    ASSERT_TRUE(Ok(Post("/signout", {{"id", p.id}}, p.token)));
    EXPECT_FALSE(works(p.token));
    EXPECT_FALSE(Ok(Post("/signout", {{"id", p.id}}, p.token))) << "already ended";
    EXPECT_TRUE(works(other));
    Player stranger = SignUp("stranger");
    // The stranger's token is live but names someone else's id; the next check shows that the
    // account's other session survives the attempt.
    EXPECT_FALSE(Ok(Post("/signout", {{"id", p.id}}, stranger.token))) << "a foreign token ends nothing";
    EXPECT_TRUE(works(other));

    // Used within the idle lifetime a session lives on, up to its absolute lifetime.
    for (int step = 1; step <= 6; ++step) {
        // Each step stays under the 30 idle days, and each successful use starts that count again.
        // Six steps bring the session to 174 days.
        now += 29 * kDayMs;
        EXPECT_TRUE(works(other)) << "day " << step * 29;
    }
    // 174 and 7 make 181 days. The session was last used only 7 days ago, so its absolute lifetime
    // of 180 days is what ends it, not idleness.
    now += 7 * kDayMs;
    EXPECT_FALSE(works(other)) << "over 180 days old";
    const std::string idle = signIn();
    // One second past the idle limit and far below 180 days, so here only the idle rule can apply.
    now += 30 * kDayMs + 1000;
    EXPECT_FALSE(works(idle)) << "unused for over 30 days";
    EXPECT_TRUE(works(signIn()));
}

TEST_F(AccountTest, AnAccountKeepsAtMostTenSessions) {
    Player p = SignUp("crowd");
    std::vector<std::string> tokens = {p.token};
    // With the sign-up's own token this makes 50 sessions. The clock moves a second before each
    // sign-in, so their ages differ and "newest" has one meaning.
    for (int i = 0; i < 49; ++i) {
        now += 1000;
        tokens.push_back(Post("/signin", {{"user_name", "crowd"}, {"password", "secret-pass"}})["token"]);
    }
    int live = 0;
    for (const auto& t : tokens) live += Ok(Post("/users/id", {{"id", p.id}}, t));
    EXPECT_EQ(live, 10);
    // With 50 tokens this runs over indexes 40 to 49. The count above says that ten live; this
    // says which ten, so the oldest must be the ones dropped.
    for (std::size_t i = tokens.size() - 10; i < tokens.size(); ++i) {
        EXPECT_TRUE(Ok(Post("/users/id", {{"id", p.id}}, tokens[i]))) << "the newest ten live";
    }
}

TEST_F(AccountTest, GuestSignUpIsANewAccountEveryTime) {
    Json first = Post("/signup", {{"deviceId", "device-123"}});
    Json second = Post("/signup", {{"deviceId", "device-123"}});
    ASSERT_TRUE(Ok(first));
    ASSERT_TRUE(Ok(second));
    // A device id is no secret: presenting one must not open someone's account.
    EXPECT_NE(first["id"], second["id"]);
    // A guest gets a usable account with a starter camel, not just an id and a token.
    EXPECT_EQ(User(Player{first["id"], first["token"]})["camels"].size(), 1u);
}

TEST_F(AccountTest, SocialSignUpOnlyWhenUnverifiedIdsAreTrusted) {
    // With the fixture's own configuration the social id is refused; only the switch set below
    // lets it open an account.
    EXPECT_FALSE(Ok(Post("/signup", {{"fbid", "social-access-token"}})));
    ServerConfig cfg = Config();
    cfg.trustUnverifiedSocialIds = true;
    Restart(cfg);
    Json first = Post("/signup", {{"fbid", "social-access-token"}});
    Json second = Post("/signup", {{"fbid", "social-access-token"}});
    ASSERT_TRUE(Ok(first));
    // Once trusted, the id names the account, so the second call returns to the first account,
    // unlike a guest's device id.
    EXPECT_EQ(first["id"], second["id"]);
}

TEST_F(AccountTest, EmailChangeNeedsTheMailedCode) {
    Player p = SignUp("noor");
    ASSERT_TRUE(Ok(As(p, "/devapi/users/createotp", {{"email", "noor.new@example.com"}})));
    auto [code, to] = LastMailedCode();
    ASSERT_EQ(code.size(), 6u);
    // The code goes to the new address, so entering it shows that the player can read mail there.
    EXPECT_EQ(to, "noor.new@example.com");

    // Codes are random, so the wrong one is chosen to differ from the real one whatever that is:
    // "000000" unless that happens to be the code, else "111111".
    const std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/email", {{"email", "noor.new@example.com"}, {"otp", wrong}})));
    // The code is bound to the address it was sent to.
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/email", {{"email", "other@example.com"}, {"otp", code}})));
    // The two refusals above must not have used the code up: the right pair still works.
    EXPECT_TRUE(Ok(As(p, "/devapi/users/update/email", {{"email", "noor.new@example.com"}, {"otp", code}})));
    EXPECT_EQ(User(p)["email"], "noor.new@example.com");
    // Used once only.
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/email", {{"email", "noor.new@example.com"}, {"otp", code}})));
    // Another account cannot take the address.
    Player q = SignUp("rashid");
    // Refused already when the code is asked for, before any update is tried.
    EXPECT_FALSE(Ok(As(q, "/devapi/users/createotp", {{"email", "noor.new@example.com"}})));
}

TEST_F(AccountTest, CodesExpireAllowFiveAttemptsAndAreReplacedByNewOnes) {
    Player p = SignUp("khalid");
    const Json target = {{"email", "k2@example.com"}};
    // Asks for a fresh code for the same address and gives back what was mailed. Each call
    // replaces the code before it.
    auto send = [&] {
        EXPECT_TRUE(Ok(As(p, "/devapi/users/createotp", target)));
        return LastMailedCode().first;
    };
    auto tryCode = [&](const std::string& code) {
        return Ok(As(p, "/devapi/users/update/email", {{"email", "k2@example.com"}, {"otp", code}}));
    };
    std::string code = send();
    // One millisecond past the limit: 600,001 ms against ten minutes of 600,000.
    now += 10 * 60 * 1000 + 1;
    EXPECT_FALSE(tryCode(code)) << "expired after 10 minutes";

    code = send();
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // Wrong tries count against the code itself, so after five of them even the right digits are
    // refused.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(tryCode(wrong));
    EXPECT_FALSE(tryCode(code)) << "five attempts used";

    // Asking again also lifts the block left by the five wrong tries, since a new code starts its
    // own count.
    std::string old = send();
    std::string fresh = send();
    // Two random six-digit codes can be equal, and then the old digits would rightly be accepted,
    // so the check is skipped in that case.
    if (old != fresh) {
        EXPECT_FALSE(tryCode(old)) << "replaced by the new code";
    }
    EXPECT_TRUE(tryCode(fresh));
}

TEST_F(AccountTest, PasswordRecoveryAnswersAlikeAndEndsOldSessions) {
    Player p = SignUp("aisha", "old-password");
    Json known = Post("/devapi/users/forget", {{"email", "aisha@example.com"}});
    // Read before the request for the unknown address, so that the later look at the last mail can
    // show that nothing more was sent.
    auto [code, to] = LastMailedCode();
    Json unknown = Post("/devapi/users/forget", {{"email", "stranger@example.com"}});
    EXPECT_EQ(known, unknown);
    EXPECT_EQ(to, "aisha@example.com");
    EXPECT_EQ(LastMailedCode().second, "aisha@example.com") << "no mail for an unknown address";

    // The code belongs to the account it was mailed for. Naming another address fails, and the
    // code stays good for its owner in the next request.
    EXPECT_FALSE(Ok(Post("/devapi/users/forget/password",
                         {{"password", "new-password"}, {"email", "stranger@example.com"}, {"otp", code}})));
    ASSERT_TRUE(Ok(Post("/devapi/users/forget/password",
                        {{"password", "new-password"}, {"email", "aisha@example.com"}, {"otp", code}})));
    EXPECT_FALSE(Ok(As(p, "/users/id"))) << "the old session ended";
    // The old password must stop working as well; ending the sessions alone would let it open new
    // ones.
    EXPECT_FALSE(Ok(Post("/signin", {{"user_name", "aisha"}, {"password", "old-password"}})));
    EXPECT_TRUE(Ok(Post("/signin", {{"user_name", "aisha"}, {"password", "new-password"}})));
}

TEST_F(AccountTest, ChangePasswordNeedsTheOldOneAndKeepsOnlyThisSession) {
    Player p = SignUp("zayed", "first");
    // A second session of the same account, to be ended by the password change made from the
    // first.
    Json other = Post("/signin", {{"user_name", "zayed"}, {"password", "first"}});
    Player elsewhere{other["id"], other["token"]};
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/password", {{"old_password", "wrong"}, {"new_password", "second"}})));
    // The old password is right here, so the empty new one is the only ground for refusal. Neither
    // refusal may change anything, as the next request still uses "first".
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/password", {{"old_password", "first"}, {"new_password", ""}})));
    ASSERT_TRUE(Ok(As(p, "/devapi/users/update/password", {{"old_password", "first"}, {"new_password", "second"}})));
    EXPECT_TRUE(Ok(As(p, "/users/id")));
    EXPECT_FALSE(Ok(As(elsewhere, "/users/id")));
    EXPECT_TRUE(Ok(Post("/signin", {{"user_name", "zayed"}, {"password", "second"}})));
}

TEST_F(AccountTest, PhotoIsReencodedServedAndBounded) {
    Player p = SignUp("fatima");
    Json answer = As(p, "/profilephoto", {{"profile_photo", PngBytes(64, 48)}});
    ASSERT_TRUE(Ok(answer)) << answer.dump();
    const std::string link = answer["link"];
    EXPECT_EQ(User(p)["profilePhoto"], link);
    const std::string prefix = server->BaseUrl();
    // The link is absolute, while the client wants a path on its own server. The prefix must match
    // before it is cut off, or the request below would ask for a meaningless path.
    ASSERT_EQ(link.rfind(prefix, 0), 0u);
    auto res = client->Get(link.substr(prefix.size()).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The served bytes must decode as a PNG of the size sent, so the picture was not scaled on its
    // way through.
    auto decoded = DecodePng(std::vector<std::uint8_t>(res->body.begin(), res->body.end()), 1 << 20, 1024);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64);
    EXPECT_EQ(decoded->height, 48);

    auto bytes = PngBytes(8, 8);
    // In a PNG the signature takes 8 bytes and the header chunk's length and type 8 more, so width
    // starts at byte 16 and height at byte 20. Flipping that byte turns a height of 8 into an
    // enormous one and breaks the chunk's checksum.
    bytes[20] ^= 0xFF;  // damaged header
    EXPECT_FALSE(Ok(As(p, "/profilephoto", {{"profile_photo", bytes}})));
    // Only 20,000 pixels in all but 2000 wide, so one long side is enough for a refusal.
    EXPECT_FALSE(Ok(As(p, "/profilephoto", {{"profile_photo", PngBytes(2000, 10)}})));
    // Numbers outside 0 to 255 are not bytes and must not be accepted as a photo.
    EXPECT_FALSE(Ok(As(p, "/profilephoto", {{"profile_photo", Json::array({300, -1})}})));
    // After the three refusals the profile still shows the first photo, so a failed upload
    // replaces nothing.
    EXPECT_EQ(User(p)["profilePhoto"], link);

    // Two paths climb out of the picture folder towards the database, the second with "../"
    // percent-encoded, and two name pictures that do not exist. All get the same 404, so the
    // answer does not tell them apart.
    for (const char* path : {"/pictures/users/../game.db", "/pictures/users/%2e%2e%2fgame.db",
                             "/pictures/users/0123.png", "/pictures/catalogue/Foods/99999.png"}) {
        auto r = client->Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(AccountTest, NameLogoAndTutorialFlag) {
    Player p = SignUp("salem");
    // Spaces at both ends are trimmed and those inside are kept, as the read at the end shows. A
    // name of spaces alone is empty after trimming and is refused.
    EXPECT_TRUE(Ok(As(p, "/devapi/users/update/name", {{"name", "  Salem Al Falcon "}})));
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/name", {{"name", "   "}})));
    EXPECT_FALSE(Ok(As(p, "/devapi/users/update/name", {{"name", std::string(40, 'x')}})));
    EXPECT_TRUE(Ok(As(p, "/modification/logo", {{"shape", 5}, {"color", 14}})));
    // Shape 5 is accepted just above and 6 is refused here, so 5 is the highest shape.
    EXPECT_FALSE(Ok(As(p, "/modification/logo", {{"shape", 6}, {"color", 1}})));
    EXPECT_FALSE(Ok(As(p, "/modification/logo", {{"shape", 0}, {"color", 0}})));
    Json tutorial = As(p, "/update/tutorial", {{"istutorial", false}});
    ASSERT_TRUE(Ok(tutorial));
    EXPECT_EQ(tutorial["is_tutorial"], false);

    // Read after the refused updates, so it also shows that they left the accepted name and logo
    // alone.
    Json user = User(p);
    EXPECT_EQ(user["name"], "Salem Al Falcon");
    EXPECT_EQ(user["logo"]["shape"], 5);
    EXPECT_EQ(user["logo"]["color"], 14);
    EXPECT_EQ(user["is_tutorial"], false);
}

TEST_F(AccountTest, NoSecretReachesTheLog) {
    std::ostringstream log;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    auto logger = spdlog::default_logger();
    // Added beside the logger's own sinks and taken off again below, because the sink writes into
    // a stream that lives only as long as this test.
    logger->sinks().push_back(sink);
    const auto level = logger->level();
    // The most detailed level lets every message through, so a secret written only in trace output
    // is caught as well.
    logger->set_level(spdlog::level::trace);

    // From here on each kind of secret passes through the server once: password, session token,
    // mailed code and social token. The social sign-up is refused by default, but its token still
    // reaches the server and must not be logged.
    Player p = SignUp("secretive", "Pa55-word-in-clear");
    Json signin = Post("/signin", {{"user_name", "secretive"}, {"password", "Pa55-word-in-clear"}});
    As(p, "/devapi/users/createotp", {{"email", "secretive2@example.com"}});
    const std::string code = LastMailedCode().first;
    As(p, "/devapi/users/update/email", {{"email", "secretive2@example.com"}, {"otp", code}});
    Post("/signup", {{"fbid", "fb-access-token-xyz"}});

    // The server's threads log through the sink list, which is not theirs to share while
    // it changes: they end first.
    Stop();
    logger->set_level(level);
    logger->sinks().pop_back();
    const std::string text = log.str();
    // Without this an empty log would pass every search below.
    EXPECT_NE(text.find("/signin"), std::string::npos) << "the log does record requests";
    for (const std::string& secret : {std::string("Pa55-word-in-clear"), p.token, signin.value("token", "?"), code,
                                      std::string("fb-access-token-xyz")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << "secret in log";
    }
    // Nor the database: passwords, codes and tokens are kept only as hashes.
    std::string stored;
    // The write-ahead log can hold recent changes that are not yet in the main file, so both are
    // read. Searching raw bytes also covers places that a query would not return.
    for (const char* file : {"game.db", "game.db-wal"}) {
        std::ifstream in(dir.path() / file, std::ios::binary);
        stored += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Guards the searches below in the same way: files that could not be read would seem free of
    // secrets.
    ASSERT_FALSE(stored.empty());
    for (const std::string& secret :
         {std::string("Pa55-word-in-clear"), p.token, signin.value("token", "?"), std::string("fb-access-token-xyz")}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << "secret in the database";
    }
}

}  // namespace
}  // namespace gameserver::test
