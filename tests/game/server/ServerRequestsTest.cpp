// The bodies of every endpoint, byte for byte as the server receives them, and the endpoint
// table itself.

#include "ServerTestSupport.h"

#include "game/records/CurrentRaceBO.h"
#include "game/server/ServerRequests.h"

using namespace servertest;
using PT = ParseManager::ParserType;
namespace SR = ServerRequests;

namespace {

// Pins the state that the request builders read, so the expected bodies can hold fixed values:
// "u-1" is the user id and 501 and 2 are the hired camel's ids.
class ServerRequestsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // These values go in after the base SetUp, which resets UserPrefs; set before it, they
        // would be wiped.
        UserPrefs::UserId = "u-1";
        UserPrefs::AuthToken = "tok";
        auto& camel = UserPrefs::PlayerProfile->currentHiredCamel;
        camel.CamelId = 501;
        camel.CamelSubId = 2;
    }
};

// Sends each built request through the real client to the loopback server and compares the body
// that arrives as whole text. The order of the keys and the spelling of numbers and booleans are
// therefore part of what is checked, not just the values.
TEST_F(ServerRequestsTest, EveryEndpointIsSentWithItsBody) {
    CurrentRaceBO race;
    race.deductEnergy = 5;
    race.deductHealth = 4;
    race.deductCleaniness = 3;
    race.deductCoins = 100;
    race.deductGems = 2;
    // Rewards differ from deductions, so a builder that took the wrong set would show: Gameplay
    // must send coins 100 and gems 2, GameplayUpdate coins 300 and gems 1.
    race.rewardCoins = 300;
    race.rewardGems = 1;
    race.rewardXP = 40;
    race.isTournament = true;
    // With this token set, UserProfile(true) carries "reg_token" in the table below.
    UserPrefs::PushToken = "push-1";

    // The endpoint name is the key for the table lookup and also labels a failure, since one loop
    // runs all the cases.
    struct Case {
        const char* endpoint;
        SR::Request request;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"SignUp", SR::SignUpManual("sam", "Sam", "s@x.org", "pw", std::nullopt),
         R"({"flag":"Manual","user_name":"sam","name":"Sam","email":"s@x.org","password":"pw","profile_photo":""})"},
        {"Login", SR::Auth(), R"({"id":"u-1"})"},
        {"SignIn", SR::SignIn("s@x.org", true, "pw"), R"({"email":"s@x.org","password":"pw"})"},
        {"UserProfile", SR::UserProfile(true), R"({"id":"u-1","reg_token":"push-1"})"},
        {"Store", SR::Store(), "{}"},
        {"Buy", SR::Buy(StoreMenuCategory::Foods, 11), R"({"category":"Foods","item_id":11,"id":"u-1"})"},
        {"Sell", SR::Sell(501, 2), R"({"category":"CamelsOnSale","_id":501,"sub_id":2,"id":"u-1"})"},
        {"LogoModification", SR::LogoModification(3, 9), R"({"id":"u-1","shape":3,"color":9})"},
        {"Leaderboard", SR::Leaderboard(), R"({"id":"u-1"})"},
        {"Consume", SR::ConsumeFood(12),
         R"({"id":"u-1","camel_id":501,"camel_sub_id":2,"category":"food","food_id":12})"},
        {"Clean", SR::Clean(), R"({"id":"u-1","camel_id":501,"sub_id":2,"cleanliness":true})"},
        {"DailyRewards", SR::DailyRewards(1), R"({"id":"u-1","day":1})"},
        {"DeductCurrency", SR::DeductCurrency(500, 5), R"({"coins":500,"gems":5,"id":"u-1"})"},
        {"AddCurrency", SR::AddCurrency(), R"({"id":"u-1","coins":100,"gems":0})"},
        {"Training", SR::Training(false, "rhythm"),
         R"({"id":"u-1","camel_id":501,"sub_id":2,"skip":false,"training":"rhythm"})"},
        {"Gameplay", SR::Gameplay(race, false),
         R"({"id":"u-1","camel_id":501,"camel_sub_id":2,"mode":"tournament","stamina":5,"health":4,"cleanliness":3,"gems":2,"coins":100})"},
        {"GameplayUpdate", SR::GameplayUpdate(race, false, 2),
         R"({"id":"u-1","place":2,"mode":"tournament","coins":300,"gems":1,"xp":40})"},
        {"UpdateName", SR::UpdateName(501, 2, "Sahm"), R"({"camel_id":501,"sub_id":2,"id":"u-1","name":"Sahm"})"},
        {"UploadPhoto", SR::UploadPhoto({137, 80, 78, 71}), R"({"id":"u-1","profile_photo":[137,80,78,71]})"},
        {"UpdateTutorial", SR::UpdateTutorial(), R"({"id":"u-1","istutorial":false})"},
        {"UpdateEmail", SR::UpdateEmail("n@x.org", "123456"), R"({"id":"u-1","email":"n@x.org","otp":"123456"})"},
        {"UpdateUserName", SR::UpdateUserName("Sam B"), R"({"id":"u-1","name":"Sam B"})"},
        {"SendOTP", SR::CreateOtp("n@x.org"), R"({"id":"u-1","email":"n@x.org"})"},
        {"senOtpForget", SR::Forget("n@x.org"), R"({"email":"n@x.org"})"},
        {"ForgetPassword", SR::ForgetPassword("new", "n@x.org", "123456"),
         R"({"password":"new","email":"n@x.org","otp":"123456"})"},
        {"ChangePassword", SR::ChangePassword("old", "new"),
         R"({"id":"u-1","old_password":"old","new_password":"new"})"},
        {"events", SR::Events(), "{}"},
        {"eventsLeaderboard", SR::EventsLeaderboard(), "{}"},
        {"eventsAddRace", SR::EventsAddRace(true), R"({"type":"daily","id":"u-1"})"},
        {"SignOut", SR::SignOut(), R"({"id":"u-1"})"},
    };
    // One screen starts every request. The target passed to Send is null, so the test looks only
    // at what the server received and not at replies.
    AnyScreen* sender = Screen("Sender");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        // FindEndpoint gives a pointer to the row, and the check below compares addresses: a
        // builder with an equal copy of the row would fail.
        const SR::Endpoint* e = SR::FindEndpoint(c.endpoint);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->parser.has_value());
        // The builder carries its own row of the table.
        EXPECT_EQ(c.request.endpoint, e);
        // The answer has to be in place before the request goes out, because the server replies
        // 404 to a path it has no answer for.
        server->OnJson(e->path, "{}");
        Send(sender, c.request, nullptr);
        // Send returns once the routine has ended, so the request is already recorded. Requests
        // are kept in order of arrival, and back() picks the newest at this path even if an
        // earlier one went there too.
        const auto got = server->ReceivedAt(e->path);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().body, c.expected);
        EXPECT_EQ(got.back().Header("token"), "tok");
    }
    // Every endpoint the client sends to is covered above.
    std::size_t sendable = 0;
    // Counts rows that have a parser, apart from the three named here, which have no case above.
    // The table has 36 rows and there are 30 cases, so the remaining six are those three or rows
    // without a parser.
    for (const SR::Endpoint& e : SR::Endpoints())
        if (e.parser && e.name != std::string("MedicalReport") && e.name != std::string("Update") &&
            e.name != std::string("DeviceToken"))
            ++sendable;
    EXPECT_EQ(sendable, cases.size());
    // A new row breaks this count even when it has no parser. Adding one means changing the number
    // here and, if it has a parser, adding a case above.
    EXPECT_EQ(SR::Endpoints().size(), 36u);
}

