// The response parsers: what each writes into the records and UserPrefs, whom it tells, the
// dialogs it shows, the follow-up requests it sends (to the loopback server), and where a
// bad answer stops it.
//
// Sections: dispatch · account · profile · catalogue · the camel in use · item transactions ·
// events, race bookkeeping, leaderboards · account maintenance · screens missing an interface.

#include "ServerTestSupport.h"

using namespace servertest;
using PT = ParseManager::ParserType;

namespace {

// Hands canned answers straight to ParseManager::ParseResponse, so a test needs no outgoing
// request to reach a handler. What the handler then does is read from four places: UserPrefs and
// PlayerPrefs for written state, Calls() for what the screens were told, dialogs.shown for
// messages, and the server's log for follow-up requests. Only those follow-ups need the engine to
// be pumped; the writes and calls of the answer itself are checked right after Parse returns.
class ParseManagerTest : public ServerTest {
protected:
    // An empty target becomes a null GameObject, which stands for an answer that has no screen to
    // tell. The returned outcome is often ignored, as most tests judge a handler by its effects.
    ParseOutcome Parse(const std::string& answer, PT type, const std::string& target = "") {
        GameObject* t = target.empty() ? nullptr : &Screen(target)->gameObject();
        return ParseManager::ParseResponse(answer, type, t);
    }
    // Runs the engine until `n` profile refreshes have arrived at the server and been
    // answered and parsed.
    void ExpectRefreshes(std::size_t n) {
        // `n` is the total since the test began, not the number of new requests, because the
        // server's log keeps growing. The ASSERT macros return from this helper alone, so a
        // failure here marks the test as failed but the caller runs on.
        ASSERT_TRUE(WaitForRequests("/users/id", n));
        // A request shows up in the server's log before its answer has come back. Waiting for the
        // client to have nothing pending, and then pumping twice more, lets the answer be parsed
        // before a test looks at Calls().
        ASSERT_TRUE(PumpUntil([&] { return NetworkManager::Instance()->client().pending() == 0; }));
        Pump(2);
        // The log is read again after pumping, so a surplus refresh sent meanwhile breaks the
        // exact count below, where the wait above might have been content with `n` arrivals.
        const auto sent = server->ReceivedAt("/users/id");
        ASSERT_EQ(sent.size(), n);
        // The id is the one SetUp puts into UserPrefs::UserId. A test that clears or changes it
        // would see another body here.
        for (const auto& r : sent) EXPECT_EQ(r.body, R"({"id":"u-1"})");
    }
    void SetUp() override {
        ServerTest::SetUp();
        UserPrefs::UserId = "u-1";
        // The stock answer to a refresh is a success without a "result". It makes the profile
        // handler tell its screen but brings no profile values, so a refresh in these tests cannot
        // change coins, inventory and the like.
        server->OnJson("/users/id", R"({"status":true})");
    }
};

// ---- dispatch ---------------------------------------------------------------------------

TEST_F(ParseManagerTest, EveryParserTypeHasAHandlerThatSurvivesBadAnswers) {
    // Running up to ParserTypeCount brings a newly added type into this test by itself, provided
    // the count grows with it.
    for (std::int32_t i = 0; i < ParseManager::ParserTypeCount; ++i) {
        const auto type = static_cast<PT>(i);
        SCOPED_TRACE(std::string(ParseManager::ToString(type)));
        EXPECT_FALSE(ParseManager::ToString(type).empty());
        // The inputs cover no text, broken JSON, JSON that is not an object, a status that is no
        // boolean, and a plain refusal. Nothing is expected of the outcome, which differs by type;
        // the point is that each handler returns.
        for (const char* answer : {"", "not json", "[]", "null", R"({"status":"maybe"})", R"({"status":false})"})
            ParseManager::ParseResponse(answer, type, &Screen("Store")->gameObject());
    }
    // A value outside the enumeration, together with a null target, must come back as Failed
    // instead of reaching some handler.
    EXPECT_EQ(ParseManager::ParseResponse("{}", static_cast<PT>(99), nullptr), ParseOutcome::Failed);
}

// ---- account ------------------------------------------------------------------------------

TEST_F(ParseManagerTest, SignUpStoresTheLoginOnlyWhenTokenAndIdCameTogether) {
    // `token` and `id` are what UserPrefs must hold afterwards, while `stored` tells whether the
    // token also reached PlayerPrefs. The two are kept apart because a token without an id is
    // written to the first and not to the second.
    struct Case {
        const char* name;
        std::string target;
        std::string answer;
        std::string token, id;  // UserPrefs afterwards
        bool stored;
        Lines calls;
        std::vector<std::string> dialogs;
    };
    // The status may be a boolean or text in any case used here: "TRUE" counts as true. Without a
    // status even a full token and id are ignored. A refusal without "result" still opens a
    // dialog, with an empty message.
    const std::vector<Case> cases = {
        {"sign-up screen",
         "SignUpScene",
         R"({"status":true,"token":"t-9","id":"u-9"})",
         "t-9",
         "u-9",
         true,
         {"SignUpMenu.SignUpResponse(true)"},
         {}},
        {"start-up screen",
         "StartupScene",
         R"({"status":"TRUE","token":"t-9","id":"u-9"})",
         "t-9",
         "u-9",
         true,
         {"StartupMenu.SignUpResponse(true)"},
         {}},
        {"token without id leaves the screen waiting",
         "SignUpScene",
         R"({"status":true,"token":"t-9"})",
         "t-9",
         "",
         false,
         {},
         {}},
        {"refused",
         "SignUpScene",
         R"({"status":false,"result":"E-mail taken"})",
         "",
         "",
         false,
         {"SignUpMenu.SignUpResponse(false)"},
         {"E-mail taken"}},
        {"refused at start-up",
         "StartupScene",
         R"({"status":false})",
         "",
         "",
         false,
         {"StartupMenu.SignUpResponse(false)"},
         {""}},
        {"no status: nothing", "SignUpScene", R"({"token":"t-9","id":"u-9"})", "", "", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state must be wiped for each case, or the "t-9" and "u-9" of an earlier success
        // would still be there when a refusal expects empty strings. It also drops the "u-1" that
        // SetUp wrote.
        ResetState();
        Calls().clear();
        dialogs.shown.clear();
        Parse(c.answer, PT::SignUp, c.target);
        EXPECT_EQ(UserPrefs::AuthToken, c.token);
        EXPECT_EQ(UserPrefs::UserId, c.id);
        EXPECT_EQ(PlayerPrefs::GetString("AuthToken", "<none>"), c.stored ? c.token : "<none>");
        EXPECT_EQ(Calls(), c.calls);
        std::vector<std::string> shown;
        for (const auto& d : dialogs.shown) shown.push_back(d.message);
        EXPECT_EQ(shown, c.dialogs);
    }
}

// Covers the two other ways in. Login is lenient about a missing id, where sign-up would store
// nothing, and sign-in has two keys that can carry the reason for a refusal.
TEST_F(ParseManagerTest, LoginAndSignInFollowTheirOwnRules) {
    // A login with a token and no id keeps the token with an empty id and tells the hub.
    UserPrefs::UserId.clear();
    Parse(R"({"status":true,"token":"t-1"})", PT::Login, "Menus");
    EXPECT_EQ(UserPrefs::AuthToken, "t-1");
    EXPECT_EQ(PlayerPrefs::GetString("AuthToken", ""), "t-1");
    EXPECT_EQ(PlayerPrefs::GetString("id", "<none>"), "");
    Parse(R"({"status":false,"result":"Session expired"})", PT::Login, "Menus");
    EXPECT_EQ(Calls(), (Lines{"Menus.LoginResponse(true)", "Menus.LoginResponse(false)"}));

    // Sign-in tells the login screen; its failure message is "error", replaced by "result".
    Calls().clear();
    // Drops whatever the Login answers above showed, so the count below belongs to the three
    // sign-in answers alone.
    dialogs.shown.clear();
    Parse(R"({"status":true,"token":"t-2","id":"u-2"})", PT::SignIn, "LoginScene");
    Parse(R"({"status":false,"error":"Wrong password"})", PT::SignIn, "LoginScene");
    Parse(R"({"status":false,"error":"Wrong password","result":"Account blocked"})", PT::SignIn, "LoginScene");
    EXPECT_EQ(Calls(), (Lines{"LoginMenu.SignInResponse(true)", "LoginMenu.SignInResponse(false)",
                              "LoginMenu.SignInResponse(false)"}));
    // Three answers give two dialogs, as the successful one shows none. The size is asserted
    // because the next lines index into the list.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].message, "Wrong password");
    EXPECT_EQ(dialogs.shown[1].message, "Account blocked");
    EXPECT_EQ(dialogs.shown[1].parent, "LoginScene");
}

// ---- profile ------------------------------------------------------------------------------

const char* kProfile = R"({"status":true,"result":{
  "user":{
    "coinAmount":{"coins":12.5,"gems":"13.5"},
    "logo":{"color":4,"shape":2},
    "stats":{"racesWon":5,"racesLost":"6","tournamentsWon":1,"tournamentsTotal":3},
    "tier":{"no":2,"name":"Rider","subrank":3,"xp":1500.5},
    "_id":"u-1","level":7,"name":null,"email":"sam@example.com","achievements":[1,2],
    "user_name":"sam","is_tutorial":"True","country":"AE","currentDay":2,
    "dailyReward":[{"day":1,"claimed":true,"coins":100,"gems":0},{"day":2,"claimed":false,"coins":200,"gems":1}],
    "camels":[{"_id":501,"sub_id":2,"name":"Sahm","gender":"F","speed":"7.5","image":""}],
    "ezba":{"type":"VIP","space":8,"_id":40,"next_ezba_id":0},
    "jockeyUpgrades":{"speed":12,"level":3,"_id":61,"next_jockey_id":62,"changeInSpeed":0.75}},
  "inventory":{"foods":[{"_id":7},{"_id":3},{"_id":7}],"pots":[]},
  "accessories":{"reins":[{"_id":902}]}}})";

