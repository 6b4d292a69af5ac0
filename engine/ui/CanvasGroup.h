#pragma once

#include "engine/core/Behaviour.h"

class GameObject;

// Fades and gates a subtree: `alpha` multiplies its graphics, `interactable` and
// `blocksRaycasts` switch its widgets' input off.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Combined effect of the groups on `go` and its ancestors.
    static float EffectiveAlpha(const GameObject& go);
    static bool AllowsInteraction(const GameObject& go);
    static bool AllowsRaycasts(const GameObject& go);
    static void Reflect(TypeBuilder<CanvasGroup>& t);
};
