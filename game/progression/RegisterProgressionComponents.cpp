/*
 * Registers seven progression components under their class names as text. The scene loader knows
 * them by that text, so renaming a class must not silently change its string.
 */
#include "game/progression/Progression.h"

#include "engine/core/Reflect.h"

void RegisterProgressionComponents() {
    ComponentRegistry::Register<AchievementsMenu, Behaviour>("AchievementsMenu");
    ComponentRegistry::Register<DailyRewardMenu, Behaviour>("DailyRewardMenu");
    ComponentRegistry::Register<EventsMenu, Behaviour>("EventsMenu");
    ComponentRegistry::Register<LeaderBoardMenu, Behaviour>("LeaderBoardMenu");
    ComponentRegistry::Register<TiersMenue, Behaviour>("TiersMenue");
    ComponentRegistry::Register<TierUnlockingMech, Behaviour>("TierUnlockingMech");
    ComponentRegistry::Register<TrackSelection, Behaviour>("TrackSelection");
}
