#pragma once
// Base of the widgets a player can point at, press and select: Button, Toggle, InputField,
// Dropdown, Slider. Its visual state is data for the renderer (`currentSelectionState`,
// the transition colours), worked out here.

#include "engine/ui/Graphic.h"
#include "engine/ui/UIBehaviour.h"

class Selectable : public UIBehaviour {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable, and no enclosing CanvasGroup forbids it.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    // The tint for the current state (the renderer multiplies targetGraphic's colour).
    Color currentTint() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    void Select();

    bool HandlesPointerDown() const override { return true; }
    void OnPointerEnter(PointerEventData&) override { pointerInside_ = true; }
    void OnPointerExit(PointerEventData&) override { pointerInside_ = false; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override { pointerDown_ = false; }
    void OnDisable() override;

    static void Reflect(TypeBuilder<Selectable>& t);

private:
    bool pointerInside_ = false;
    bool pointerDown_ = false;
};
