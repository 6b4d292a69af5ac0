/*
 * Holds the decisions of the care screens as free functions without state of their own. Prices and
 * balances come in as arguments and go out as a verdict or a text, while OwnedCount and
 * TutorialRunning read the player's profile and treat a missing one as nothing owned and no
 * tutorial.
 */
#include "game/farm/CareRules.h"

#include <array>

#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/records/AttributesBO.h"
#include "game/records/UserPrefs.h"

namespace CareRules {

// Coins and gems are both charged, not one or the other: 50 coins with 9 gems is refused.
bool CanPayCleaning(std::int64_t coins, std::int64_t gems) {
    return CanPay(coins, gems, kCleaningCoins, kCleaningGems);
}

bool CanPay(std::int64_t coins, std::int64_t gems, std::int64_t priceCoins, std::int64_t priceGems) {
    return coins >= priceCoins && gems >= priceGems;
}

// Three cases by price: no coins reads in gems alone, both parts need both balances, coins alone
// ignore the gems. In English, 100 coins and 5 gems read "100 Coins &5 Gems", and 99 coins with
// any number of gems cannot buy it.
Offer ItemOffer(const AttributesBO& item, std::int64_t coins, std::int64_t gems, bool arabic) {
    const std::string c = std::to_string(item.Coins), g = std::to_string(item.Gems);
    const std::string coinsWord = arabic ? " " + Localization::GetTranslation("Coins") : std::string(" Coins");
    const std::string gemsWord = arabic ? " " + Localization::GetTranslation("Gems") : std::string(" Gems");
    Offer offer;
    if (item.Coins <= 0) {
        offer.priceText = g + gemsWord;
        offer.canPurchase = gems >= item.Gems;
    } else if (item.Gems > 0) {
        // The English form has no blank after "&", as the game has always written it.
        offer.priceText = arabic ? c + coinsWord + "&" + g + gemsWord : c + " Coins &" + g + " Gems";
        offer.canPurchase = coins >= item.Coins && gems >= item.Gems;
    } else {
        offer.priceText = c + coinsWord;
        offer.canPurchase = coins >= item.Coins;
    }
    return offer;
}

std::optional<FoodProp> PropFor(std::string_view name) {
    struct Row {
        std::string_view word;
        FoodProp prop;
    };
    // The order of rows decides when a name holds two of the words: "Date Milk" meets "Milk" first
    // and gives prop 1 with "drink". The search is case-sensitive, and object_no is the prop's
    // index, not the row's.
    static constexpr std::array<Row, 7> kRows = {{{"Water", {0, "drink"}},
                                                  {"Milk", {1, "drink"}},
                                                  {"Honey", {4, "eat"}},
                                                  {"Grain", {6, "eat"}},
                                                  {"Branches", {2, "eat"}},
                                                  {"Barley", {5, "eat"}},
                                                  {"Date", {3, "eat"}}}};
    for (const Row& r : kRows)
        if (name.find(r.word) != std::string_view::npos) return r.prop;
    return std::nullopt;
}

// A negative part counts as 0. With neither part above 0 the text stays empty, unlike ItemOffer,
// which would write "0 Gems".
BoosterPrice AgeBoosterPrice(const AttributesBO& booster, bool arabic) {
    BoosterPrice p;
    p.coins = booster.Coins > 0 ? booster.Coins : 0;
    p.gems = booster.Gems > 0 ? booster.Gems : 0;
    const std::string c = std::to_string(p.coins), g = std::to_string(p.gems);
    if (p.coins > 0 && p.gems > 0)
        p.text = arabic ? Localization::Format(Localization::GetTranslation("Gems_And_Coins"), {c, g})
                        : c + " Coins & " + g + " Gems";
    else if (p.coins > 0)
        p.text = arabic ? Localization::Format(Localization::GetTranslation("Coins_Only"), {c}) : c + " Coins";
    else if (p.gems > 0)
        p.text = arabic ? Localization::Format(Localization::GetTranslation("Gems_Only"), {g}) : g + " Gems";
    return p;
}

// Counts matching records, as each stands for one unit: ids 4, 4, 9 give 2 for id 4.
int OwnedCount(std::string_view category, std::int64_t id) {
    if (!UserPrefs::PlayerProfile) return 0;
    int n = 0;
    for (const InventoryBO& inv : UserPrefs::PlayerProfile->Inventory) {
        if (inv.ItemName != category) continue;
        for (const InventoryAttributesBO& a : inv.InventoryAttributes)
            if (a.Id == id) ++n;
    }
    return n;
}

// A device without the stored key reads 0, which counts as not finished.
bool TutorialRunning() {
    return UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial &&
           PlayerPrefs::GetInt(UserPrefs::Keys::IsTutorial, 0) == 0;
}

}  // namespace CareRules
