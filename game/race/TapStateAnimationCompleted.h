#pragma once
// TapStateAnimationCompleted: sits on each start-tap dial. When the dial's needle swings to
// the end of its clip before the player taps, the clip's end event lands here and takes
// the tap with the needle where it stopped.

#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/world/Animation.h"

class TapStateAnimationCompleted : public Behaviour, public AnimationEventReceiver {
public:
    // Calls TurnNextTapOn on the GameplayScript of the scene's root object.
    void IsAnimationCompleted();
    void OnAnimationEvent(std::string_view eventName) override;
};
