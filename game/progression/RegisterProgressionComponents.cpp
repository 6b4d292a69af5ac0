#include "game/progression/Progression.h"

#include "engine/core/Reflect.h"

void RegisterProgressionComponents() {
    ComponentRegistry::Register<TiersMenue, Behaviour>("TiersMenue");
    ComponentRegistry::Register<TierUnlockingMech, Behaviour>("TierUnlockingMech");
    ComponentRegistry::Register<TrackSelection, Behaviour>("TrackSelection");
}