// These checks call ToJson directly and send nothing, so they need no answers on the server.
TEST_F(ServerRequestsTest, BodiesThatDependOnTheState) {
    // A profile refresh that does not follow a sign-in, or without a push token, sends "id" alone.
    EXPECT_EQ(SR::UserProfile(false).ToJson(), R"({"id":"u-1"})");
    // Cleared explicitly so that the next check rests on an empty token, whatever the state was
    // before; the same argument gave "reg_token" when a token was set.
    UserPrefs::PushToken.clear();
    EXPECT_EQ(SR::UserProfile(true).ToJson(), R"({"id":"u-1"})");
    // The user name goes as "user_name" when it is no e-mail address.
    EXPECT_EQ(SR::SignIn("sam", false, "pw").ToJson(), R"({"user_name":"sam","password":"pw"})");
    // A device without an id signs up as "n/a" and the time.
    EXPECT_EQ(SR::SignUpGuest("dev-1").ToJson(), R"({"deviceId":"dev-1"})");
    // The time changes from run to run, so only the start is compared. rfind with position 0 can
    // match only at the beginning and then returns 0; a different start gives npos.
    EXPECT_EQ(SR::SignUpGuest("").ToJson().rfind(R"({"deviceId":"n/a20)", 0), 0u);
    EXPECT_EQ(SR::SignUpSocial("fb-token").ToJson(), R"({"fbid":"fb-token"})");
    // Medicine shares its shape with food, but the category changes and the id goes under "med_id"
    // instead of "food_id".
    EXPECT_EQ(SR::ConsumeMedicine(SR::AgeBoosterId).ToJson(),
              R"({"id":"u-1","camel_id":501,"camel_sub_id":2,"category":"medicine","med_id":20014})");
    // Buy also takes a farm category, and the enumerator's name is sent as the text.
    EXPECT_EQ(SR::Buy(MyFarmMenuCategory::WallHangings, 3).ToJson(),
              R"({"category":"WallHangings","item_id":3,"id":"u-1"})");
    // A photo is sent as an array of byte values; without one, the field stays in the body as an
    // empty string.
    EXPECT_EQ(SR::SignUpManual("a", "b", "c", "d", ByteArray{1, 2}).ToJson(),
              R"({"flag":"Manual","user_name":"a","name":"b","email":"c","password":"d","profile_photo":[1,2]})");
}

// The flags pile up on one race, so each step shows that the newest one wins over those already
// set: daily before weekly, weekly before tournament, and the second argument matters only when
// none is set.
TEST_F(ServerRequestsTest, RaceModesAndTheSkippedMedicalReport) {
    CurrentRaceBO race;
    EXPECT_EQ(SR::RaceMode(race, false), "single");
    EXPECT_EQ(SR::RaceMode(race, true), "multi");
    race.isTournament = true;
    EXPECT_EQ(SR::RaceMode(race, false), "tournament");
    // The tournament flag is still on and the second argument is true, yet "weekly" must come out.
    race.isEvent = true;
    EXPECT_EQ(SR::RaceMode(race, true), "weekly");
    race.isDailyEvent = true;
    EXPECT_EQ(SR::RaceMode(race, false), "daily");

    // A fresh race, because the flags set above would make the mode "daily" instead of "single".
    CurrentRaceBO skipped;
    // Skipping changes the costs: stamina, health and cleanliness go as 0 despite the deductions
    // of 5, 4 and 3, while gems rise by 50 (2 to 52) and coins by 500 (100 to 600).
    skipped.isSkip = true;
    skipped.deductEnergy = 5;
    skipped.deductHealth = 4;
    skipped.deductCleaniness = 3;
    skipped.deductCoins = 100;
    skipped.deductGems = 2;
    EXPECT_EQ(
        SR::Gameplay(skipped, false).ToJson(),
        R"({"id":"u-1","camel_id":501,"camel_sub_id":2,"mode":"single","stamina":0,"health":0,"cleanliness":0,"gems":52,"coins":600})");
}

// Checks a selection of rows whose path or parser can't be inferred from the name: UpdateUserName,
// for instance, uses the UpdateEmail parser, and both currency rows share one.
TEST_F(ServerRequestsTest, TheEndpointTable) {
    struct Row {
        const char* name;
        const char* path;
        // Empty for a row without a parser, which must compare equal to the table's own empty
        // optional.
        std::optional<PT> parser;
    };
    for (const Row& r :
         {Row{"SignUp", "/signup", PT::SignUp}, Row{"DeductCurrency", "/updatecurrency", PT::UpdateCurrency},
          Row{"AddCurrency", "/updatecurrency/add", PT::UpdateCurrency},
          Row{"UpdateUserName", "/devapi/users/update/name", PT::UpdateEmail},
          Row{"senOtpForget", "/devapi/users/forget", PT::SendOTP},
          Row{"GameplayUpdate", "/gameplay/after", PT::Gameplay},
          Row{"UpdateTutorial", "/update/tutorial", PT::Tutorial},
          Row{"eventsLeaderboard", "/events/leaderboard", PT::Leaderboard},
          Row{"UpdateCoins", "/update/coins", std::nullopt},
          Row{"downloadPhoto", "/user/profilePicture", std::nullopt}}) {
        SCOPED_TRACE(r.name);
        const SR::Endpoint* e = SR::FindEndpoint(r.name);
        ASSERT_NE(e, nullptr);
        // Compares the text of the paths; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(e->path, r.path);
        EXPECT_EQ(e->parser, r.parser);
    }
}

}  // namespace
