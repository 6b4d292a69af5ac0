// The catalogue and everything bought or sold with it: purchases, camel sales and renames,
// tournament unlocks paid in currency, and rewarded-advert credits.

#include <set>

#include "tools/gameserver/Api.h"

namespace gameserver::handlers {
namespace {

// Categories whose items an account can hold only once: Buy refuses a second purchase as soon as
// the owned quantity is above 0. The consumables below stack instead, one per purchase, until
// rules::kMaxConsumableQty stops them.
const std::set<std::string> kOwnedOnce = {"Jockies", "Saddle", "Reins", "WallHangings", "WallTextures", "Pots"};
const std::set<std::string> kConsumables = {"Foods", "Medicines"};

// The catalogue entry after `current` in its category, or nullptr at the top.
const CatalogueItem* NextGrade(const Catalogue& catalogue, const char* category, std::int64_t current) {
    const auto& list = catalogue.Items(category);
    // An id of 0 means no grade is held yet, so the first entry is the next one. With grades 10,
    // 20, 30 in the list, 0 gives 10, 10 gives 20 and 30 gives nullptr.
    if (current == 0) return list.empty() ? nullptr : list.front();
    // The bound is written as i + 1 < size so that an empty list ends the loop at once; size() - 1
    // would wrap round to a huge unsigned number.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i]->id == current) return list[i + 1];
    }
    // Reached for the top grade and also for an id the category does not list. Buy answers both
    // with a refusal.
    return nullptr;
}

// Takes the caller's connection so that the count is made in the same Write as the purchase or
// sale that depends on it.
std::int64_t CamelCount(Connection& c, std::int64_t accountId) {
    Query q(c, "SELECT COUNT(*) FROM camels WHERE account_id = ?");
    q.Bind(1, accountId);
    return q.Step() ? q.Int(0) : 0;
}

}  // namespace

std::string Store(Api& api, Request&) { return api.catalogue.StoreAnswer(api.baseUrl); }

// Reads the request first, then does every check and change inside one Write callback. Each branch
// finishes its refusals before Api::Spend, so a refused purchase never reaches the step that
// charges the account.
std::string Buy(Api& api, Request& r) {
    const std::string category = r.body.Text("category", 64);
    const std::int64_t itemId = r.body.Int("item_id", 0, INT64_MAX);
    const std::string id = r.body.Text("id");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        const CatalogueItem* item = api.catalogue.Find(category, itemId);
        const bool buyable = category == "Camels" || category == "Ezba" || category == "JockeyUpgrades" ||
                             kOwnedOnce.count(category) || kConsumables.count(category);
        if (!item || !buyable) throw Refusal("This item is not available");

        if (category == "Camels") {
            // The herd limit is the "space" value of the farm grade the account holds. Without a
            // known grade the space is 0, so even the first camel is refused until the account has
            // a farm.
            const CatalogueItem* grade = api.catalogue.Find("Ezba", a.ezbaId);
            const std::int64_t space = grade ? grade->Int("space") : 0;
            if (CamelCount(c, a.id) >= space) throw Refusal("Your farm is full. Upgrade your farm to keep more camels");
            Api::Spend(c, a, item->Coins(), item->Gems());
            api.AddCamel(c, a.id, *item);
            return Api::Ok("Purchased Successfully!");
        }
        if (category == "Ezba") {
            const CatalogueItem* next = NextGrade(api.catalogue, "Ezba", a.ezbaId);
            // Grades cannot be skipped or bought again: with grades 10, 20, 30 and 10 held, only
            // item 20 passes.
            if (!next || next->id != itemId) throw Refusal("Your farm can only move up to its next grade");
            Api::Spend(c, a, item->Coins(), item->Gems());
            Query(c, "UPDATE accounts SET ezba_id = ? WHERE id = ?").Bind(1, itemId).Bind(2, a.id).Run();
            return Api::Ok("Purchased Successfully!");
        }
        if (category == "JockeyUpgrades") {
            const CatalogueItem* next = NextGrade(api.catalogue, "JockeyUpgrades", a.jockeyUpgradeId);
            if (!next || next->id != itemId) throw Refusal("Your jockey can only move up to the next level");
            Api::Spend(c, a, item->Coins(), item->Gems());
            Query(c, "UPDATE accounts SET jockey_upgrade_id = ? WHERE id = ?").Bind(1, itemId).Bind(2, a.id).Run();
            return Api::Ok("Upgraded Successfully!");
        }
        // What is left here is a counted item. The quantity is read before paying, because both
        // refusals below depend on it, and a purchase then adds exactly one.
        const std::int64_t owned = Api::OwnedQty(c, a.id, category, itemId);
        if (kOwnedOnce.count(category) && owned > 0) throw Refusal("You already own this item");
        if (owned >= rules::kMaxConsumableQty) throw Refusal("You cannot keep more of this item");
        Api::Spend(c, a, item->Coins(), item->Gems());
        Api::AddItem(c, a.id, category, itemId, 1);
        return Api::Ok("Purchased Successfully!");
    });
}

