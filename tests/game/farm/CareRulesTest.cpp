// The decisions the care and farm screens take before asking the server: the price checks at
// their boundaries, the price texts, the food props and the two sister screens' differences.

#include <gtest/gtest.h>

#include <string>

#include "GameState.h"
#include "game/farm/CareItemsMenu.h"
#include "game/farm/CareRules.h"
#include "game/records/AttributesBO.h"

namespace {

// An item whose price is the part that matters; id and name are the same in every case. Prices are
// 32-bit here, while the balances they are compared with are 64-bit.
AttributesBO Priced(std::int32_t coins, std::int32_t gems) {
    AttributesBO a;
    a.Id = 10013;
    a.Name = "Wild Honey";
    a.Coins = coins;
    a.Gems = gems;
    return a;
}

using CareRulesTest = GameState;

// Both balances must reach their part, and equality is enough: 50 and 10 pass, while 49 and 10 or
// 50 and 9 fail by one.
TEST_F(CareRulesTest, ACleaningNeedsFiftyCoinsAndTenGems) {
    struct Case {
        std::int64_t coins, gems;
        bool can;
    };
    for (const Case& c :
         {Case{50, 10, true}, Case{49, 10, false}, Case{50, 9, false}, Case{0, 0, false}, Case{100000, 1000, true}})
        EXPECT_EQ(CareRules::CanPayCleaning(c.coins, c.gems), c.can) << c.coins << " coins, " << c.gems << " gems";
}

// The signs of the two price parts choose the form. Coins of zero or less leave a price in gems,
// so -3 coins and 2 gems reads "2 Gems" and is payable with 2 gems and no coins. With both parts
// above zero, text and check use both; with coins alone, 100 gems do not make up for 39 coins
// against a price of 40.
TEST_F(CareRulesTest, AnItemOfferReadsItsPriceAndIsPayableAtExactlyThePrice) {
    struct Case {
        std::int32_t coins, gems;          // the price
        std::int64_t haveCoins, haveGems;  // the balances
        const char* text;
        bool can;
    };
    const Case cases[] = {
        // No coins in the price: read in gems, even 0 gems, which anyone can pay.
        {0, 0, 0, 0, "0 Gems", true},
        {0, 5, 100, 5, "5 Gems", true},
        {0, 5, 100, 4, "5 Gems", false},
        {-3, 2, 0, 2, "2 Gems", true},
        // Both: the English form has no blank after "&".
        {60, 1, 60, 1, "60 Coins &1 Gems", true},
        {60, 1, 59, 1, "60 Coins &1 Gems", false},
        {60, 1, 60, 0, "60 Coins &1 Gems", false},
        // Coins only: the gems play no part.
        {40, 0, 40, 0, "40 Coins", true},
        {40, 0, 39, 100, "40 Coins", false},
    };
    for (const Case& c : cases) {
        const CareRules::Offer offer = CareRules::ItemOffer(Priced(c.coins, c.gems), c.haveCoins, c.haveGems, false);
        EXPECT_EQ(offer.priceText, c.text) << c.coins << "/" << c.gems;
        EXPECT_EQ(offer.canPurchase, c.can) << c.coins << "/" << c.gems << " with " << c.haveCoins << "/" << c.haveGems;
    }
}

// Differs from ItemOffer in two ways that are easy to unify by mistake: a price of 0 and 0 gives
// an empty text, not "0 Gems", and the joined form has a blank after "&". Negative parts come back
// as 0, so -5 and -1 count as free and not as a credit.
TEST_F(CareRulesTest, TheAgeBoosterCountsOnlyPricePartsAboveZero) {
    struct Case {
        std::int32_t coins, gems;
        const char* text;
        std::int64_t partCoins, partGems;
    };
    for (const Case& c : {Case{0, 0, "", 0, 0}, Case{-5, -1, "", 0, 0}, Case{0, 10, "10 Gems", 0, 10},
                          Case{500, 0, "500 Coins", 500, 0}, Case{500, 10, "500 Coins & 10 Gems", 500, 10}}) {
        const CareRules::BoosterPrice p = CareRules::AgeBoosterPrice(Priced(c.coins, c.gems), false);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.coins, c.partCoins);
        EXPECT_EQ(p.gems, c.partGems);
    }
    // A free booster can always be bought; otherwise the balances must reach each part.
    EXPECT_TRUE(CareRules::CanPay(0, 0, 0, 0));
    // The balances come first and the price parts second, so 499 against 500 coins is refused even
    // though the gems suffice.
    EXPECT_TRUE(CareRules::CanPay(500, 10, 500, 10));
    EXPECT_FALSE(CareRules::CanPay(499, 10, 500, 10));
    EXPECT_FALSE(CareRules::CanPay(500, 9, 500, 10));
}

