// Camel care over HTTP: food and medicine with their limits, the age booster, cleaning and
// training with their costs.

#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

// Drives the care routes of the test server as a signed-up player and checks each answer against
// the state read back afterwards. A typical test signs up, takes the player's first camel, wears
// it down directly in the database, then sends a care request and compares condition, inventory or
// balances. The camel JSON fetched at the start is a snapshot: it supplies ids and "before"
// values, so current values have to be fetched again after each change.
class CareTest : public ServerTest {
protected:
    // Lowers the camel's condition as races do, so care has something to restore.
    void Tire(const Json& camel, int stamina, int health, int cleanliness) {
        // Writes to the database because a fresh camel is at its limits and care would be refused.
        // The amounts are subtracted, not set, so 30 takes stamina from 100 to 70, and repeated
        // calls add up. Nothing here clamps the result, so keep amounts below the current values.
        Sql("UPDATE camels SET stamina = stamina - " + std::to_string(stamina) + ", health = health - " +
            std::to_string(health) + ", cleanliness = cleanliness - " + std::to_string(cleanliness) +
            " WHERE sub_id = " + std::to_string(camel["sub_id"].get<std::int64_t>()));
    }
    Json Eat(const Player& p, const Json& camel, std::int64_t food) {
        return As(
            p, "/consume",
            {{"camel_id", camel["_id"]}, {"camel_sub_id", camel["sub_id"]}, {"category", "food"}, {"food_id", food}});
    }
    // Medicine travels through the same route as food; the category differs, and the item goes in
    // med_id instead of food_id.
    Json Medicate(const Player& p, const Json& camel, std::int64_t med) {
        return As(
            p, "/consume",
            {{"camel_id", camel["_id"]}, {"camel_sub_id", camel["sub_id"]}, {"category", "medicine"}, {"med_id", med}});
    }
};

TEST_F(CareTest, FoodRaisesEnergyAndOverFeedingIsRefusedWithTheReason) {
    Player p = SignUp("feeder");
    Json camel = FirstCamel(p);
    Json full = Eat(p, camel, 10011);
    EXPECT_FALSE(Ok(full));
    EXPECT_NE(Result(full).find("over-feed"), std::string::npos);

    // Leaves exactly the room the two foods fill: 70 + 10 + 20 = 100, so the next feeding must be
    // refused again.
    Tire(camel, 30, 0, 0);
    EXPECT_EQ(FirstCamel(p)["stamina"], 70);
    ASSERT_TRUE(Ok(Eat(p, camel, 10011)));  // water, 10
    ASSERT_TRUE(Ok(Eat(p, camel, 10017)));  // dates, 20
    Json profile = Profile(p);
    EXPECT_EQ(profile["user"]["camels"][0]["stamina"], 100);
    EXPECT_EQ(Count(profile, "inventory", "foods", 10011), 4);
    EXPECT_EQ(Count(profile, "inventory", "foods", 10017), 4);
    EXPECT_FALSE(Ok(Eat(p, camel, 10011)));
    EXPECT_EQ(Count(Profile(p), "inventory", "foods", 10011), 4) << "a refused use keeps the item";
}

TEST_F(CareTest, MedicineRaisesHealthUpToTheLimit) {
    Player p = SignUp("vet");
    Json camel = FirstCamel(p);
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Medicines"}, {"item_id", 20012}})));  // effect 20
    Json refused = Medicate(p, camel, 20012);
    EXPECT_FALSE(Ok(refused));
    EXPECT_NE(Result(refused).find("over-medicate"), std::string::npos);
    // Health goes from 100 to 75, and one dose of 20 brings it to 95. Only one was bought, so this
    // dose also depends on the refused attempt not having used it up.
    Tire(camel, 0, 25, 0);
    ASSERT_TRUE(Ok(Medicate(p, camel, 20012)));
    Json after = FirstCamel(p);
    EXPECT_EQ(after["health"], 95);
    EXPECT_EQ(Count(Profile(p), "inventory", "medicines", 20012), 0);
}

TEST_F(CareTest, ConsumingNeedsTheItemAndYourOwnCamel) {
    Player p = SignUp("owner");
    Player other = SignUp("other");
    Json camel = FirstCamel(p);
    // Makes room for both food and medicine, so the refusals below can't come from a full camel.
    Tire(camel, 50, 50, 0);
    EXPECT_FALSE(Ok(Eat(p, camel, 10012))) << "milk not owned";
    EXPECT_FALSE(Ok(Medicate(p, camel, 20011))) << "medicine not owned";
    EXPECT_FALSE(Ok(Eat(other, camel, 10011))) << "someone else's camel";
    // Names a food the player does hold, which leaves the unknown category as the reason to
    // refuse.
    EXPECT_FALSE(Ok(As(
        p, "/consume",
        {{"camel_id", camel["_id"]}, {"camel_sub_id", camel["sub_id"]}, {"category", "poison"}, {"food_id", 10011}})));
    EXPECT_EQ(FirstCamel(p)["stamina"], 50);
}

