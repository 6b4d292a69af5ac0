/*
 * Keeps a layout's reading side in step with the language: enabling subscribes to language changes
 * and applies once, and disabling ends the subscription.
 */
#include "game/records/RightToLeftMirror.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Localization.h"
#include "engine/ui/LayoutMirror.h"

void RightToLeftMirror::Reflect(TypeBuilder<RightToLeftMirror>& t) {
    t.Field("mirrored", &RightToLeftMirror::mirrored);
}

void RightToLeftMirror::Register() { ComponentRegistry::Register<RightToLeftMirror, Behaviour>("RightToLeftMirror"); }

void RightToLeftMirror::OnEnable() {
    listener_ = Localization::AddListener([this] { Apply(); });
    Apply();
}

void RightToLeftMirror::OnDisable() {
    Localization::RemoveListener(listener_);
    listener_ = 0;
}

void RightToLeftMirror::Apply() {
    const bool want = Localization::IsRightToLeft();
    // Mirror is given no direction, so the flag alone tells which way the layout stands; a
    // repeated call has to stop here.
    if (want == mirrored) return;
    const GameObject* self = &gameObject();
    LayoutMirror::Mirror(transform(), [self](const GameObject& go) {
        return &go != self && go.GetComponent<RightToLeftMirror>() != nullptr;
    });
    mirrored = want;
}
