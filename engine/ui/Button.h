#pragma once
// A push button: `onClick` is raised by a press and release on it, or Submit while it is
// selected, when it is interactable.
//
// `accessKeys` are the keys that press it from anywhere (EventSystem::PressAccessKey), by
// the names the input backend gives them: "Return" (the default button of a form or a
// dialog), "Escape" (its cancel or back button), "Space", letters "A" to "Z", digits.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

class Button : public Selectable {
public:
    Event<> onClick;
    std::vector<std::string> accessKeys;

    bool HasAccessKey(std::string_view key) const;

    // Clicks it as a player would (nothing when not interactable or not active).
    void Press();

    bool HandlesClick() const override { return true; }
    void OnPointerClick(PointerEventData&) override { Press(); }
    void OnSubmit() override { Press(); }
    static void Reflect(TypeBuilder<Button>& t);
};
