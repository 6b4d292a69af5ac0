/*
 * Passes a clip's end event to the GameplayScript on the root of this object's hierarchy, and logs
 * an error when the root has none.
 */
#include "game/race/TapStateAnimationCompleted.h"

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "game/race/GameplayScript.h"

void TapStateAnimationCompleted::IsAnimationCompleted() {
    if (auto* gps = transform().root().gameObject().GetComponent<GameplayScript>()) {
        gps->TurnNextTapOn();
    } else {
        spdlog::error("TapStateAnimationCompleted on '{}': the root object has no GameplayScript", gameObject().name);
    }
}

void TapStateAnimationCompleted::OnAnimationEvent(std::string_view eventName) {
    // The name must match exactly; other events are ignored.
    if (eventName == "IsAnimationCompleted") IsAnimationCompleted();
}