// "First" means first in the table, not in the name: "Honey Water" gets the water prop 0 although
// Honey stands first in it, and "Date Honey" gets the honey prop 4, not the 3 of "Dates".
// Reordering the table therefore changes results.
TEST_F(CareRulesTest, AFoodPlaysThePropOfTheFirstWordItsNameContains) {
    struct Case {
        const char* name;
        int object_no;  // -1: no prop, no animation
        const char* animBool;
    };
    const Case cases[] = {
        {"Water", 0, "drink"},    {"Camel Milk", 1, "drink"},  {"Wild Honey", 4, "eat"},
        {"Grain Mix", 6, "eat"},  {"Ghaf Branches", 2, "eat"}, {"Barley", 5, "eat"},
        {"Dates", 3, "eat"},      {"Honey Water", 0, "drink"},  // the table's order decides
        {"Date Honey", 4, "eat"}, {"water", -1, ""},            // case-sensitive
        {"Alfalfa Hay", -1, ""},
    };
    for (const Case& c : cases) {
        const auto prop = CareRules::PropFor(c.name);
        // No match comes back as an empty result, which has no fields to compare, so the case ends
        // here.
        if (c.object_no < 0) {
            EXPECT_FALSE(prop) << c.name;
            continue;
        }
        // Must be an ASSERT: after a mere EXPECT, the lines below would read through an empty
        // result.
        ASSERT_TRUE(prop) << c.name;
        EXPECT_EQ(prop->object_no, c.object_no) << c.name;
        EXPECT_STREQ(prop->animBool, c.animBool) << c.name;
    }
}

TEST_F(CareRulesTest, TheSisterScreensDifferOnlyWhereTheirTableSays) {
    // The requests built by consume at the end of this test take the player and the camel from
    // this static state; u1, 4000 and 7 reappear in their JSON.
    UserPrefs::UserId = "u1";
    UserPrefs::PlayerProfile->currentHiredCamel.CamelId = 4000;
    UserPrefs::PlayerProfile->currentHiredCamel.CamelSubId = 7;
    const CareItemsKind& food = kFeedingKind;
    const CareItemsKind& medicine = kMedicineKind;
    EXPECT_STREQ(food.category, "Foods");
    EXPECT_STREQ(medicine.category, "Medicines");
    EXPECT_STREQ(food.objectName, "Food & Drink");
    EXPECT_STREQ(medicine.objectName, "Medicine");
    EXPECT_TRUE(food.listsAgeBooster);
    EXPECT_FALSE(medicine.listsAgeBooster);
    EXPECT_TRUE(food.usesProps);
    EXPECT_FALSE(medicine.usesProps);
    EXPECT_STREQ(food.arabicWaitTerm, "");
    EXPECT_STREQ(medicine.arabicWaitTerm, "Upgrading Data. Please wait");
    // The two screens list their offer buttons in opposite order, so code that handles both must
    // go by the button's type and not by its position.
    EXPECT_EQ(food.offerButtons[0], Note::ButtonType::Ok);
    EXPECT_EQ(food.offerButtons[1], Note::ButtonType::Cancel);
    EXPECT_EQ(medicine.offerButtons[0], Note::ButtonType::Cancel);
    EXPECT_EQ(medicine.offerButtons[1], Note::ButtonType::Ok);
    EXPECT_NE(std::string(food.refusalTerm).find("over-feed"), std::string::npos);
    EXPECT_NE(std::string(medicine.refusalTerm).find("over-medicate"), std::string::npos);
    // Compared as text, so the order of the keys counts too. The request says "food" where the
    // store category says "Foods", and the item's key is food_id here but med_id for a medicine.
    EXPECT_EQ(food.consume(10011).ToJson(),
              R"({"id":"u1","camel_id":4000,"camel_sub_id":7,"category":"food","food_id":10011})");
    EXPECT_EQ(medicine.consume(20011).ToJson(),
              R"({"id":"u1","camel_id":4000,"camel_sub_id":7,"category":"medicine","med_id":20011})");
    EXPECT_STREQ(food.consume(1).endpoint->path, "/consume");
}

// An inventory holds one entry per piece owned, so two entries of 10011 in Foods count as 2. The
// 10011 under Medicines must not make it 3, and a category absent from the inventory, such as
// Pots, gives 0.
TEST_F(CareRulesTest, TheOwnedCountIsTheEntriesOfThatIdInThatCategory) {
    UserPrefs::PlayerProfile->Inventory = {InventoryBO{"Foods", {{10011}, {10011}, {10017}}},
                                           InventoryBO{"Medicines", {{10011}, {20014}}}};
    EXPECT_EQ(CareRules::OwnedCount("Foods", 10011), 2);
    EXPECT_EQ(CareRules::OwnedCount("Foods", 10017), 1);
    EXPECT_EQ(CareRules::OwnedCount("Foods", 20014), 0);
    EXPECT_EQ(CareRules::OwnedCount("Medicines", 20014), 1);
    EXPECT_EQ(CareRules::OwnedCount("Pots", 10011), 0);
}

}  // namespace
