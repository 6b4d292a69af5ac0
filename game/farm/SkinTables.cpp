/*
 * Reads lists of texture paths from a JSON manifest and sets renderers' materials from them.
 * FillIfEmpty copies a list out of FromManifest, which parses the file on first need and keeps the
 * outcome, good or bad, for the life of the process. An index from RandomIndex or IndexInRange can
 * then go to Dress, which checks it against the table's real length.
 */
#include "game/farm/SkinTables.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/core/AssetLoader.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/world/MeshRenderer.h"

namespace SkinTables {
namespace {

struct CachedManifest {
    Manifest manifest;
    std::set<std::string, std::less<>> reportedMissing;  // dropped tables start here: logged already
};

CachedManifest ReadManifest(const std::filesystem::path& file) {
    CachedManifest out;
    std::string text, error;
    if (!AssetLoader::ReadTextFile(file, text, error)) {
        spdlog::error("Skin tables: cannot read '{}' ({}); models without their own tables keep their look",
                      file.string(), error);
        return out;
    }
    out.manifest = ParseManifest(text, file.string());
    out.reportedMissing = out.manifest.dropped;
    return out;
}

}  // namespace

Manifest ParseManifest(std::string_view text, std::string_view source) {
    Manifest out;
    // With exceptions off, malformed text yields a discarded value, which is not an object, so
    // broken JSON and a wrong top-level type take the same branch.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        spdlog::error(
            "Skin tables: '{}' is not a JSON object of tables; models without their own tables keep "
            "their look",
            source);
        return out;
    }
    out.readable = true;
    for (const auto& [name, value] : doc.items()) {
        // The whole list is checked before anything is copied, so a table is kept entire or not at
        // all. An empty list passes and is stored as an empty table.
        bool ok = value.is_array();
        if (ok)
            for (const auto& entry : value) ok = ok && entry.is_string();
        if (!ok) {
            spdlog::error("Skin tables: '{}' in '{}' is not a list of texture paths; it is left empty", name, source);
            out.dropped.emplace(name);
            continue;
        }
        Table& table = out.tables[name];
        for (const auto& entry : value) table.push_back(entry.get<std::string>());
    }
    return out;
}

const Table& FromManifest(std::string_view field) {
    // Read once per assets root: every camel of a race wakes with empty tables, and tests
    // run engines over different roots in one process.
    static std::map<std::string, CachedManifest> cache;
    const std::filesystem::path file = Resources::assetsRoot() / "textures" / "Skins" / "tables.json";
    auto it = cache.find(file.string());
    // A failed read is cached too, so a file that appears later under the same path is not picked
    // up. References handed out stay valid, because a std::map does not move its entries when
    // others are added.
    if (it == cache.end()) it = cache.emplace(file.string(), ReadManifest(file)).first;
    CachedManifest& cached = it->second;
    static const Table none;
    const auto table = cached.manifest.tables.find(field);
    if (table != cached.manifest.tables.end()) return table->second;
    // The set's emplace succeeds only for a name not yet in it, which gives one log line per
    // table. An unreadable manifest was already logged as a whole, so its tables are not reported
    // singly.
    if (cached.manifest.readable && cached.reportedMissing.emplace(field).second)
        spdlog::error("Skin tables: '{}' has no table '{}'; models without their own keep that part's look",
                      file.string(), field);
    return none;
}

void FillIfEmpty(Table& table, std::string_view field) {
    if (table.empty()) table = FromManifest(field);
}

std::optional<std::size_t> RandomIndex(std::size_t size) {
    if (size == 0) return std::nullopt;
    // Without this case the range below would run from 0 to -1. With two entries it is 0 to 0, so
    // the first is always drawn; with five it is 0 to 3.
    if (size == 1) return 0;
    return static_cast<std::size_t>(
        Random::Shared().RangeInclusive(std::int64_t{0}, static_cast<std::int64_t>(size) - 2));
}

bool Dress(MeshRenderer* renderer, const Table& table, std::size_t index, std::string_view tableName) {
    if (!renderer) return false;
    if (index >= table.size()) {
        // An empty table was reported once when it was taken from the manifest; a warning
        // for every camel of every race would only bury that.
        if (!table.empty())
            spdlog::warn("Skin tables: {} has {} textures, so look {} cannot be shown; the part keeps its look",
                         tableName, table.size(), index);
        return false;
    }
    renderer->material = table[index];
    return true;
}

std::optional<std::size_t> IndexInRange(std::int64_t id, std::int64_t first, std::int64_t last) {
    // Both ends count as inside. For first 100 and last 149, id 103 gives 3 and id 150 gives
    // nothing. Testing first also keeps the difference from going negative before the unsigned
    // cast.
    if (id < first || id > last) return std::nullopt;
    return static_cast<std::size_t>(id - first);
}

}  // namespace SkinTables
