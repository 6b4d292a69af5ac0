#pragma once
// One category of the catalogue ("Foods", "Camels", "Ezba", ...; "CamelsOnSale" holds the
// player's own camels). UserPrefs::Store keeps at most one per name.

#include <string>
#include <vector>

#include "game/records/AttributesBO.h"

struct StoreBO {
    std::string ItemName;
    std::vector<AttributesBO> Attributes;  // in the order the server sent them
};
