/*
 * Picks a texture index for walls, hangings and pots from a catalogue id, then has SkinTables put
 * that entry of a path table on the renderers. Awake fills the tables before Start reads the
 * profile and passes its three decoration ids to AssignTextures, which leads to DressWalls or
 * DressAll. Both ask Find first, because an absent category, an item not held and a held item have
 * different outcomes.
 */
#include "game/farm/AssignEzbaSkins.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "game/farm/SkinTables.h"
#include "game/records/UserPrefs.h"

namespace {

// An id's place in its range is its table index: wall 90019 gives 90019 - 90017 = 2, so table
// order must follow the ids.
constexpr std::int64_t kFirstWallId = 90017, kLastWallId = 90020;
constexpr std::int64_t kFirstHangingId = 90011, kLastHangingId = 90016;
constexpr std::int64_t kFirstPotId = 90022, kLastPotId = 90027;
// The look of a hanging or pot the catalogue does not hold.
constexpr std::size_t kDefaultDecorationIndex = 6;

// Catalogue walls 90017 to 90020 take indices 0 to 3 of the same table, so the grade walls start
// at 4.
constexpr std::array<std::pair<std::string_view, std::size_t>, 5> kGradeWalls = {
    {{"Basic", 4}, {"Medium", 5}, {"Large", 6}, {"VIP", 7}, {"Unlimited", 8}}};

std::optional<std::size_t> GradeWallIndex(std::string_view grade) {
    for (const auto& [name, index] : kGradeWalls)
        if (name == grade) return index;
    return std::nullopt;
}

// Whether the catalogue category exists (`categoryPresent`), and whether it holds item `id`.
struct Lookup {
    bool categoryPresent = false;
    bool holdsItem = false;
};
Lookup Find(std::string_view category, std::int64_t id) {
    const StoreBO* store = UserPrefs::FindStore(category);
    // An absent category leaves both flags false, so holdsItem is never true without
    // categoryPresent.
    if (!store) return {};
    for (const AttributesBO& item : store->Attributes)
        if (item.Id == id) return {true, true};
    return {true, false};
}

}  // namespace

void AssignEzbaSkins::AssignTextures(Category CG, std::int64_t ID) {
    switch (CG) {
        case Category::Walls:
            DressWalls(ID);
            break;
        case Category::Hangings:
            DressAll(WallsHangingObj, "WallHangings", ID, kFirstHangingId, kLastHangingId, WallsHangingTxt,
                     "WallsHangingTxt");
            break;
        case Category::Pots:
            DressAll(PotsObj, "Pots", ID, kFirstPotId, kLastPotId, PotsTxt, "PotsTxt");
            break;
        case Category::None:
            break;
    }
}

void AssignEzbaSkins::DressWalls(std::int64_t ID) {
    const Lookup found = Find("WallTextures", ID);
    if (!found.categoryPresent) return;
    if (found.holdsItem) {
        // A held wall outside the range gives no index and the wall keeps its texture; the grade's
        // wall is not a fallback here.
        if (const auto index = SkinTables::IndexInRange(ID, kFirstWallId, kLastWallId))
            SkinTables::Dress(WallsTexturesObj.Get(), WallsTexturesTxt, *index, "WallsTexturesTxt");
        return;
    }
    if (!UserPrefs::PlayerProfile) return;
    // Grade names must match exactly, case included; an unknown grade leaves the wall alone.
    if (const auto index = GradeWallIndex(UserPrefs::PlayerProfile->CurrentEzbaType))
        SkinTables::Dress(WallsTexturesObj.Get(), WallsTexturesTxt, *index, "WallsTexturesTxt");
}

void AssignEzbaSkins::DressAll(const std::vector<Ref<MeshRenderer>>& renderers, const char* category, std::int64_t ID,
                               std::int64_t firstId, std::int64_t lastId, const std::vector<std::string>& table,
                               const char* tableName) {
    const Lookup found = Find(category, ID);
    if (!found.categoryPresent) return;
    // Three outcomes: held hanging 90013 gives index 2, a held item outside the range gives no
    // index and clears the material below, and an item not held gives 6.
    const std::optional<std::size_t> index =
        found.holdsItem ? SkinTables::IndexInRange(ID, firstId, lastId) : kDefaultDecorationIndex;
    for (const Ref<MeshRenderer>& ref : renderers) {
        MeshRenderer* renderer = ref.Get();
        if (!renderer) continue;
        if (index)
            SkinTables::Dress(renderer, table, *index, tableName);
        else
            renderer->material.clear();  // an item with no look of its own: no texture
    }
}

void AssignEzbaSkins::Awake() {
    SkinTables::FillIfEmpty(WallsTexturesTxt, "WallsTexturesTxt");
    SkinTables::FillIfEmpty(WallsHangingTxt, "WallsHangingTxt");
    SkinTables::FillIfEmpty(PotsTxt, "PotsTxt");
}

void AssignEzbaSkins::Start() {
    // Without a profile the farm keeps the looks it already has.
    if (!UserPrefs::PlayerProfile) return;
    const CurrentHiredCamelBO& prefs = UserPrefs::PlayerProfile->currentHiredCamel;
    AssignTextures(Category::Walls, prefs.WallTexturesId);
    AssignTextures(Category::Hangings, prefs.WallHangingsId);
    AssignTextures(Category::Pots, prefs.PotsId);
}

void AssignEzbaSkins::Reflect(TypeBuilder<AssignEzbaSkins>& t) {
    t.Field("WallsTexturesTxt", &AssignEzbaSkins::WallsTexturesTxt)
        .Field("WallsHangingTxt", &AssignEzbaSkins::WallsHangingTxt)
        .Field("PotsTxt", &AssignEzbaSkins::PotsTxt)
        .Field("WallsTexturesObj", &AssignEzbaSkins::WallsTexturesObj)
        .Field("WallsHangingObj", &AssignEzbaSkins::WallsHangingObj)
        .Field("PotsObj", &AssignEzbaSkins::PotsObj);
}
