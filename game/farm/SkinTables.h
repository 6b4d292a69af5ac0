#pragma once
// What the two skin appliers share: the texture tables of the manifest, the random pick,
// and dressing one renderer with one entry of a table. Internal to game/farm.
//
// A texture table is an ordered list of resource paths; dressing a renderer with entry k
// sets its material to that path. The manifest `<assets>/textures/Skins/tables.json` maps
// each table field name ("CamelsTxt", "PotsTxt", ...) to its list, so models need not
// repeat a hundred paths each: a table a model leaves empty is filled from it on wake.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MeshRenderer;

namespace SkinTables {

using Table = std::vector<std::string>;

// The tables of manifest text. The manifest is an asset file: anything in it may be wrong.
// Text that is not a JSON object gives no tables at all (`readable` false); a table that is
// not a list of texts is left out alone and named in `dropped`, so one bad entry cannot
// shift the indices of the others. Problems are logged naming `source`.
struct Manifest {
    bool readable = false;
    std::map<std::string, Table, std::less<>> tables;
    std::set<std::string, std::less<>> dropped;
};
Manifest ParseManifest(std::string_view text, std::string_view source);

// The manifest's table named `field` under the current assets root; empty when the
// manifest or the table is missing or malformed (logged once per assets root).
const Table& FromManifest(std::string_view field);

// Fills `table` from the manifest when it is empty; a table set on the model wins.
void FillIfEmpty(Table& table, std::string_view field);

// A random index for a look drawn at random: 0 up to size - 2, so the table's last entry
// is never drawn; a table of one gives its only entry. Nothing for an empty table.
std::optional<std::size_t> RandomIndex(std::size_t size);

// Sets `renderer`'s material to table[index]. A missing renderer or an index past the end
// of the table (a model set up with a short table) leaves it as it was; the latter is
// logged with `tableName`. True when the material was set.
bool Dress(MeshRenderer* renderer, const Table& table, std::size_t index, std::string_view tableName);

// Index `id - first` when `id` lies in [first, last], otherwise nothing.
std::optional<std::size_t> IndexInRange(std::int64_t id, std::int64_t first, std::int64_t last);

}  // namespace SkinTables