// One answer mixes numbers, numbers written as text, null and text booleans, and spreads its
// values over the profile, the daily calendar, the store and the inventory. The second half then
// sends a sparse answer to show which of them survive.
TEST_F(ParseManagerTest, AProfileAnswerFillsTheProfileAndTellsTheScreen) {
    PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    // A name is set beforehand so that the empty name expected below proves that null overwrites.
    // With a fresh profile, an untouched field could look just the same.
    p.SetName("Old name");
    std::vector<std::int64_t> coinNotes;
    Subscription s = p.OnCoinsChange.Subscribe([&](std::int64_t c) { coinNotes.push_back(c); });

    EXPECT_EQ(Parse(kProfile, PT::UserProfile, "LoginScene"), ParseOutcome::Done);
    // The coins decide the rounding rule: 12.5 lies midway between 12 and 13 and goes to the even
    // 12, where rounding halves up would give 13. The gems' "13.5" gives 14 under either rule, but
    // shows that text is read as a number.
    EXPECT_EQ(p.Coins(), 12);  // halves to even
    EXPECT_EQ(p.Gems(), 14);
    // The observer hears the rounded balance, and hears it once for the whole answer.
    EXPECT_EQ(coinNotes, (std::vector<std::int64_t>{12}));
    EXPECT_EQ(p.LogoColor, 4);
    EXPECT_EQ(p.LogoShape, 2);
    EXPECT_EQ(p.RacesLost, 6);
    EXPECT_EQ(p.tournamentTotal, 3);
    EXPECT_EQ(p.RankTitle, "Rider");
    // 1500.5 follows the same rule as the coins and ends at the even 1500.
    EXPECT_EQ(p.TotalXp, 1500);
    EXPECT_EQ(p.Level(), 7);
    EXPECT_EQ(p.Name(), "");  // null is the empty name
    EXPECT_EQ(p.UserName, "sam");
    EXPECT_TRUE(p.isTutorial);
    ASSERT_TRUE(UserPrefs::dailyReward && UserPrefs::dailyReward->daysBOs);
    EXPECT_EQ(UserPrefs::dailyReward->CurrentDay, 2);
    EXPECT_EQ(UserPrefs::dailyReward->daysBOs->size(), 2u);
    EXPECT_TRUE((*UserPrefs::dailyReward->daysBOs)[0].isClaimed);
    EXPECT_EQ((*UserPrefs::dailyReward->daysBOs)[1].rewardCoins, 200);
    // The player's own camels, sent under "camels", are kept in the store category "CamelsOnSale"
    // and not in the profile's inventory. The default camel is later chosen from this category.
    const StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Attributes[0].SubId, 2);
    EXPECT_FLOAT_EQ(own->Attributes[0].Speed, 7.5f);
    EXPECT_EQ(p.CurrentEzbaType, "VIP");
    EXPECT_EQ(p.NextJockeyId, 62);
    EXPECT_FLOAT_EQ(p.ChangeInSpeed, 0.75f);
    // "inventory" and "accessories" end up in one list: Foods, Pots, Reins. The empty "pots" still
    // gets its entry, and the names gain a capital first letter.
    ASSERT_EQ(p.Inventory.size(), 3u);
    EXPECT_EQ(p.Inventory[0].ItemName, "Foods");
    std::vector<std::int64_t> ids;
    for (const auto& i : p.Inventory[0].InventoryAttributes) ids.push_back(i.Id);
    // The ids arrive as 7, 3, 7 and are kept in ascending order. The second 7 stays, so owning an
    // item twice is shown by two entries and must not be reduced to one.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 7, 7}));
    EXPECT_EQ(p.Inventory[1].ItemName, "Pots");
    EXPECT_EQ(p.Inventory[2].ItemName, "Reins");
    EXPECT_EQ(Calls(), Lines{"LoginMenu.UserProfileResponse(true)"});

    // The same balance again raises nothing; a profile without "currentDay" keeps the
    // calendar; keys that are absent keep their fields.
    auto calendar = UserPrefs::dailyReward;
    Parse(R"({"status":true,"result":{"user":{"coinAmount":{"coins":12},"dailyReward":[]}}})", PT::UserProfile);
    // The second answer's 12 equals the balance already held, so the list of notes stays at the
    // single one from the first answer.
    EXPECT_EQ(coinNotes.size(), 1u);
    // This compares the pointers, so the calendar must be the very same object. The empty
    // "dailyReward" list in the answer does not replace it, since "currentDay" is what lets the
    // calendar be rebuilt.
    EXPECT_EQ(UserPrefs::dailyReward, calendar);
    EXPECT_EQ(p.Email, "sam@example.com");
}

