#pragma once
// The shop in one include: the store, the farm's camel market, and the upgrades screen.
//
// Call RegisterShopComponents() once at start-up so scene and prefab files can name these
// types.

#include "game/shop/CamelsOnSale.h"
#include "game/shop/StoreMenu.h"
#include "game/shop/UpgradeScreen.h"

void RegisterShopComponents();
