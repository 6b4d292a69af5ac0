#include "engine/world/World.h"
#include "game/farm/Farm.h"

void RegisterFarmComponents() {
    RegisterWorldComponents();
    ComponentRegistry::Register<AssignUserCamelSkins, Behaviour>("AssignUserCamelSkins");
    ComponentRegistry::Register<AssignEzbaSkins, Behaviour>("AssignEzbaSkins");
}
