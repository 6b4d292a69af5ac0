#pragma once
// VoiceIntegration: points the voice connection at the voice room named after the current
// game room, so the players of a race hear each other (on the desktop: hold V to talk).
// Made by the online race scene; leaving the scene leaves the voice room.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class VoiceIntegration : public Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<VoiceIntegration>&) {}
};
