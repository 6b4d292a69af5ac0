#pragma once
// A push button: `onClick` is raised by a press and release on it, or Submit while it is
// selected, when it is interactable.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

class Button : public Selectable {
public:
    Event<> onClick;

    // Clicks it as a player would (nothing when not interactable or not active).
    void Press();

    bool HandlesClick() const override { return true; }
    void OnPointerClick(PointerEventData&) override { Press(); }
    void OnSubmit() override { Press(); }
};
