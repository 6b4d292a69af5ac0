#pragma once
// The category enumerations shared by the store, upgrade, farm and skin screens. Each
// screen class nests its own under the name Category (`using Category = StoreMenuCategory;`
// inside StoreMenu); they live here because records, parsers and several screens all need
// them. Where a request carries a "category", the value's name is sent as text.

#include <cstdint>
#include <string_view>

enum class StoreMenuCategory : std::int32_t {
    None = 0,
    Camels = 1,
    Foods = 2,
    Medicines = 3,
    // 4 is not used
    CamelsOnSale = 5,
};

enum class UpgradeScreenCategory : std::int32_t { None, Reins, Jockies, Saddle, Camel, JockeyUpgrades };

enum class MyFarmMenuCategory : std::int32_t { None, Ezba, WallTextures, WallHangings, Pots };

enum class AssignUserCamelSkinsCategory : std::int32_t { None, Camel, Reins, Jockies, Saddle };

enum class AssignEzbaSkinsCategory : std::int32_t { None, Walls, Pots, Hangings };

std::string_view ToString(StoreMenuCategory c);
std::string_view ToString(UpgradeScreenCategory c);
std::string_view ToString(MyFarmMenuCategory c);
std::string_view ToString(AssignUserCamelSkinsCategory c);
std::string_view ToString(AssignEzbaSkinsCategory c);
