#pragma once
// What the player owns, one InventoryBO per category ("Foods", "Drinks", "Medicines",
// "Pots", "WallHangings", "WallTextures", "Saddle", "Jockies", "Reins").

#include <cstdint>
#include <string>
#include <vector>

// One owned unit: the list holds an entry per unit, so the count of an Id is the quantity.
struct InventoryAttributesBO {
    std::int64_t Id = 0;
};

struct InventoryBO {
    std::string ItemName;
    std::vector<InventoryAttributesBO> InventoryAttributes;  // sorted by Id ascending
};
