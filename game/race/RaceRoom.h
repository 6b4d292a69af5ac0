#pragma once
// The race's side of the room service: the calls of an online race are kept from the
// moment they arrive, so that a client whose race scene is still loading when a faster one
// reports ready (or the master spawns its bots) still hears of it. A race controller reads
// what came before it (Backlog) and listens for the rest (OnRaceCall). The list starts
// afresh with each room joined or left.

#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/realtime/RoomClient.h"

namespace RaceRoom {

// Starts keeping the race calls (once; later calls do nothing).
void Install();
bool IsRaceCall(std::string_view name);
const std::vector<realtime::CallInfo>& Backlog();
Event<const realtime::CallInfo&>& OnRaceCall();

}  // namespace RaceRoom