// What a screen hears of a failed profile depends on its name: some get "false", others "true",
// and two are told through a method other than UserProfileResponse. The expected strings belong to
// the contract with each screen and cannot be derived from the status.
TEST_F(ParseManagerTest, AFailedProfileTellsEachScreenWhatItExpects) {
    struct Case {
        std::string target;
        std::string call;
        bool dialog;
    };
    // `dialog` is independent of the call: Menus hears "false" without a dialog, whereas Tiers
    // hears "true" and a dialog is shown. "Somebody" is a name without a row, which leaves just
    // the dialog.
    const std::vector<Case> cases = {
        {"LoginScene", "LoginMenu.UserProfileResponse(false)", true},
        {"SignUpScene", "SignUpMenu.UserProfileResponse(false)", true},
        {"Menus", "Menus.UserProfileResponse(false)", false},
        {"MyFarm", "MyFarmMenu.UserProfileResponse(true)", false},
        {"Store", "StoreMenu.UserProfileResponse(true)", false},
        {"Upgrades", "UpgradeScreen.UserProfileResponse(true)", false},
        {"Tiers", "TiersMenue.UserProfileResponse(true)", true},
        {"DailyReward", "DailyRewardMenu.UserProfileResponse(true)", true},
        {"Food & Drink", "FoodNDrinkMenu.UserProfileResponse(true)", true},
        {"Medicine", "MedicineMenu.UserProfileResponse(true)", true},
        {"Camels", "CamelsOnSale.ChangeNameResponse(true)", true},
        {"StartupScene", "StartupMenu.UserProfileResponse(false)", true},
        {"Feeding & Cleaning", "FeedNCleanMenu.CleanResponse(true)", true},
        {"Somebody", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Calls().clear();
        dialogs.shown.clear();
        Parse(R"({"status":false,"result":"Try later"})", PT::UserProfile, c.target);
        EXPECT_EQ(Calls(), c.call.empty() ? Lines{} : Lines{c.call});
        // Asserted before indexing, and exact, so that a screen which reports failures by itself
        // does not get a second message.
        ASSERT_EQ(dialogs.shown.size(), c.dialog ? 1u : 0u);
        if (c.dialog) {
            EXPECT_EQ(dialogs.shown[0].message, "Try later");
        }
    }
    // And on success each is told through its own method.
    const std::vector<std::pair<std::string, std::string>> told = {
        {"Camels", "CamelsOnSale.UserProfileResponse(true)"},
        {"Feeding & Cleaning", "FeedNCleanMenu.CleanResponse(true)"},
        {"Tiers", "TiersMenue.UserProfileResponse(true)"},
        {"Settings", ""},
    };
    // Camels shows why both directions are tested: success goes to UserProfileResponse, a failure
    // to ChangeNameResponse. The feeding screen uses CleanResponse for both, and Settings is told
    // nothing.
    for (const auto& [target, call] : told) {
        SCOPED_TRACE(target);
        Calls().clear();
        Parse(R"({"status":true})", PT::UserProfile, target);
        EXPECT_EQ(Calls(), call.empty() ? Lines{} : Lines{call});
    }
}

// The profile is written field by field with no rollback. Each answer puts the bad value in
// "level", which is read after the coins and before the name, so the two neighbours show exactly
// where parsing stopped.
TEST_F(ParseManagerTest, ABadValueEndsTheProfileWhereItStood) {
    struct Case {
        const char* name;
        std::string answer;
    };
    // The five values are each wrong in their own way for a whole number. Note that null is
    // refused for "level", although the same null is accepted as an empty string for "name".
    const std::vector<Case> cases = {
        {"a whole number that is text",
         R"({"status":true,"result":{"user":{"coinAmount":{"coins":250},"level":"ten","name":"Sam"}}})"},
        {"a fraction where a whole number goes",
         R"({"status":true,"result":{"user":{"coinAmount":{"coins":250},"level":7.5,"name":"Sam"}}})"},
        {"null where text goes",
         R"({"status":true,"result":{"user":{"coinAmount":{"coins":250},"level":null,"name":"Sam"}}})"},
        {"a list where an object goes",
         R"({"status":true,"result":{"user":{"coinAmount":{"coins":250},"level":[],"name":"Sam"}}})"},
        {"a number out of range",
         R"({"status":true,"result":{"user":{"coinAmount":{"coins":250},"level":99999999999,"name":"Sam"}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the 250 coins of the previous case would satisfy the check even if
        // this answer had written nothing.
        ResetState();
        Calls().clear();
        EXPECT_EQ(Parse(c.answer, PT::UserProfile, "LoginScene"), ParseOutcome::Failed);
        EXPECT_EQ(UserPrefs::PlayerProfile->Coins(), 250);  // written before the bad value
        EXPECT_EQ(UserPrefs::PlayerProfile->Name(), "");    // after it
        EXPECT_TRUE(Calls().empty());
    }
    // The dialogs are not cleared inside the loop, so this one check speaks for all the cases: a
    // malformed profile is silent towards the player as well as towards the screen.
    EXPECT_TRUE(dialogs.shown.empty());
}

// Owned items may arrive without an id and are then looked up in the store category by name,
// colour, type or level. The test also separates an item that is not found from a category that is
// not there.
TEST_F(ParseManagerTest, OwnedItemsAreMatchedBackToTheCatalogue) {
    UserPrefs::Store.push_back(StoreBO{"Reins", {}});
    // The two items differ in each field, so any single key is enough to point at one of them.
    for (auto [id, name, color, type, level] :
         {std::tuple{901, "Plain", "red", "a", 1}, std::tuple{902, "Gold", "blue", "b", 2}}) {
        AttributesBO a;
        a.Id = id;
        a.Name = name;
        a.color = color;
        a.Type = type;
        a.Level = level;
        UserPrefs::Store[0].Attributes.push_back(a);
    }
    // Wraps a list of reins in a profile answer and returns the outcome with the ids from the
    // whole inventory. Clearing the inventory first keeps ids of an earlier call out of the
    // result.
    auto owned = [](const std::string& list) {
        UserPrefs::PlayerProfile->Inventory.clear();
        const auto outcome = ParseManager::ParseResponse(
            R"({"status":true,"result":{"accessories":{"reins":)" + list + "}}}", PT::UserProfile, nullptr);
        std::vector<std::int64_t> ids;
        for (const auto& inv : UserPrefs::PlayerProfile->Inventory)
            for (const auto& i : inv.InventoryAttributes) ids.push_back(i.Id);
        return std::pair{outcome, ids};
    };
    using Ids = std::vector<std::int64_t>;
    // "Gold" is found in the catalogue as 902. The 5 is taken as it stands, though the catalogue
    // holds no such item, and sorting puts it first.
    EXPECT_EQ(owned(R"([{"name":"Gold"},{"_id":5}])"), std::pair(ParseOutcome::Done, Ids{5, 902}));
    EXPECT_EQ(owned(R"([{"color":"blue"}])"), std::pair(ParseOutcome::Done, Ids{902}));
    EXPECT_EQ(owned(R"([{"type":"a"}])"), std::pair(ParseOutcome::Done, Ids{901}));
    // The level is sent as text and still matches the number 2, which gives 902.
    EXPECT_EQ(owned(R"([{"level":"2"}])"), std::pair(ParseOutcome::Done, Ids{902}));
    // Later keys override earlier ones.
    EXPECT_EQ(owned(R"([{"_id":1,"name":"Plain","level":2}])"), std::pair(ParseOutcome::Done, Ids{902}));
    // An item that matches nothing ends the parse; its category keeps no half list.
    EXPECT_EQ(owned(R"([{"name":"Silver"}])"), std::pair(ParseOutcome::Failed, Ids{}));
    // The jockey category is not in this catalogue: the transport runs the handler again.
    EXPECT_EQ(ParseManager::ParseResponse(R"({"status":true,"result":{"accessories":{"jockey":[{"name":"Ali"}]}}})",
                                          PT::UserProfile, nullptr),
              ParseOutcome::MissingObject);
    // An inventory entry is replaced per name, never cleared.
    UserPrefs::PlayerProfile->Inventory = {InventoryBO{"Reins", {{1}}}, InventoryBO{"Foods", {{2}}}};
    ParseManager::ParseResponse(R"({"status":true,"result":{"accessories":{"reins":[{"_id":4}]}}})", PT::UserProfile,
                                nullptr);
    // Reins keeps its place at index 0 and changes its item from 1 to 4. Foods was not in the
    // answer and keeps item 2.
    ASSERT_EQ(UserPrefs::PlayerProfile->Inventory.size(), 2u);
    EXPECT_EQ(UserPrefs::PlayerProfile->Inventory[0].InventoryAttributes[0].Id, 4);
    EXPECT_EQ(UserPrefs::PlayerProfile->Inventory[1].InventoryAttributes[0].Id, 2);
}

// An empty body is not treated as a refusal: no screen hears "false". The request is sent again
// with the same target, and Menus is told once, when the second answer has been read.
TEST_F(ParseManagerTest, AnEmptyProfileAnswerIsAskedForAgain) {
    Parse("", PT::UserProfile, "Menus");
    ExpectRefreshes(1);
    EXPECT_EQ(Calls(), Lines{"Menus.UserProfileResponse(true)"});
}

// ---- catalogue ----------------------------------------------------------------------------

TEST_F(ParseManagerTest, TheCatalogueReplacesCategoriesInPlace) {
    const char* first = R"({"status":true,"result":{
        "Foods":[{"_id":1,"name":"Dates","price":{"coins":"10","gems":0},"qty":3,"space":9,"package_price":"n/a"}],
        "Camels":[{"_id":100,"name":"Old"}],
        "Pots":[],"Unknown":[{"_id":5}],"Achievements":[{"_id":95011},{"_id":95020}]}})";
    ASSERT_EQ(Parse(first, PT::Store, "Menus"), ParseOutcome::Done);
    // The answer has five categories and four are kept; "Unknown" is dropped without failing the
    // parse.
    ASSERT_EQ(UserPrefs::Store.size(), 4u);
    EXPECT_EQ(UserPrefs::Store[0].ItemName, "Foods");
    EXPECT_EQ(UserPrefs::Store[1].ItemName, "Camels");
    EXPECT_EQ(UserPrefs::Store[2].ItemName, "Pots");
    // The achievements ride in the catalogue as a category of their own.
    const StoreBO* achievements = UserPrefs::FindStore("Achievements");
    ASSERT_NE(achievements, nullptr);
    ASSERT_EQ(achievements->Attributes.size(), 2u);
    EXPECT_EQ(achievements->Attributes[1].Id, 95020);
    // This reference points into the store's own list. The next answer replaces "Foods" with an
    // empty list, so `dates` must not be used after that call.
    const AttributesBO& dates = UserPrefs::Store[0].Attributes[0];
    EXPECT_EQ(dates.Coins, 10);
    // Both keys write the same field. In the answer "qty" stands before "space", so it is the
    // parser's own reading order that lets 3 win over 9.
    EXPECT_EQ(dates.Quantity, 3);  // "qty" comes after "space"
    EXPECT_EQ(dates.Price, 0.0f);  // a package price that is no number is no error

    // Without "Camels" the old list stays; with it, it is replaced at its old place.
    Parse(R"({"status":true,"result":{"Foods":[]}})", PT::Store);
    // A category that is absent from the answer is left alone, whereas "Foods", which was sent as
    // an empty list, is emptied but keeps its slot. That is why "Camels" is still at index 1.
    EXPECT_EQ(UserPrefs::Store[1].Attributes[0].Name, "Old");
    Parse(R"({"status":true,"result":{"Camels":[{"_id":101,"name":"New"},{"_id":102}]}})", PT::Store);
    // Still four: replacing a category must neither append a second "Camels" nor move the others.
    ASSERT_EQ(UserPrefs::Store.size(), 4u);
    EXPECT_EQ(UserPrefs::Store[1].ItemName, "Camels");
    EXPECT_EQ(UserPrefs::Store[1].Attributes.size(), 2u);
    EXPECT_EQ(UserPrefs::Store[1].Attributes[0].Name, "New");

    // A price that does not read fails the answer.
    EXPECT_EQ(Parse(R"({"status":true,"result":{"Foods":[{"_id":1,"price":{"coins":"ten"}}]}})", PT::Store),
              ParseOutcome::Failed);
    // A refusal shows the server's message under the target.
    Parse(R"({"status":false,"error":"Down","result":"Maintenance"})", PT::Store, "Menus");
    // One dialog for the whole test, so the answer with the unreadable price failed without a
    // message. Where a refusal has both "error" and "result", the latter is shown.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, "Maintenance");
    EXPECT_EQ(dialogs.shown[0].parent, "Menus");
}

