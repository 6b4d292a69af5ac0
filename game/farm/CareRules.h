#pragma once
// The rules the care and farm screens decide on before they ask the server anything: what
// the player can pay for, how a price reads, which prop and animation a food plays, and how
// many of an item the player holds. The server applies every effect; none of this changes
// a balance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct AttributesBO;

namespace CareRules {

// A cleaning costs the same with each of the three tools; the server charges it.
inline constexpr std::int64_t kCleaningCoins = 50;
inline constexpr std::int64_t kCleaningGems = 10;
inline constexpr float kCleaningSeconds = 5.0f;
// The bucket's water shows this long into a bucket cleaning and stays to its end.
inline constexpr float kBucketWaterDelay = 1.4f;

bool CanPayCleaning(std::int64_t coins, std::int64_t gems);

// The purchase offer of a food or medicine the player holds none of: its price text and
// whether the balances cover it. A price of no coins reads in gems, even 0 gems.
struct Offer {
    std::string priceText;
    bool canPurchase = false;
};
Offer ItemOffer(const AttributesBO& item, std::int64_t coins, std::int64_t gems, bool arabic);

// The prop a food shows at the camel's mouth and the animator bool it plays, by the first
// word its English name contains ("Water", "Milk", "Honey", "Grain", "Branches", "Barley",
// "Date"); nothing for a name with none of them.
struct FoodProp {
    int object_no;
    const char* animBool;  // "drink" or "eat"
};
std::optional<FoodProp> PropFor(std::string_view englishName);

// The age booster's price: each part counts only above 0. Text "", "N Gems", "N Coins" or
// "N Coins & M Gems" (Arabic: the terms "Gems_Only", "Coins_Only", "Gems_And_Coins").
struct BoosterPrice {
    std::int64_t coins = 0, gems = 0;
    std::string text;
};
BoosterPrice AgeBoosterPrice(const AttributesBO& booster, bool arabic);
bool CanPay(std::int64_t coins, std::int64_t gems, std::int64_t priceCoins, std::int64_t priceGems);

// How many units of `id` the player holds in the inventory category `category` (one entry
// per unit).
int OwnedCount(std::string_view category, std::int64_t id);

// The server still has the player in the tutorial and the device has not finished it.
bool TutorialRunning();

}  // namespace CareRules
