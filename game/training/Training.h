#pragma once
// Training in one include: the training screen and its gates, the training camel, the
// exercises' controls, and the tutorial marker of the menu screens.
//
// Call RegisterTrainingComponents() once at start-up so scene and prefab files can name
// these types.

#include "game/training/CamelTrainingHandler.h"
#include "game/training/TrainingInputManager.h"
#include "game/training/TrainingManager.h"
#include "game/training/TrainingPlayerSpawnPointHandler.h"
#include "game/training/TutorialHandler.h"

void RegisterTrainingComponents();