TEST_F(ParseManagerTest, ItemFieldsTakeTheLaterKey) {
    Parse(R"({"status":true,"result":{"Foods":[{"racesWon":9,"stats":{"racesWon":3,"racesLost":2},
          "marketValue":{"coins":70,"gems":1},"stamina":55.5,"image":"not a link"}]}})",
          PT::Store);
    const AttributesBO& a = UserPrefs::Store.at(0).Attributes.at(0);
    // The item's own "racesWon" of 9 is overwritten by the 3 inside "stats", which is read
    // afterwards.
    EXPECT_EQ(a.RacesWon, 3);
    EXPECT_EQ(a.RacesLost, 2);
    EXPECT_EQ(a.MarketValueCoins, 70);
    // "stamina" is stored as Energy.
    EXPECT_FLOAT_EQ(a.Energy, 55.5f);
    // The image text is kept as received, even when it cannot be used as a link.
    EXPECT_EQ(a.ImgLink, "not a link");
}

// ---- the camel in use ---------------------------------------------------------------------

TEST_F(ParseManagerTest, TheDefaultCamelAndGearChoice) {
    // Builds a store category whose sub-ids are the ids plus 1000. An expected pair such as 501
    // and 1501 therefore proves that both numbers were taken from the same camel.
    auto category = [](const char* name, std::vector<std::int64_t> ids) {
        StoreBO s{name, {}};
        for (auto id : ids) {
            AttributesBO a;
            a.Id = id;
            a.SubId = id + 1000;
            s.Attributes.push_back(a);
        }
        return s;
    };
    struct Case {
        const char* name;
        std::vector<StoreBO> store;
        std::vector<InventoryBO> inventory;
        CurrentHiredCamelBO expected;
    };
    // The expected results build on each other: `none` is an untouched record, `camelOnly` adds
    // the camel, and `full` adds the gear to that.
    CurrentHiredCamelBO none;
    CurrentHiredCamelBO camelOnly;
    camelOnly.isCurrentlyHired = true;
    camelOnly.CamelId = 501;
    camelOnly.CamelSubId = 1501;
    CurrentHiredCamelBO full = camelOnly;
    full.ReinsId = 901;   // nothing owned: the catalogue's first
    full.SaddleId = 802;  // the first owned
    // The jockey is expected as 30011 although both the catalogue and the inventory of that case
    // hold jockey 4, so this id is not copied from either list.
    full.JockeyId = 30011;
    // In the first case the empty "Camels" stops the search for gear, yet camel 501 is chosen from
    // the category behind it. In the second, the empty Reins entry falls back to catalogue item
    // 901, while the owned saddle 802 beats the catalogue's first, 801. In the last, the camel's
    // ids are written but it does not count as hired, because the inventory has no entry for the
    // reins.
    const std::vector<Case> cases = {
        {"an empty category ends the walk",
         {category("Foods", {1}), category("Medicines", {2}), category("Camels", {}), category("Ezba", {3}),
          category("Jockies", {4}), category("Saddle", {5}), category("Reins", {6}), category("CamelsOnSale", {501})},
         {InventoryBO{"Reins", {{6}}}, InventoryBO{"Saddle", {}}, InventoryBO{"Jockies", {{4}}}},
         camelOnly},
        {"gear from the inventory or the catalogue",
         {category("Jockies", {4}), category("Saddle", {801, 802}), category("Reins", {901}),
          category("CamelsOnSale", {501, 502})},
         {InventoryBO{"Reins", {}}, InventoryBO{"Saddle", {{802}}}, InventoryBO{"Jockies", {{4}}}},
         full},
        {"no own camel: no choice", {category("Reins", {901}), category("CamelsOnSale", {})}, {}, none},
        {"no inventory entry to choose from: no choice",
         {category("Reins", {901}), category("CamelsOnSale", {501})},
         {},
         CurrentHiredCamelBO{false, 501, 1501}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the records this must clear PlayerPrefs: the second case stores the camel, and
        // the two after it expect the key to be absent.
        ResetState();
        UserPrefs::Store = c.store;
        UserPrefs::PlayerProfile->Inventory = c.inventory;
        ParseManager::SetDefaultCamelData();
        const CurrentHiredCamelBO& got = UserPrefs::PlayerProfile->currentHiredCamel;
        EXPECT_EQ(got.isCurrentlyHired, c.expected.isCurrentlyHired);
        EXPECT_EQ(got.CamelId, c.expected.CamelId);
        EXPECT_EQ(got.CamelSubId, c.expected.CamelSubId);
        EXPECT_EQ(got.ReinsId, c.expected.ReinsId);
        EXPECT_EQ(got.SaddleId, c.expected.SaddleId);
        EXPECT_EQ(got.JockeyId, c.expected.JockeyId);
        // The choice is stored exactly when it is complete enough to count as hired; a half-made
        // one must not be found again at the next start.
        EXPECT_EQ(PlayerPrefs::HasKey("CurrentCamelPrefs"), c.expected.isCurrentlyHired);
    }
    // A choice that exists is kept.
    ResetState();
    // Camel 501 is on offer, but a record already marked as hired wins, so a later profile or
    // catalogue does not undo the player's choice.
    UserPrefs::PlayerProfile->currentHiredCamel = CurrentHiredCamelBO{true, 7, 8};
    UserPrefs::Store = {category("CamelsOnSale", {501})};
    ParseManager::SetDefaultCamelData();
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.CamelId, 7);
}

