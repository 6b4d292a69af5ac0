#pragma once
// The catalogue: everything that can be bought, by category, seeded into the database from
// the data file under assets/ and held in memory for lookups. The database copy is the
// one served; a seed file with a higher "version" replaces it at the next start.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gameserver {

class Database;

struct CatalogueItem {
    std::string category;
    std::int64_t id = 0;
    nlohmann::ordered_json data;  // as seeded; "image" is added when answered

    std::int64_t Coins() const;
    std::int64_t Gems() const;
    std::int64_t Int(const char* key, std::int64_t fallback = 0) const;
    double Real(const char* key, double fallback = 0) const;
    std::string Text(const char* key) const;
};

class Catalogue {
public:
    // The categories answered by "/store", in the order clients read them.
    static const std::vector<std::string>& StoreCategories();

    // Seeds the database from the file when needed, then loads the database copy.
    // Throws std::runtime_error when the file is missing or malformed and nothing is seeded.
    Catalogue(Database& db, const std::filesystem::path& seedFile);

    const CatalogueItem* Find(const std::string& category, std::int64_t id) const;
    const std::vector<const CatalogueItem*>& Items(const std::string& category) const;

    // The item's picture link under baseUrl.
    static std::string PictureLink(const std::string& baseUrl, const std::string& category, std::int64_t id);
    // The item as clients see it: the seed fields plus "image".
    nlohmann::ordered_json ItemJson(const CatalogueItem& item, const std::string& baseUrl) const;
    // The whole "/store" answer, serialised once (it only changes with a new seed).
    const std::string& StoreAnswer(const std::string& baseUrl) const;

private:
    void Seed(Database& db, const std::filesystem::path& seedFile);
    void Load(Database& db);

    std::vector<std::unique_ptr<CatalogueItem>> items_;
    std::map<std::string, std::vector<const CatalogueItem*>> byCategory_;
    std::map<std::pair<std::string, std::int64_t>, const CatalogueItem*> byKey_;
    mutable std::string storeAnswer_;
    mutable std::string storeAnswerBase_;
};

}  // namespace gameserver
