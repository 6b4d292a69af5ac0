// The catalogue and trade: what "/store" holds, purchases and their refusals, farm room,
// grades, camel sales and renames, currency deductions and advert credits.

#include <set>

#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

using ShopTest = ServerTest;

// Returns a copy, so a loop can run straight over the call's result. The store is const here, and
// nlohmann's const operator[] needs the key to exist, so check that the answer is good before
// asking for a category.
Json Category(const Json& store, const char* name) { return store["result"][name]; }

// A set drops repeats and order, so comparing it with Range shows that no id is absent and no
// stray one is present.
std::set<std::int64_t> Ids(const Json& list) {
    std::set<std::int64_t> ids;
    for (const auto& item : list) ids.insert(item["_id"].get<std::int64_t>());
    return ids;
}

// Both ends are included: Range(4000, 4017) holds 18 ids. A first above the last gives an empty
// set.
std::set<std::int64_t> Range(std::int64_t first, std::int64_t last) {
    std::set<std::int64_t> ids;
    for (auto i = first; i <= last; ++i) ids.insert(i);
    return ids;
}

TEST_F(ShopTest, StoreHoldsEveryCategoryWithTheIdsTheGameUses) {
    Json store = Post("/store", Json::object());  // sent before sign-in: no token
    ASSERT_TRUE(Ok(store));
    for (const char* name : {"Foods", "Medicines", "Camels", "Ezba", "Jockies", "Saddle", "Reins", "JockeyUpgrades",
                             "WallHangings", "WallTextures", "Pots", "Billboards", "Achievements"}) {
        EXPECT_FALSE(Category(store, name).empty()) << name;
    }
    // Equality works both ways: a camel that goes and a camel that is added both fail here. Checks
    // with count further down only ask that one id is present.
    EXPECT_EQ(Ids(Category(store, "Camels")), Range(4000, 4017));
    EXPECT_EQ(Ids(Category(store, "Reins")), Range(70011, 70026));
    EXPECT_EQ(Ids(Category(store, "WallHangings")), Range(90011, 90016));
    EXPECT_EQ(Ids(Category(store, "WallTextures")), Range(90017, 90020));
    EXPECT_EQ(Ids(Category(store, "Pots")), Range(90022, 90027));
    EXPECT_TRUE(Ids(Category(store, "Medicines")).count(20014));

    std::set<int> levels;
    for (const auto& j : Category(store, "Jockies")) levels.insert(j["level"].get<int>());
    // Nineteen different whole numbers with 1 as the smallest and 19 as the largest can only be 1
    // to 19 without a gap, so these three checks cover every level.
    EXPECT_EQ(levels.size(), 19u);
    EXPECT_EQ(*levels.begin(), 1);
    EXPECT_EQ(*levels.rbegin(), 19);
    EXPECT_TRUE(Ids(Category(store, "Jockies")).count(30011));

    std::set<std::string> saddleTypes;
    for (const auto& s : Category(store, "Saddle")) saddleTypes.insert(s["type"]);
    for (const char* type :
         {"Cotton", "Leather", "Polyester", "Silk", "Wool", "Bahrain", "Egypt", "KSA", "Kuwait", "ZofiraRacing", "Oman",
          "UAE", "India", "Morocco", "UK", "USA", "Iraq", "Australia", "Qatar"}) {
        EXPECT_TRUE(saddleTypes.count(type)) << type;
    }
    for (const char* word : {"Water", "Milk", "Honey", "Grain", "Branches", "Barley", "Date"}) {
        // The word may stand anywhere in the name and one matching food is enough, so foods can be
        // added or get longer names without touching this test.
        bool found = false;
        for (const auto& f : Category(store, "Foods"))
            found |= f["name"].get<std::string>().find(word) != std::string::npos;
        EXPECT_TRUE(found) << word;
    }
    std::set<std::string> venues;
    for (const auto& b : Category(store, "Billboards")) {
        venues.insert(b["type"]);
        EXPECT_FALSE(b["images"].empty());
    }
    EXPECT_EQ(venues, (std::set<std::string>{"Al-Marmoom", "Al-Wathba", "Al-Rehma"}));

    // Every picture link is served by the server itself, as a PNG.
    const std::string base = server->BaseUrl();
    std::vector<std::string> links;
    for (auto& [name, list] : store["result"].items()) {
        for (const auto& item : list) {
            if (item.contains("image")) links.push_back(item["image"]);
            if (item.contains("images"))
                for (const auto& l : item["images"]) links.push_back(l);
        }
    }
    // Stops the test when the store yields few links, since the loop below would pass without
    // checking anything on an empty list.
    ASSERT_GT(links.size(), 100u);
    for (const auto& link : links) {
        // rfind with position 0 only matches at the start, so this is a prefix check. It must stop
        // the test, because the next line cuts off base.size() characters to get the path.
        ASSERT_EQ(link.rfind(base, 0), 0u) << link;
        auto res = client->Get(link.substr(base.size()).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << link;
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset
        // of 1.
        EXPECT_EQ(res->body.substr(1, 3), "PNG") << link;
    }
}

TEST_F(ShopTest, BuyingTakesThePriceAndGivesTheItem) {
    Player p = SignUp("buyer");
    // The category and id go into the purchase; coins and gems are the price expected to leave the
    // account; group and list say where in the profile the item must turn up.
    struct Case {
        const char* category;
        std::int64_t id, coins, gems;
        const char* group;
        const char* list;
    } cases[] = {
        {"Foods", 10013, 60, 1, "inventory", "foods"},
        {"Medicines", 20012, 100, 1, "inventory", "medicines"},
        {"Medicines", 20014, 500, 10, "inventory", "medicines"},
        {"Reins", 70012, 300, 0, "accessories", "reins"},
        {"Saddle", 60012, 450, 0, "accessories", "saddle"},
        {"Jockies", 30012, 800, 0, "accessories", "jockey"},
        {"Pots", 90022, 300, 0, "inventory", "pots"},
        {"WallHangings", 90011, 400, 0, "inventory", "wallhangings"},
        {"WallTextures", 90017, 600, 0, "inventory", "walltextures"},
    };
    // All cases run on one account and each takes its own snapshot first, so they don't depend on
    // each other's prices. Together they cost 3510 coins and 12 gems, and the repeat purchase
    // below adds 60 and 1. A new account has to start with at least that much, which matters when
    // a row is added.
    for (const auto& c : cases) {
        Json before = Profile(p);
        Json answer = As(p, "/buy", {{"category", c.category}, {"item_id", c.id}});
        ASSERT_TRUE(Ok(answer)) << c.category << " " << answer.dump();
        EXPECT_EQ(Result(answer), "Purchased Successfully!");
        Json after = Profile(p);
        EXPECT_EQ(after["user"]["coinAmount"]["coins"].get<std::int64_t>(),
                  before["user"]["coinAmount"]["coins"].get<std::int64_t>() - c.coins)
            << c.category;
        EXPECT_EQ(after["user"]["coinAmount"]["gems"].get<std::int64_t>(),
                  before["user"]["coinAmount"]["gems"].get<std::int64_t>() - c.gems)
            << c.category;
        // Compared with the count before and not with 1, since a new account may own some things
        // of the same list already.
        EXPECT_EQ(Count(after, c.group, c.list, c.id), Count(before, c.group, c.list, c.id) + 1) << c.category;
    }
    // Consumables may be bought again; the count grows.
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Foods"}, {"item_id", 10013}})));
    // One from the loop and one from the line above, which also means that a new account starts
    // with none of this food.
    EXPECT_EQ(Count(Profile(p), "inventory", "foods", 10013), 2);
}

// One snapshot is taken before all the refusals and the whole profile is compared after them, so a
// change to any field by any case shows. The fixture's clock only moves when a test moves it, so
// time cannot alter the profile in between.
TEST_F(ShopTest, RefusedPurchasesChangeNothing) {
    Player p = SignUp("refused");
    struct Case {
        const char* what;
        Json body;
    } cases[] = {
        {"gear owned already", {{"category", "Reins"}, {"item_id", 70011}}},
        {"jockey owned already", {{"category", "Jockies"}, {"item_id", 30011}}},
        {"unknown item", {{"category", "Foods"}, {"item_id", 99999}}},
        {"item of another category", {{"category", "Foods"}, {"item_id", 20011}}},
        {"not a shop category", {{"category", "CamelsOnSale"}, {"item_id", 4000}}},
        {"too expensive", {{"category", "Camels"}, {"item_id", 4017}}},
        {"farm grade skipped", {{"category", "Ezba"}, {"item_id", 50013}}},
        {"current farm grade", {{"category", "Ezba"}, {"item_id", 50011}}},
        {"jockey level skipped", {{"category", "JockeyUpgrades"}, {"item_id", 80012}}},
    };
    const Json before = Profile(p);
    for (const auto& c : cases) {
        Json answer = As(p, "/buy", c.body);
        EXPECT_FALSE(Ok(answer)) << c.what;
        // Result gives an empty string when the answer has no text, so this asks for a reason the
        // player can be shown.
        EXPECT_FALSE(Result(answer).empty()) << c.what;
    }
    EXPECT_EQ(Profile(p), before);
}

TEST_F(ShopTest, CamelsNeedRoomInTheFarmAndGradesGoOneAtATime) {
    Player p = SignUp("farmer");
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Camels"}, {"item_id", 4001}})));
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Camels"}, {"item_id", 4002}})));
    Json user = User(p);
    // The camel a new account starts with and the two bought fill the smallest farm, so the next
    // purchase is refused for want of room.
    ASSERT_EQ(user["camels"].size(), 3u);
    EXPECT_NE(user["camels"][1]["sub_id"], user["camels"][2]["sub_id"]);
    const auto coins = user["coinAmount"]["coins"].get<std::int64_t>();
    Json full = As(p, "/buy", {{"category", "Camels"}, {"item_id", 4000}});
    EXPECT_FALSE(Ok(full));
    // The text is checked because a refusal alone could also mean that the coins ran out after two
    // purchases.
    EXPECT_NE(Result(full).find("farm is full"), std::string::npos);
    EXPECT_EQ(Coins(p), coins);

    // A second account, whose balance the camels above have not touched, pays for the farm grade.
    Player rich = SignUp("grades");
    ASSERT_TRUE(Ok(As(rich, "/buy", {{"category", "Ezba"}, {"item_id", 50012}})));
    Json ezba = User(rich)["ezba"];
    EXPECT_EQ(ezba["type"], "Medium");
    EXPECT_EQ(ezba["space"], 5);
    // The grade names its successor: 50013, refused as a skipped grade from the first farm, is now
    // next in line.
    EXPECT_EQ(ezba["next_ezba_id"], 50013);
}

TEST_F(ShopTest, JockeyUpgradesGoToTheNextLevel) {
    Player p = SignUp("jockey");
    Json answer = As(p, "/buy", {{"category", "JockeyUpgrades"}, {"item_id", 80011}});
    ASSERT_TRUE(Ok(answer));
    Json jockey = User(p)["jockeyUpgrades"];
    EXPECT_EQ(jockey["level"], 1);
    EXPECT_EQ(jockey["speed"], 5);
    EXPECT_EQ(jockey["_id"], 80011);
    EXPECT_EQ(jockey["next_jockey_id"], 80012);
    // After 80011 the next upgrade is 80012, so the same id again is refused and not charged as a
    // repeat.
    EXPECT_FALSE(Ok(As(p, "/buy", {{"category", "JockeyUpgrades"}, {"item_id", 80011}})));
}

TEST_F(ShopTest, SellingPaysTheMarketValueButNeverTheLastCamel) {
    Player p = SignUp("seller");
    Json only = FirstCamel(p);
    // The camel is named by both its ids, as in the sale further down that succeeds, so being the
    // only one is what stands in the way here.
    Json last = As(p, "/sell", {{"category", "CamelsOnSale"}, {"_id", only["_id"]}, {"sub_id", only["sub_id"]}});
    EXPECT_FALSE(Ok(last));
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Camels"}, {"item_id", 4001}})));
    // Index 1 is the camel just bought, behind the one the account started with.
    Json bought = User(p)["camels"][1];
    const auto coins = Coins(p);
    const auto value = bought["marketValue"]["coins"].get<std::int64_t>();
    EXPECT_GT(value, 0);
    EXPECT_LT(value, bought["price"]["coins"].get<std::int64_t>()) << "buying to sell never pays";

    Player other = SignUp("thief");
    EXPECT_FALSE(
        Ok(As(other, "/sell", {{"category", "CamelsOnSale"}, {"_id", bought["_id"]}, {"sub_id", bought["sub_id"]}})));
    // A sale must name CamelsOnSale. Camels is the category for buying, just as CamelsOnSale is
    // refused by the purchase endpoint.
    EXPECT_FALSE(Ok(As(p, "/sell", {{"category", "Camels"}, {"_id", bought["_id"]}, {"sub_id", bought["sub_id"]}})));

    ASSERT_TRUE(
        Ok(As(p, "/sell", {{"category", "CamelsOnSale"}, {"_id", bought["_id"]}, {"sub_id", bought["sub_id"]}})));
    Json user = User(p);
    EXPECT_EQ(user["camels"].size(), 1u);
    // The balance was read before the two refused sales, so this also shows that neither of them
    // paid anything.
    EXPECT_EQ(user["coinAmount"]["coins"].get<std::int64_t>(), coins + value);
    // The same ids sent again must not pay twice.
    EXPECT_FALSE(
        Ok(As(p, "/sell", {{"category", "CamelsOnSale"}, {"_id", bought["_id"]}, {"sub_id", bought["sub_id"]}})));
}

TEST_F(ShopTest, RenamingACamelOfYourOwn) {
    Player p = SignUp("namer");
    Player other = SignUp("stranger");
    Json camel = FirstCamel(p);
    EXPECT_NE(camel["name_ar"], camel["name"]) << "the breed's name has its Arabic";
    ASSERT_TRUE(Ok(
        As(p, "/modification/camel", {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"name", "Thunder"}})));
    EXPECT_EQ(FirstCamel(p)["name"], "Thunder");
    EXPECT_EQ(FirstCamel(p)["name_ar"], "Thunder") << "the owner's name reads the same in Arabic";
    EXPECT_FALSE(Ok(
        As(other, "/modification/camel", {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"name", "Mine"}})));
    EXPECT_FALSE(
        Ok(As(p, "/modification/camel", {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"name", ""}})));
    // Covers both refusals above: the stranger's name and the empty one left Thunder in place.
    EXPECT_EQ(FirstCamel(p)["name"], "Thunder");
}

