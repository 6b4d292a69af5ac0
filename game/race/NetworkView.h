#pragma once
// NetworkView: ties a race object to its network-instantiated twin on the room service.
// The owner's copy offers its pose each frame (the service sends it at its sync rate);
// every other copy follows the poses received, interpolated, and is never simulated here:
// its navigation agent stays off and its run animation follows how fast it moves.

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class NetworkView : public Behaviour {
public:
    std::uint32_t viewID = 0;
    int ownerActorNr = 0;
    bool isMine = true;

    // The view of that id in the loaded scenes; null when there is none.
    static NetworkView* Find(std::uint32_t viewId);

    void Start() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<NetworkView>& t);

private:
    Vector3 last_{};
    bool hasLast_ = false;
};
