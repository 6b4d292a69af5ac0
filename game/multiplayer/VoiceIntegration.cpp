/*
 * Awake passes the room's name to JoinVoice unless offline or outside a room; OnDestroy passes an
 * empty name unconditionally.
 */
#include "game/multiplayer/VoiceIntegration.h"

#include "engine/realtime/RoomClient.h"

void VoiceIntegration::Awake() {
    realtime::RoomClient& net = realtime::Network();
    if (const realtime::RoomInfo* room = net.CurrentRoom(); room && !net.OfflineMode()) net.JoinVoice(room->name);
}

void VoiceIntegration::OnDestroy() { realtime::Network().JoinVoice(""); }
