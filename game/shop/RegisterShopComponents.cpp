#include "game/shop/Shop.h"

void RegisterShopComponents() {
    ComponentRegistry::Register<StoreMenu, Behaviour>("StoreMenu");
    ComponentRegistry::Register<UpgradeScreen, Behaviour>("UpgradeScreen");
}