TEST_F(ParseManagerTest, ANewAccountsProfileBeforeTheCatalogueWaitsForItToChooseTheGear) {
    // The sign-in's profile can beat the catalogue, which goes out at the same moment.
    UserPrefs::Store = {StoreBO{"CamelsOnSale", {AttributesBO{}}}};
    // Sets up the awkward order: the own camel and the inventory are there, but the catalogue has
    // no gear yet. Since the player owns no reins, there is no first catalogue item to fall back
    // on.
    UserPrefs::Store[0].Attributes[0].Id = 501;
    UserPrefs::PlayerProfile->Inventory = {InventoryBO{"Reins", {}}, InventoryBO{"Saddle", {{802}}},
                                           InventoryBO{"Jockies", {{4}}}};
    ParseManager::SetDefaultCamelData();
    EXPECT_FALSE(UserPrefs::PlayerProfile->currentHiredCamel.isCurrentlyHired);
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentCamelPrefs"));  // no gearless camel stored

    // The catalogue alone must finish the job, with no second profile answer. It does not mention
    // "CamelsOnSale", so the player's camel survives the update and can be chosen.
    ASSERT_EQ(Parse(R"({"status":true,"result":{"Jockies":[{"_id":4}],"Saddle":[{"_id":801},{"_id":802}],
                       "Reins":[{"_id":901}]}})",
                    PT::Store),
              ParseOutcome::Done);
    const CurrentHiredCamelBO& got = UserPrefs::PlayerProfile->currentHiredCamel;
    EXPECT_TRUE(got.isCurrentlyHired);
    EXPECT_EQ(got.CamelId, 501);
    EXPECT_EQ(got.ReinsId, 901);   // nothing owned: the catalogue's first
    EXPECT_EQ(got.SaddleId, 802);  // the first owned
    EXPECT_EQ(got.JockeyId, 30011);
    EXPECT_TRUE(PlayerPrefs::HasKey("CurrentCamelPrefs"));
    // The pending choice has been made, so the mark that asked the catalogue to make it must be
    // gone.
    EXPECT_FALSE(UserPrefs::defaultCamelWaitsForCatalogue);
}

