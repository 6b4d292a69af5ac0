#pragma once
// AssignEzbaSkins: dresses the 3D farm (walls, wall hangings, pots) from the catalogue ids
// of the decorations in use.
//
//   wall ids 90017-90020     WallsTexturesTxt[id - 90017]; a wall id the catalogue does
//                            not hold (0: none chosen) shows the farm grade's own wall:
//                            "Basic" 4, "Medium" 5, "Large" 6, "VIP" 7, "Unlimited" 8
//   hanging ids 90011-90016  WallsHangingTxt[id - 90011] on every hanging renderer
//   pot ids 90022-90027      PotsTxt[id - 90022] on every pot renderer
//
// A hanging or pot the catalogue holds but that has no look of its own leaves its
// renderers without texture; one the catalogue does not hold shows look 6. When the
// catalogue has no category for a part at all, the part is left as it was. On creation the
// farm shows the decorations of the player's camel preference.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/world/MeshRenderer.h"
#include "game/records/Categories.h"

class AssignEzbaSkins : public Behaviour {
public:
    using Category = AssignEzbaSkinsCategory;

    // Texture tables: resource paths in look order.
    std::vector<std::string> WallsTexturesTxt;  // 9
    std::vector<std::string> WallsHangingTxt;   // 7
    std::vector<std::string> PotsTxt;           // 7
    Ref<MeshRenderer> WallsTexturesObj;
    std::vector<Ref<MeshRenderer>> WallsHangingObj;  // all given the same texture
    std::vector<Ref<MeshRenderer>> PotsObj;

    // Dresses one farm part with item `ID` of category `CG` by the rules above.
    void AssignTextures(Category CG, std::int64_t ID);

    void Awake() override;
    void Start() override;

    static void Reflect(TypeBuilder<AssignEzbaSkins>& t);

private:
    void DressWalls(std::int64_t ID);
    void DressAll(const std::vector<Ref<MeshRenderer>>& renderers, const char* category, std::int64_t ID,
                  std::int64_t firstId, std::int64_t lastId, const std::vector<std::string>& table,
                  const char* tableName);
};