TEST_F(ShopTest, CurrencyDeductionIsCheckedAgainstTheBalance) {
    Player p = SignUp("tournament");
    const auto coins = Coins(p), gems = Gems(p);
    ASSERT_TRUE(Ok(As(p, "/updatecurrency", {{"coins", 250}, {"gems", 4}})));
    EXPECT_EQ(Coins(p), coins - 250);
    EXPECT_EQ(Gems(p), gems - 4);
    EXPECT_FALSE(Ok(As(p, "/updatecurrency", {{"coins", -1000}, {"gems", 0}}))) << "a negative cost would pay";
    // This is the opening balance, 250 more than the account holds by now, so it is the balance at
    // the time of the request that counts.
    EXPECT_FALSE(Ok(As(p, "/updatecurrency", {{"coins", coins}, {"gems", 0}})));
    // Amounts must be JSON numbers; a string of digits is not converted.
    EXPECT_FALSE(Ok(As(p, "/updatecurrency", {{"coins", "10"}, {"gems", 0}})));
    // Checked once, after the three refusals, so none of them took or gave coins.
    EXPECT_EQ(Coins(p), coins - 250);
}

TEST_F(ShopTest, AdvertCreditsAreBoundedInAmountAndPerDay) {
    Player p = SignUp("viewer");
    const auto coins = Coins(p);
    // 101 coins is one above the largest credit accepted, as the loop below shows with 100.
    EXPECT_FALSE(Ok(As(p, "/updatecurrency/add", {{"coins", 101}, {"gems", 0}})));
    EXPECT_FALSE(Ok(As(p, "/updatecurrency/add", {{"coins", 100}, {"gems", 5}})));
    EXPECT_FALSE(Ok(As(p, "/updatecurrency/add", {{"coins", -100}, {"gems", 0}})));
    // All ten must succeed although three requests were refused just before, so refusals use up
    // nothing of the day's allowance.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Ok(As(p, "/updatecurrency/add", {{"coins", 100}, {"gems", 0}}))) << i;
    EXPECT_FALSE(Ok(As(p, "/updatecurrency/add", {{"coins", 100}, {"gems", 0}})));
    EXPECT_EQ(Coins(p), coins + 1000);
    // The server reads this value through the clock in its config. The start is 10:00, so a whole
    // day on is 10:00 of the next day, and the sign-in token must still be good then.
    now += kDayMs;
    EXPECT_TRUE(Ok(As(p, "/updatecurrency/add", {{"coins", 100}, {"gems", 0}})));
}

}  // namespace
}  // namespace gameserver::test
