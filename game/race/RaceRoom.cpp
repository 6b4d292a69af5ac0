/*
 * Picks the race's own calls out of the room client's traffic, keeps up to 256 per room and passes
 * each one on through an event. Install connects it to the client, and nothing is kept before
 * that. The list and the event are function-local statics, created on first use.
 */
#include "game/race/RaceRoom.h"

#include <spdlog/spdlog.h>

namespace RaceRoom {

namespace {
std::vector<realtime::CallInfo>& Calls() {
    static std::vector<realtime::CallInfo> calls;
    return calls;
}
// A room's race sends a few dozen calls; a client that floods is not kept for.
constexpr std::size_t kMaxKept = 256;
}  // namespace

bool IsRaceCall(std::string_view name) {
    return name == "SpawnBotsRPC" || name == "isReadyPlayer" || name == "CountDown" || name == "StartRace" ||
           name == "UpdateRaceEnd" || name == "AssignTexturesViaNetwork";
}

Event<const realtime::CallInfo&>& OnRaceCall() {
    static Event<const realtime::CallInfo&> event;
    return event;
}

const std::vector<realtime::CallInfo>& Backlog() { return Calls(); }

void Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    realtime::RoomClient& net = realtime::Network();
    static Subscription calls = net.OnCall.Subscribe([](const realtime::CallInfo& call) {
        if (!IsRaceCall(call.name)) return;
        if (Calls().size() < kMaxKept)
            Calls().push_back(call);
        else
            spdlog::warn("RaceRoom: too many race calls in this room; '{}' from actor {} is not kept", call.name,
                         call.sender);
        // Runs after the call is stored, so a listener that reads Backlog finds it there already.
        // Calls over the limit are still delivered here, only not kept.
        OnRaceCall().Invoke(call);
    });
    static Subscription joined = net.OnJoinedRoom.Subscribe([] { Calls().clear(); });
    static Subscription left = net.OnLeftRoom.Subscribe([] { Calls().clear(); });
}

}  // namespace RaceRoom
