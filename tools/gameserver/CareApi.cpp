// Camel care: food, drink and medicine (and the age booster), cleaning, and training.

#include <algorithm>

#include "tools/gameserver/Api.h"

namespace gameserver::handlers {
namespace {

// Consume refuses an item whose full effect would lift stamina or health above kConditionMax,
// rather than applying part of it; these are the answers for those two cases.
constexpr const char* kOverFeed =
    "You can't consume this food. It will over-feed your camel. Take any other food with less effect";
constexpr const char* kOverMedicate =
    "You can't consume this medicine. It will over-medicate your camel. Take any other medicine with less effect";
constexpr const char* kNoCamel = "This camel is not in your farm";

// Caps and gains per training in Training. A gain that would pass its cap is cut to it, and a
// camel already at the cap is refused, so nobody pays for no gain.
constexpr double kMaxSpeed = 20.0;
constexpr double kSpeedStep = 0.25;
constexpr double kMaxWeight = 800.0;
constexpr double kWeightStep = 2.0;
constexpr double kMaxResponse = 100.0;
constexpr double kResponseStep = 1.0;

}  // namespace

// Uses up one owned food or medicine on a camel. The body is checked before the transaction opens;
// inside it the account, the camel, the catalogue item and the owned quantity are checked in turn,
// and the item is taken only when its effect fits.
std::string Consume(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t camelId = r.body.Int("camel_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("camel_sub_id", 0, INT64_MAX);
    const std::string kind = r.body.Text("category", 32);
    // This has to come first: from here on anything other than "food" is handled as medicine, both
    // for the body key and for the catalogue category.
    if (kind != "food" && kind != "medicine") throw Refusal("Invalid request: \"category\" must be food or medicine");
    const bool food = kind == "food";
    const std::int64_t itemId = r.body.Int(food ? "food_id" : "med_id", 0, INT64_MAX);
    const std::string category = food ? "Foods" : "Medicines";
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        auto camel = Api::LoadCamel(c, a.id, camelId, subId);
        if (!camel) throw Refusal(kNoCamel);
        const CatalogueItem* item = api.catalogue.Find(category, itemId);
        if (!item) throw Refusal("This item is not available");
        if (Api::OwnedQty(c, a.id, category, itemId) <= 0) throw Refusal("You don't have this item. Buy one first");
        // A missing, non-numeric or negative "effect" counts as 0, so an item can never lower a
        // camel's values.
        const std::int64_t effect = std::max<std::int64_t>(0, item->Int("effect"));
        // The booster is recognised by its id among the medicines only; a food with the same
        // number is still a food. It changes age alone and leaves health and medicineQuality as
        // they are.
        if (!food && itemId == rules::kAgeBooster) {
            // Reaching kMaxRacingAge exactly is allowed; one year more is refused, because
            // Training turns away camels above that age.
            if (camel->age + effect > rules::kMaxRacingAge) {
                throw Refusal(
                    "Your camel is already at the highest racing age. The age booster would make it too old to race");
            }
            camel->age += effect;
        } else if (food) {
            // The whole effect must fit: with an effect of 10, stamina of kConditionMax - 10 is
            // accepted and kConditionMax - 9 is refused. foodQuality never causes a refusal; it is
            // simply capped.
            if (camel->stamina + effect > rules::kConditionMax) throw Refusal(kOverFeed);
            camel->stamina += effect;
            camel->foodQuality = std::min<std::int64_t>(rules::kConditionMax, camel->foodQuality + effect);
        } else {
            // Same rule as for food, with health as the value that must have room and
            // medicineQuality as the capped one.
            if (camel->health + effect > rules::kConditionMax) throw Refusal(kOverMedicate);
            camel->health += effect;
            camel->medicineQuality = std::min<std::int64_t>(rules::kConditionMax, camel->medicineQuality + effect);
        }
        // Both writes come after the last refusal above and share one Write call, so the item and
        // the camel change together.
        Api::TakeItem(c, a.id, category, itemId);
        Api::SaveCamelCondition(c, *camel);
        return Api::Ok("Upgraded Data Successfully!");
    });
}