TEST_F(ParseManagerTest, TheOldPhotosDownloadLandingAfterAPickDoesNotCoverTheNewPhoto) {
    // The profile read starts the download of the photo the server holds; the player may
    // pick another before it lands, and until the upload is answered the new one stays.
    const auto picked = std::make_shared<Texture2D>(4, 4), old = std::make_shared<Texture2D>(2, 2);
    UserPrefs::ProfilePicImg = picked;
    // This flag is the only thing that differs between the two ParseImage calls below: the same
    // old picture is turned away while it is set and accepted once it is cleared.
    UserPrefs::photoPickedHere = true;
    ParseManager::ParseImage(old, std::nullopt, nullptr);
    // Compares the pointers, so the picked texture itself must still be in place and not merely
    // one of equal size.
    EXPECT_EQ(UserPrefs::ProfilePicImg, picked);
    UserPrefs::photoPickedHere = false;  // the upload was answered
    ParseManager::ParseImage(old, std::nullopt, nullptr);
    EXPECT_EQ(UserPrefs::ProfilePicImg, old);
}

TEST_F(ParseManagerTest, TheStoredCamelIsReadKeyByKey) {
    CurrentHiredCamelBO camel;
    // A value set beforehand shows that keys missing from the stored text leave their fields as
    // they were.
    camel.ReinsId = 3;
    EXPECT_TRUE(ParseManager::LoadCurrentCamel(R"({"CamelId":7})", camel));
    EXPECT_EQ(camel.CamelId, 7);
    EXPECT_EQ(camel.ReinsId, 3);
    EXPECT_FALSE(camel.isCurrentlyHired);
    // Loading is all or nothing. "CamelId" is valid, but the unreadable "JockeyId" rejects the
    // whole text, so the camel stays at 7 and does not become 8. The profile answer behaves
    // differently and keeps what it wrote before a bad value.
    EXPECT_FALSE(ParseManager::LoadCurrentCamel(R"({"CamelId":8,"JockeyId":"x"})", camel));
    EXPECT_EQ(camel.CamelId, 7);
}

// ---- item transactions --------------------------------------------------------------------

TEST_F(ParseManagerTest, BuyHandsTheAnswerToTheScreenByName) {
    // Pairs the screen object's name with the component that must be told. Tiers has no row for
    // purchases, so its empty entry expects silence.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Upgrades", "UpgradeScreen"},      {"Store", "StoreMenu"},       {"MyFarm", "MyFarmMenu"},
        {"Food & Drink", "FoodNDrinkMenu"}, {"Medicine", "MedicineMenu"}, {"Tiers", ""},
    };
    for (const auto& [target, screen] : cases) {
        SCOPED_TRACE(target);
        Calls().clear();
        Parse(R"({"status":true,"result":"Bought"})", PT::Buy, target);
        // The answer is passed on even without a status; judging it is left to the screen, which
        // gets the whole object and not just a boolean.
        Parse(R"({"result":"No status"})", PT::Buy, target);
        const Lines expected = screen.empty() ? Lines{}
                                              : Lines{screen + ".isBuyDone({status=true,result=Bought})",
                                                      screen + ".isBuyDone({result=No status})"};
        EXPECT_EQ(Calls(), expected);
    }
    EXPECT_TRUE(server->received().empty()) << "the screens reload the profile themselves";
}

// For each of these types a success sends one profile request, and the screen hears of it through
// the profile handler, which is why the expected calls are mostly profile replies.
TEST_F(ParseManagerTest, SuccessfulChangesRefreshTheProfileForTheirScreen) {
    struct Case {
        PT type;
        std::string target;
        Lines told;  // after the refreshed profile has been read
    };
    const std::vector<Case> cases = {
        {PT::Sell, "Camels", {"CamelsOnSale.UserProfileResponse(true)"}},
        {PT::Consume, "Food & Drink", {"FoodNDrinkMenu.UserProfileResponse(true)"}},
        {PT::Clean, "Feeding & Cleaning", {"FeedNCleanMenu.CleanResponse(true)"}},
        {PT::Training, "Training Camel(Clone)", {"CamelTrainingHandler.ApiResponse(Trained)"}},
        {PT::UpdateCurrency, "Tiers", {"TiersMenue.UserProfileResponse(true)"}},
        {PT::Update, "Store", {"StoreMenu.UserProfileResponse(true)"}},
        {PT::DailyRewards, "DailyReward", {"DailyRewardMenu.UserProfileResponse(true)"}},
        {PT::UpdateName, "Camels", {"CamelsOnSale.ChangeNameResponse(true)"}},  // told once; the refresh tells nobody
    };
    // Counts across the cases, because ExpectRefreshes compares with the server's complete log.
    // Restarting at 1 for each case would fail from the second one on.
    std::size_t refreshes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ParseManager::ToString(c.type)));
        Calls().clear();
        // The text "Trained" matters to the Training row alone, whose call quotes the result. The
        // others ignore it.
        Parse(R"({"status":true,"result":"Trained"})", c.type, c.target);
        ExpectRefreshes(++refreshes);
        EXPECT_EQ(Calls(), c.told);
    }
}