TEST_F(CareTest, AgeBoosterAddsItsYearsUpToTheRacingLimit) {
    Player p = SignUp("booster");
    Json camel = FirstCamel(p);
    const int age = camel["age"];
    const int room = 15 - age;
    // Buys one more than can be used, hence <=. For a camel aged 8, room is 7: eight are bought,
    // seven take it to 15, and the eighth is refused and stays in the inventory.
    for (int i = 0; i <= room; ++i) ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Medicines"}, {"item_id", 20014}})));
    for (int i = 0; i < room; ++i) ASSERT_TRUE(Ok(Medicate(p, camel, 20014))) << i;
    EXPECT_EQ(FirstCamel(p)["age"], 15);
    EXPECT_FALSE(Ok(Medicate(p, camel, 20014))) << "a sixteen-year-old could not race";
    EXPECT_EQ(Count(Profile(p), "inventory", "medicines", 20014), 1);
}

TEST_F(CareTest, CleaningCostsFiftyCoinsAndTenGems) {
    Player p = SignUp("groom");
    Json camel = FirstCamel(p);
    const Json clean = {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"cleanliness", true}};
    EXPECT_FALSE(Ok(As(p, "/cleanliness", clean))) << "already clean";
    Tire(camel, 0, 0, 40);
    const auto coins = Coins(p), gems = Gems(p);
    ASSERT_TRUE(Ok(As(p, "/cleanliness", clean)));
    // The database column is cleanliness, but the profile reports it as camelCleanliness.
    EXPECT_EQ(FirstCamel(p)["camelCleanliness"], 100);
    EXPECT_EQ(Coins(p), coins - 50);
    EXPECT_EQ(Gems(p), gems - 10);
    EXPECT_FALSE(
        Ok(As(p, "/cleanliness", {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"cleanliness", false}})));
}

TEST_F(CareTest, TrainingCostsAgeTimesHundredCoinsAndSkippingAgeTimesEightGems) {
    Player p = SignUp("trainer");
    Json camel = FirstCamel(p);
    const int age = camel["age"];
    auto train = [&](const char* kind, bool skip) {
        return As(p, "/training",
                  {{"camel_id", camel["_id"]}, {"sub_id", camel["sub_id"]}, {"skip", skip}, {"training", kind}});
    };
    auto coins = Coins(p), gems = Gems(p);
    Json answer = train("speed", false);
    ASSERT_TRUE(Ok(answer));
    EXPECT_FALSE(Result(answer).empty());
    EXPECT_EQ(Coins(p), coins - age * 100);
    EXPECT_EQ(Gems(p), gems);
    EXPECT_GT(FirstCamel(p)["speed"].get<double>(), camel["speed"].get<double>());

    // Only coins are read again; the gems balance still holds because the unskipped training was
    // just shown to leave it alone. At age 8, skipping costs 64 gems on top of the 800 coins.
    coins = Coins(p);
    ASSERT_TRUE(Ok(train("rhythm", true)));
    EXPECT_EQ(Coins(p), coins - age * 100);
    EXPECT_EQ(Gems(p), gems - age * 8);
    // Training kinds and camel fields have different names: rhythm shows up in response, and
    // strength in weight.
    EXPECT_GT(FirstCamel(p)["response"].get<double>(), camel["response"].get<double>());
    ASSERT_TRUE(Ok(train("strength", false)));
    EXPECT_GT(FirstCamel(p)["weight"].get<double>(), camel["weight"].get<double>());
    EXPECT_FALSE(Ok(train("swimming", false)));

    // A four-year-old is too young.
    ASSERT_TRUE(Ok(As(p, "/buy", {{"category", "Camels"}, {"item_id", 4002}})));
    // The bought camel comes after the starting one, so it is at index 1.
    Json young = User(p)["camels"][1];
    ASSERT_LT(young["age"].get<int>(), 7);
    Json refused =
        As(p, "/training",
           {{"camel_id", young["_id"]}, {"sub_id", young["sub_id"]}, {"skip", false}, {"training", "speed"}});
    EXPECT_FALSE(Ok(refused));
    // Checking the reason rules out a refusal for some other cause, such as the balance.
    EXPECT_NE(Result(refused).find("too young"), std::string::npos);
}

}  // namespace
}  // namespace gameserver::test
