/*
 * Carries item data from a versioned JSON file through the database into memory, and answers item
 * lookups and the store listing from there. The constructor runs Seed and then Load; the lookups
 * afterwards use only the loaded items and do not go back to the database. Items are owned by one
 * list, while two maps point into it, one by category in display order and one by category and id.
 * The store listing is built on first use and kept as text, together with the base address its
 * picture links were made for.
 */
#include "tools/gameserver/Catalogue.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <mutex>
#include <stdexcept>

#include "tools/gameserver/Database.h"

namespace gameserver {
namespace {

// Seeded beside the store categories; "Billboards" and "Achievements" ride along in the
// "/store" answer.
const std::vector<std::string> kSeededCategories = {
    "Foods",          "Medicines",    "Camels",       "Ezba", "Jockies",    "Saddle",      "Reins",
    "JockeyUpgrades", "WallHangings", "WallTextures", "Pots", "Billboards", "Achievements"};

// Guards the cached store answer and its base address, which StoreAnswer changes although it is
// const. Being at file level, it is shared by all Catalogue objects.
std::mutex gStoreAnswerMutex;

// A missing key and a value that is not a number both give the fallback. A fractional number is
// cut towards zero, so 2.9 reads as 2.
std::int64_t JsonInt(const nlohmann::ordered_json& j, const char* key, std::int64_t fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<std::int64_t>() : fallback;
}

}  // namespace

// An item without a "price" object, or without "coins" in it, reads as costing 0 coins; Gems works
// the same way.
std::int64_t CatalogueItem::Coins() const {
    auto it = data.find("price");
    return it != data.end() && it->is_object() ? JsonInt(*it, "coins", 0) : 0;
}
std::int64_t CatalogueItem::Gems() const {
    auto it = data.find("price");
    return it != data.end() && it->is_object() ? JsonInt(*it, "gems", 0) : 0;
}
std::int64_t CatalogueItem::Int(const char* key, std::int64_t fallback) const { return JsonInt(data, key, fallback); }
double CatalogueItem::Real(const char* key, double fallback) const {
    auto it = data.find(key);
    return it != data.end() && it->is_number() ? it->get<double>() : fallback;
}
// An empty result can mean a missing key, a value that is not text, or text that is empty.
std::string CatalogueItem::Text(const char* key) const {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Billboards and Achievements are left out because StoreAnswer adds them after these, each in its
// own way.
const std::vector<std::string>& Catalogue::StoreCategories() {
    static const std::vector<std::string> names = {"Foods",        "Medicines",    "Camels", "Ezba",
                                                   "Jockies",      "Saddle",       "Reins",  "JockeyUpgrades",
                                                   "WallHangings", "WallTextures", "Pots"};
    return names;
}

// The order matters: Load reads the rows that Seed may just have replaced.
Catalogue::Catalogue(Database& db, const std::filesystem::path& seedFile) {
    Seed(db, seedFile);
    Load(db);
}

// Compares the file's version with the stored one and, if the file is newer, replaces all
// catalogue rows and records the new version within one Write call.
void Catalogue::Seed(Database& db, const std::filesystem::path& seedFile) {
    nlohmann::ordered_json seed;
    std::ifstream in(seedFile);
    // A file that cannot be opened leaves seed null, which may be acceptable below. A file that
    // opens but does not parse stops the start even when a catalogue is already stored.
    if (in) {
        try {
            seed = nlohmann::ordered_json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error("catalogue " + seedFile.string() + " is not valid JSON: " + e.what());
        }
    }
    // The version must be a JSON integer; "3" as text or 3.0 does not count.
    const bool haveSeed = seed.is_object() && seed.contains("version") && seed["version"].is_number_integer();
    db.Write([&](Connection& c) {
        // 0 stands for no catalogue stored yet.
        std::int64_t stored = 0;
        {
            Query q(c, "SELECT value FROM meta WHERE key = 'catalogue_version'");
            if (q.Step()) stored = std::stoll(q.Text(0));
        }
        if (!haveSeed) {
            if (stored == 0) {
                throw std::runtime_error("catalogue seed " + seedFile.string() +
                                         " is missing or has no \"version\": pass --catalogue FILE");
            }
            spdlog::warn("catalogue seed {} not readable; serving the stored catalogue", seedFile.string());
            return;
        }
        const std::int64_t version = seed["version"].get<std::int64_t>();
        // With 4 stored, a file of version 4 changes nothing and one of version 5 replaces
        // everything. Edits to the file therefore need a higher version to take effect, and a
        // first seed needs at least 1.
        if (version <= stored) return;
        // Rows are cleared rather than merged, so items dropped from the file disappear from the
        // catalogue too.
        Query(c, "DELETE FROM catalogue").Run();
        for (const auto& category : kSeededCategories) {
            auto it = seed.find(category);
            // A listed category that the file lacks ends up empty. The reverse also holds: a
            // category in the file that is not in kSeededCategories is never stored.
            if (it == seed.end()) continue;
            if (!it->is_array()) throw std::runtime_error("catalogue category " + category + " is not a list");
            // Numbers the items in file order, which Load sorts by to bring that order back.
            std::int64_t position = 0;
            for (const auto& item : *it) {
                if (!item.is_object() || !item.contains("_id") || !item["_id"].is_number_integer()) {
                    throw std::runtime_error("catalogue category " + category + " has an entry without \"_id\"");
                }
                Query(c, "INSERT INTO catalogue (category, item_id, position, data) VALUES (?, ?, ?, ?)")
                    .Bind(1, category)
                    .Bind(2, item["_id"].get<std::int64_t>())
                    .Bind(3, position++)
                    .Bind(4, item.dump())
                    .Run();
            }
        }
        // Inserts the version the first time and overwrites it on later seeds.
        Query(c,
              "INSERT INTO meta (key, value) VALUES ('catalogue_version', ?) "
              "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .Bind(1, std::to_string(version))
            .Run();
        spdlog::info("catalogue seeded from {} (version {})", seedFile.string(), version);
    });
}

void Catalogue::Load(Database& db) {
    db.Read([&](Connection& c) {
        Query q(c, "SELECT category, item_id, data FROM catalogue ORDER BY category, position");
        while (q.Step()) {
            // Each item is allocated separately, so the raw pointers kept in the two maps stay
            // valid while items_ grows.
            auto item = std::make_unique<CatalogueItem>();
            item->category = q.Text(0);
            item->id = q.Int(1);
            item->data = nlohmann::ordered_json::parse(q.Text(2));
            byCategory_[item->category].push_back(item.get());
            byKey_[{item->category, item->id}] = item.get();
            // Must come last, since the move leaves item empty and the maps take their pointers
            // from it.
            items_.push_back(std::move(item));
        }
    });
}

// Returns null for an unknown pair, which callers must check. The pointer belongs to the catalogue
// and must not outlive it.
const CatalogueItem* Catalogue::Find(const std::string& category, std::int64_t id) const {
    auto it = byKey_.find({category, id});
    return it == byKey_.end() ? nullptr : it->second;
}

const std::vector<const CatalogueItem*>& Catalogue::Items(const std::string& category) const {
    // One shared empty list, so that an unknown category can also be answered by reference.
    static const std::vector<const CatalogueItem*> none;
    auto it = byCategory_.find(category);
    return it == byCategory_.end() ? none : it->second;
}

// Joins the parts as they are: "Foods" and 3 give baseUrl followed by
// "/pictures/catalogue/Foods/3.png", so baseUrl should not end in a slash.
std::string Catalogue::PictureLink(const std::string& baseUrl, const std::string& category, std::int64_t id) {
    return baseUrl + "/pictures/catalogue/" + category + "/" + std::to_string(id) + ".png";
}

nlohmann::ordered_json Catalogue::ItemJson(const CatalogueItem& item, const std::string& baseUrl) const {
    // Works on a copy, so the stored item keeps its seeded fields; an "image" from the seed is
    // replaced in the copy.
    nlohmann::ordered_json j = item.data;
    j["image"] = PictureLink(baseUrl, item.category, item.id);
    return j;
}

const std::string& Catalogue::StoreAnswer(const std::string& baseUrl) const {
    std::lock_guard lock(gStoreAnswerMutex);
    // Built on the first call and again only when the base address differs, because the picture
    // links contain it.
    if (storeAnswer_.empty() || storeAnswerBase_ != baseUrl) {
        nlohmann::ordered_json result = nlohmann::ordered_json::object();
        for (const auto& category : StoreCategories()) {
            // An empty category still appears, as an empty list. ordered_json keeps its members in
            // a vector, so adding a key can invalidate this reference; each list is filled before
            // the next key is added.
            auto& list = result[category] = nlohmann::ordered_json::array();
            for (const auto* item : Items(category)) list.push_back(ItemJson(*item, baseUrl));
        }
        auto& boards = result["Billboards"] = nlohmann::ordered_json::array();
        for (const auto* set : Items("Billboards")) {
            nlohmann::ordered_json b;
            b["type"] = set->Text("type");
            b["name"] = set->Text("name");
            b["images"] = nlohmann::ordered_json::array();
            // "images" is a count here: 3 gives links ending in 0.png, 1.png and 2.png, and a
            // missing count gives no links.
            for (std::int64_t i = 0; i < set->Int("images"); ++i) {
                b["images"].push_back(baseUrl + "/pictures/billboards/" + std::to_string(set->id) + "/" +
                                      std::to_string(i) + ".png");
            }
            boards.push_back(std::move(b));
        }
        auto& achievements = result["Achievements"] = nlohmann::ordered_json::array();
        for (const auto* a : Items("Achievements")) achievements.push_back(ItemJson(*a, baseUrl));
        nlohmann::ordered_json answer;
        answer["status"] = true;
        answer["result"] = std::move(result);
        storeAnswer_ = answer.dump();
        storeAnswerBase_ = baseUrl;
    }
    return storeAnswer_;
}

}  // namespace gameserver