// The mirror of the test above: a refusal is reported at once and sends no profile request.
// Screens receive it as a whole object, a message, a "false" or a call without arguments,
// depending on the type and the target.
TEST_F(ParseManagerTest, RefusedChangesTellTheScreensTheirWay) {
    struct Case {
        PT type;
        std::string target;
        std::string answer;
        Lines told;
    };
    const std::string refused = R"({"status":false,"result":"Not enough coins"})";
    // The type alone does not settle the call: a refused Consume gives the food and medicine
    // screens the whole answer, but the farm a plain "false". For Training an empty answer is a
    // refusal too, with a built-in text in place of the server's.
    const std::vector<Case> cases = {
        {PT::Sell, "Camels", refused, {"CamelsOnSale.FailedSelling()"}},
        {PT::Sell, "Store", refused, {"StoreMenu.FailedSelling()"}},
        {PT::Consume, "Food & Drink", refused, {"FoodNDrinkMenu.isBuyDone({status=false,result=Not enough coins})"}},
        {PT::Consume, "Medicine", refused, {"MedicineMenu.isBuyDone({status=false,result=Not enough coins})"}},
        {PT::Consume, "MyFarm", refused, {"MyFarmMenu.ConsumeResponse(false)"}},
        {PT::Clean, "Feeding & Cleaning", refused, {"FeedNCleanMenu.CleanResponse(false)"}},
        {PT::Training, "Training Camel(Clone)", refused, {"CamelTrainingHandler.TrainingFailed(Not enough coins)"}},
        {PT::Training,
         "Training Camel(Clone)",
         "",
         {"CamelTrainingHandler.TrainingFailed(Unable To Ugrade\nTry Again Later!)"}},
        {PT::UpdateName, "Camels", refused, {"CamelsOnSale.ChangeNameResponse(false)"}},
        // The screen recovers from a refused purchase (it had taken the price off on screen).
        {PT::UpdateCurrency, "Tiers", refused, {"TiersMenue.UpdateCurrencyFailed()"}},
        {PT::DailyRewards, "DailyReward", refused, {"DailyRewardMenu.ApiResponse(Not enough coins)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ParseManager::ToString(c.type)) + " " + c.target);
        Calls().clear();
        Parse(c.answer, c.type, c.target);
        // Pumping gives a wrongly sent refresh time to reach the server, so that the empty log
        // checked after the loop means something.
        Pump(3);
        EXPECT_EQ(Calls(), c.told);
    }
    EXPECT_TRUE(server->received().empty());
    EXPECT_TRUE(dialogs.shown.empty()) << "the screens show their own refusals";
}

// The same type refused for Tiers sends nothing and calls UpdateCurrencyFailed. For MainMenu the
// refusal must still fetch the profile, so the target name decides which way a failed currency
// update goes.
TEST_F(ParseManagerTest, AFailedAdvertRewardStillReloadsTheBalance) {
    Parse(R"({"status":false,"result":"Unable to complete request at this time. Please try again later"})",
          PT::UpdateCurrency, "MainMenu");
    ExpectRefreshes(1);
}

// ---- events, race bookkeeping, leaderboards ---------------------------------------------

TEST_F(ParseManagerTest, EventsAnswers) {
    // Taken before parsing, because the handler turns the remaining time into a point in time.
    // Measured from here, the deadline cannot be earlier than the expected bound.
    const auto before = std::chrono::system_clock::now();
    // A good events answer carries no status at all, unlike most others. That is why the later
    // answer with "status": true is not taken as events.
    Parse(R"({"daily":{"track_length":6,"required_coins":"50","time_left":90000.5}})", PT::Events, "MainMenu");
    ASSERT_TRUE(UserPrefs::totalEvents);
    const EventsBO& daily = UserPrefs::totalEvents->dailyEvent;
    EXPECT_EQ(daily.trackLength, 6);
    // The answer has no track name, so this value does not come from the server.
    EXPECT_EQ(daily.trackName, "marmoom");
    EXPECT_EQ(daily.coinsRequired, 50);
    ASSERT_TRUE(daily.dateTimeLeft);
    // "time_left" is in milliseconds: 90000.5 gives a deadline about 90 seconds ahead. Read as
    // seconds it would also pass this lower bound, which is all that is checked.
    EXPECT_GE(*daily.dateTimeLeft, before + std::chrono::seconds(90));
    // The weekly event is missing from the answer and still has a usable length of 4, but no
    // deadline. Users of the record must therefore test dateTimeLeft before reading it.
    EXPECT_EQ(UserPrefs::totalEvents->weeklyEvent.trackLength, 4);
    EXPECT_FALSE(UserPrefs::totalEvents->weeklyEvent.dateTimeLeft);
    EXPECT_EQ(Calls(), Lines{"MainMenu.EventResponse(true)"});

    // "status": true changes nothing and tells nobody; false (a transport failure) says false.
    auto events = UserPrefs::totalEvents;
    Calls().clear();
    Parse(R"({"status":true,"daily":{"track_length":8}})", PT::Events, "MainMenu");
    Parse(R"({"status":false,"result":"Unable to complete request at this time. Please try again later"})", PT::Events,
          "MainMenu");
    // Compares the pointers: neither answer may replace the events already held, not even the one
    // that brings a track length of 8.
    EXPECT_EQ(UserPrefs::totalEvents, events);
    EXPECT_EQ(Calls(), Lines{"MainMenu.EventResponse(false)"});
}

TEST_F(ParseManagerTest, RaceBookkeepingReloadsTheProfileForNobody) {
    Parse("", PT::Gameplay, "Tiers");
    Parse(R"({"result":"no status"})", PT::Gameplay, "Tiers");
    // Requests travel while the engine runs, so the log is checked for silence only after some
    // frames.
    Pump(3);
    EXPECT_TRUE(server->received().empty());
    // A status is enough to trigger the reload, even "false". The two answers above had none and
    // sent nothing.
    Parse(R"({"status":false})", PT::Gameplay, "Tiers");
    ExpectRefreshes(1);
    // Tiers was given as the target, but the refresh goes out without it, so a race being booked
    // does not disturb the screen.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(server->ReceivedAt("/users/id")[0].Header("token"), UserPrefs::AuthToken);
}

TEST_F(ParseManagerTest, LeaderboardsAndTheMedicalReportAreHandedOverWhole) {
    // The object is handed over complete, and its keys come out in alphabetical order:
    // "daily_leaderboard" before "global", although it was sent the other way round. The expected
    // text below depends on that.
    Parse(R"({"global":[{"name":"A","rank":1}],"daily_leaderboard":[]})", PT::Leaderboard, "Leaderboard");
    Parse("[1,2]", PT::Leaderboard, "Leaderboard");
    Parse(R"({"health":80})", PT::MedicalReport, "Tiers");
    Parse("oops", PT::MedicalReport, "Tiers");
    // Five answers lead to four calls: the leaderboard screen has no row for the medical report. A
    // list or unreadable text, in contrast, does reach the right screen, as null.
    Parse(R"({"health":80})", PT::MedicalReport, "Leaderboard");
    EXPECT_EQ(Calls(),
              (Lines{R"(LeaderBoardMenu.APIResponse({"daily_leaderboard":[],"global":[{"name":"A","rank":1}]}))",
                     "LeaderBoardMenu.APIResponse(null)", R"(TiersMenue.APIResponse({"health":80}))",
                     "TiersMenue.APIResponse(null)"}));
}

// ---- account maintenance ------------------------------------------------------------------

TEST_F(ParseManagerTest, AccountMaintenanceAnswersGoToTheirScreens) {
    struct Case {
        PT type;
        std::string target;
        std::string answer;
        Lines told;
    };
    // Type and target must both fit: a password change is reported to Settings and not to
    // PlayerLog. Status text such as "false" is understood. UploadPhoto is the exception to the
    // rule on unreadable answers, as a missing status there tells the screen nothing.
    const std::vector<Case> cases = {
        {PT::UpdateEmail, "PlayerLog", R"({"status":true})", {"PlayerProfileMenu.APIResponse(true)"}},
        // An answer that does not read is a refusal: the screen is not left waiting.
        {PT::UpdateEmail, "PlayerLog", R"({"result":"x"})", {"PlayerProfileMenu.APIResponse(false)"}},
        {PT::UpdateEmail, "PlayerLog", "<html>502</html>", {"PlayerProfileMenu.APIResponse(false)"}},
        {PT::SendOTP, "PlayerLog", R"({"status":"maybe"})", {"PlayerProfileMenu.OtpAPIResponse(false)"}},
        {PT::ChangePassword, "Settings", "[true]", {"SettingsMenu.APIResponse(false)"}},
        {PT::ForgetPassword, "ForgotPasswordScene", "", {"ForgotPasswordMenu.APIResponse(false)"}},
        {PT::LogoModification, "LogoCreation", "null", {"LogoCreationMenu.APIResponse(false)"}},
        {PT::DailyRewards, "DailyReward", "not json",
         {"DailyRewardMenu.ApiResponse(Unable to complete request at this time. Please try again later)"}},
        {PT::DailyRewards, "DailyReward", R"({"status":false,"result":"Already claimed"})",
         {"DailyRewardMenu.ApiResponse(Already claimed)"}},
        {PT::SendOTP, "PlayerLog", R"({"status":"false"})", {"PlayerProfileMenu.OtpAPIResponse(false)"}},
        {PT::SendOTP, "ForgotPasswordScene", R"({"status":true})", {"ForgotPasswordMenu.SendOtpResponse(true)"}},
        {PT::ForgetPassword, "ForgotPasswordScene", R"({"status":false})", {"ForgotPasswordMenu.APIResponse(false)"}},
        {PT::ChangePassword, "Settings", R"({"status":true})", {"SettingsMenu.APIResponse(true)"}},
        {PT::ChangePassword, "PlayerLog", R"({"status":true})", {}},
        {PT::LogoModification, "LogoCreation", R"({"status":true})", {"LogoCreationMenu.APIResponse(true)"}},
        {PT::LogoModification, "LogoCreation", R"({"status":false,"result":"Unable to Connect"})",
         {"LogoCreationMenu.APIResponse(false)"}},
        {PT::LogoModification, "Settings", R"({"status":false})", {}},
        {PT::UploadPhoto, "PlayerLog", R"({"status":true,"link":"l"})", {"PlayerProfileMenu.PhotoUploaded(true)"}},
        {PT::UploadPhoto, "PlayerLog", R"({"status":false})", {"PlayerProfileMenu.PhotoUploaded(false)"}},
        {PT::UploadPhoto, "PlayerLog", R"({"link":"l"})", {}},
    };
    for (const Case& c : cases) {
        // The answer is part of the trace because several rows share the same type and target.
        SCOPED_TRACE(std::string(ParseManager::ToString(c.type)) + " " + c.target + " " + c.answer);
        Calls().clear();
        Parse(c.answer, c.type, c.target);
        EXPECT_EQ(Calls(), c.told);
    }
}

TEST_F(ParseManagerTest, TutorialPhotoAndDeviceTokenAnswersWriteOnlyTheirField) {
    PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    // Starts from true, so that the later false must have come from an answer.
    p.isTutorial = true;
    // Without a status the answer is ignored, though it holds the very key the handler looks for.
    Parse(R"({"is_tutorial":false})", PT::Tutorial);
    EXPECT_TRUE(p.isTutorial);
    Parse(R"({"status":true,"is_tutorial":false})", PT::Tutorial);
    EXPECT_FALSE(p.isTutorial);

    p.ProfilePic = "old";
    // The link is taken over only with a true status; a refused upload must leave the old
    // picture's address in place.
    Parse(R"({"status":false,"link":"new"})", PT::UploadPhoto);
    EXPECT_EQ(p.ProfilePic, "old");
    Parse(R"({"status":true,"link":"new"})", PT::UploadPhoto);
    EXPECT_EQ(p.ProfilePic, "new");

    EXPECT_EQ(Parse(R"({"status":true})", PT::DeviceToken), ParseOutcome::Done);
    EXPECT_EQ(Parse(R"({"status":true})", PT::LogoModification), ParseOutcome::Done);
    // This answer is not even read as JSON, so its outcome is Done whatever the server sends.
    EXPECT_EQ(Parse("not even json", PT::EventsAddRace), ParseOutcome::Done);
    Pump(3);
    EXPECT_TRUE(server->received().empty());
}

}  // namespace

// ---- screens missing an interface ---------------------------------------------------------

namespace {

// A store screen that forgot the purchase answer: it only takes the profile.
class ProfileOnlyScreen : public Behaviour, public ProfileReply {
public:
    // Records in the same list as the other screens, so the test can show that this object is
    // reachable and that only the purchase and sale replies are missing.
    void UserProfileResponse(const std::string& r) override { Rec("ProfileOnly.UserProfileResponse(" + r + ")"); }
};

// The table of screen names decides which interface an object should have; a missing one is logged
// and skipped, without stopping the handler. Each missing interface gets its own warning, but
// repeated answers do not repeat it.
TEST_F(ParseManagerTest, AScreenWithoutTheInterfaceItsRowNamesIsAWarningOncePerObject) {
    GameObject* canvas = GameObject::Create("Canvas");
    // The name must be "Store" to match a row of the table. The parent is there because the
    // warning names the object by its path, "Canvas/Store", which tells equally named objects
    // apart.
    GameObject* store = GameObject::Create("Store");
    store->transform().SetParent(&canvas->transform());
    store->AddComponent<ProfileOnlyScreen>();
    // Must exist before the first answer is parsed, as a warning that is given once would
    // otherwise be missed for good.
    LogCapture log;
    ParseManager::ParseResponse(R"({"status":true})", PT::UserProfile, store);
    ParseManager::ParseResponse(R"({"status":true,"result":"ok"})", PT::Buy, store);
    // A second purchase answer for the same object, this time a refusal, to check that the warning
    // is not given again.
    ParseManager::ParseResponse(R"({"status":false,"result":"no"})", PT::Buy, store);
    ParseManager::ParseResponse(R"({"status":false})", PT::Sell, store);
    EXPECT_EQ(Calls(), (Lines{"ProfileOnly.UserProfileResponse(true)"}));
    const std::string text = log.text();
    const std::string purchase = R"("Canvas/Store" has no component implementing PurchaseReply)";
    EXPECT_NE(text.find(purchase), std::string::npos) << text;
    // The first and the last place where the text is found are the same, so it occurs exactly
    // once.
    EXPECT_EQ(text.find(purchase), text.rfind(purchase)) << "warned more than once:\n" << text;
    EXPECT_NE(text.find(R"("Canvas/Store" has no component implementing SellFailureReply)"), std::string::npos);

    // A name the table does not know is told nothing, and nothing is missing.
    GameObject* other = GameObject::Create("GenericButtons");
    // This object lacks PurchaseReply just as the store does. No warning is due, because the
    // missing row, not the missing interface, is what keeps the answer from it.
    other->AddComponent<ProfileOnlyScreen>();
    ParseManager::ParseResponse(R"({"status":true,"result":"ok"})", PT::Buy, other);
    EXPECT_EQ(log.text().find("\"GenericButtons\" has no component"), std::string::npos);
}

}  // namespace