// Removes one camel and pays its market value. The camel is loaded and the herd counted before
// anything is deleted, so a refusal leaves the account as it was.
std::string Sell(Api& api, Request& r) {
    const std::string category = r.body.Text("category", 64);
    const std::int64_t itemId = r.body.Int("_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("sub_id", 0, INT64_MAX);
    const std::string id = r.body.Text("id");
    if (category != "CamelsOnSale") throw Refusal("Only camels can be sold");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        auto camel = Api::LoadCamel(c, a.id, itemId, subId);
        if (!camel) throw Refusal("Selling Failed!");
        // The count still includes the camel being sold, so a count of 1 means the sale would
        // leave none.
        if (CamelCount(c, a.id) <= 1) throw Refusal("You cannot sell your last camel");
        const CatalogueItem* item = api.catalogue.Find("Camels", itemId);
        // The price starts from the catalogue's coins and gems and takes the camel's won races
        // into account. A camel no longer in the catalogue is valued from a base of 0 in both
        // currencies.
        const auto value = rules::MarketValue(item ? item->Coins() : 0, item ? item->Gems() : 0, camel->racesWon);
        Query(c, "DELETE FROM camels WHERE sub_id = ?").Bind(1, subId).Run();
        // The camel's open races go with it, so no race entry is left pointing at a camel that no
        // longer exists.
        Query(c, "DELETE FROM open_races WHERE account_id = ? AND camel_sub_id = ?").Bind(1, a.id).Bind(2, subId).Run();
        Api::Earn(c, a, value.coins, value.gems);
        return Api::Ok("Sold Successfully!");
    });
}

std::string RenameCamel(Api& api, Request& r) {
    const std::int64_t itemId = r.body.Int("camel_id", 0, INT64_MAX);
    const std::int64_t subId = r.body.Int("sub_id", 0, INT64_MAX);
    const std::string id = r.body.Text("id");
    const std::string name = CleanName(r.body.Text("name", 256));
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        auto camel = Api::LoadCamel(c, a.id, itemId, subId);
        if (!camel) throw Refusal("Unable To Update Name\nTry Again Later!");
        // Only the name changes; the rest of the loaded record is passed back as it was read,
        // which is why loading and saving share one Write.
        camel->name = name;
        Api::SaveCamelCondition(c, *camel);
        return Api::Ok("Updated Name Successfully!");
    });
}

// Both amounts are read with a lower bound of 0, since spending a negative amount would add
// currency.
std::string DeductCurrency(Api& api, Request& r) {
    const std::int64_t coins = r.body.Int("coins", 0, 1'000'000'000);
    const std::int64_t gems = r.body.Int("gems", 0, 1'000'000'000);
    const std::string id = r.body.Text("id");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        Api::Spend(c, a, coins, gems);
        return Api::Ok("Purchased Successfully!");
    });
}

std::string AddCurrency(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::int64_t coins = r.body.Int("coins", 0, INT64_MAX);
    const std::int64_t gems = r.body.Int("gems", 0, INT64_MAX);
    // The size of one reward is checked against the configuration before the database is touched;
    // the number of rewards per day needs the account and is checked inside the Write.
    if (coins > api.config.advertCoinsPerCredit || gems > api.config.advertGemsPerCredit) {
        return Api::Fail("An advert reward is at most " + std::to_string(api.config.advertCoinsPerCredit) + " coins");
    }
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        const std::int64_t today = rules::DayIndex(api.NowMs());
        // The stored count belongs to the stored day, so on another day it reads as 0 and needs no
        // nightly reset. With day 100 and count 5 stored, a claim on day 101 starts from 0 and
        // stores day 101 with count 1.
        const std::int64_t used = a.advertDay == today ? a.advertCount : 0;
        if (used >= api.config.advertCreditsPerDay) throw Refusal("No more advert rewards today. Come back tomorrow!");
        Api::Earn(c, a, coins, gems);
        Query(c, "UPDATE accounts SET advert_day = ?, advert_count = ? WHERE id = ?")
            .Bind(1, today)
            .Bind(2, used + 1)
            .Bind(3, a.id)
            .Run();
        return Api::Ok("You have successfully Claimed " + std::to_string(coins) + " Coins");
    });
}

}  // namespace gameserver::handlers
