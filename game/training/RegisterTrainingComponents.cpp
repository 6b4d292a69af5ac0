/*
 * Registers the five training components as Behaviours under their class names; a scene or prefab
 * loaded before this call could not resolve those names.
 */
#include "game/training/Training.h"

void RegisterTrainingComponents() {
    ComponentRegistry::Register<TrainingManager, Behaviour>("TrainingManager");
    ComponentRegistry::Register<CamelTrainingHandler, Behaviour>("CamelTrainingHandler");
    ComponentRegistry::Register<TrainingInputManager, Behaviour>("TrainingInputManager");
    ComponentRegistry::Register<TrainingPlayerSpawnPointHandler, Behaviour>("TrainingPlayerSpawnPointHandler");
    ComponentRegistry::Register<TutorialHandler, Behaviour>("TutorialHandler");
}
