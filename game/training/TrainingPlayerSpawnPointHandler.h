#pragma once
// TrainingPlayerSpawnPointHandler: on each training arena, where the training camel stands
// at the start of a run.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class TrainingPlayerSpawnPointHandler : public Behaviour {
public:
    Ref<Transform> PlayerSpawnPoint;
    static void Reflect(TypeBuilder<TrainingPlayerSpawnPointHandler>& t) {
        t.Field("PlayerSpawnPoint", &TrainingPlayerSpawnPointHandler::PlayerSpawnPoint, Required);
    }
};