// Restores a camel's cleanliness to the maximum for a fixed price, however dirty it is.
std::string Clean(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t camelId = r.body.Int("camel_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("sub_id", 0, INT64_MAX);
    if (!r.body.Bool("cleanliness")) throw Refusal("Invalid request: \"cleanliness\" must be true");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        auto camel = Api::LoadCamel(c, a.id, camelId, subId);
        if (!camel) throw Refusal(kNoCamel);
        // Checked before Spend so that a clean camel costs the player nothing.
        if (camel->cleanliness >= rules::kConditionMax) throw Refusal("Your camel is already clean");
        // Spend throws a Refusal when the balance is too low, so the camel is changed and saved
        // only once it is paid for.
        Api::Spend(c, a, rules::kCleaningCoins, rules::kCleaningGems);
        camel->cleanliness = rules::kConditionMax;
        Api::SaveCamelCondition(c, *camel);
        return Api::Ok("Upgraded Data Successfully!");
    });
}

// Raises one of a camel's values by one step for a price that grows with its age. The gain is
// first made on the loaded copy, and reaches the database only if the payment goes through.
std::string Training(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t camelId = r.body.Int("camel_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("sub_id", 0, INT64_MAX);
    const bool skip = r.body.Bool("skip");
    const std::string kind = r.body.Text("training", 32);
    // The last branch below takes whatever is neither speed nor strength as rhythm, so other words
    // must be stopped here.
    if (kind != "speed" && kind != "rhythm" && kind != "strength") {
        throw Refusal("Invalid request: \"training\" must be speed, rhythm or strength");
    }
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        auto camel = Api::LoadCamel(c, a.id, camelId, subId);
        if (!camel) throw Refusal(kNoCamel);
        // Both age limits are inclusive. The years in the two messages are fixed text, so they
        // must be edited by hand if the constants change.
        if (camel->age < rules::kMinRacingAge) {
            throw Refusal(
                "Camel is too young for training.\nMinimum age for Training is 7 Years. "
                "You can boost camel age with Age Booster from My Farm");
        }
        if (camel->age > rules::kMaxRacingAge) {
            throw Refusal("Camel is too Old for training.\nMaximum age for Training is 15 Years");
        }
        std::string message;
        if (kind == "speed") {
            if (camel->speed >= kMaxSpeed) throw Refusal("Your camel's speed cannot improve any further");
            // From 19.9 a step would give 20.15, which is cut to 20.0; the next attempt is then
            // refused by the line above.
            camel->speed = std::min(kMaxSpeed, camel->speed + kSpeedStep);
            message = "Your camel's speed has improved!";
        } else if (kind == "strength") {
            // Strength is kept in the camel's weight, as rhythm is kept in its response.
            if (camel->weight >= kMaxWeight) throw Refusal("Your camel's strength cannot improve any further");
            camel->weight = std::min(kMaxWeight, camel->weight + kWeightStep);
            message = "Your camel's strength has improved!";
        } else {
            if (camel->response >= kMaxResponse) throw Refusal("Your camel's rhythm cannot improve any further");
            camel->response = std::min(kMaxResponse, camel->response + kResponseStep);
            message = "Your camel's rhythm has improved!";
        }
        // A camel aged 10 pays ten times the yearly rate in coins, and with skip ten times the
        // yearly gem rate on top. In this handler skip affects only the price, not the gain.
        const std::int64_t coins = camel->age * rules::kTrainingCoinsPerYear;
        const std::int64_t gems = skip ? camel->age * rules::kSkipGemsPerYear : 0;
        // A shortage of coins gets its own message naming the amount; a shortage of gems is left
        // to the Refusal from Spend.
        if (a.coins < coins) throw Refusal("You need " + std::to_string(coins) + " Coins for Training");
        Api::Spend(c, a, coins, gems);
        Api::SaveCamelCondition(c, *camel);
        return Api::Ok(message);
    });
}

}  // namespace gameserver::handlers
