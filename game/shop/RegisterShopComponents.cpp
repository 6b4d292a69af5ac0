/*
 * Registers the shop's three screen components under the names scene files use.
 */
#include "game/shop/Shop.h"

void RegisterShopComponents() {
    ComponentRegistry::Register<CamelsOnSale, Behaviour>("CamelsOnSale");
    ComponentRegistry::Register<StoreMenu, Behaviour>("StoreMenu");
    ComponentRegistry::Register<UpgradeScreen, Behaviour>("UpgradeScreen");
}
