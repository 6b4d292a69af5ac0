/*
 * Holds the shared widget state and the behaviour of Button and Toggle. Pointer events set two
 * flags, and the visual state is derived from them, the event system's selection and the enclosing
 * groups whenever it is asked for, so there is no stored state to keep in step. Button and Toggle
 * check that they are active and interactable before acting on input, while Toggle's setters work
 * regardless.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::AllowsInteraction(gameObject()); }

// The order of the tests is the precedence. A pressed widget is normally selected too, since
// OnPointerDown() selects it, so Pressed has to be tested before Selected or it would not show.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == &gameObject()) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    switch (currentSelectionState()) {
        case SelectionState::Normal:
            return normalColor;
        case SelectionState::Highlighted:
            return highlightedColor;
        case SelectionState::Pressed:
            return pressedColor;
        case SelectionState::Selected:
            return selectedColor;
        case SelectionState::Disabled:
            return disabledColor;
    }
    return normalColor;
}

void Selectable::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    // The pressed widget becomes the selected object, so click handlers can ask the event
    // system which widget was pressed.
    Select();
}

// Without the reset, a widget disabled while held would come back looking pressed. The selection
// is cleared only if this object holds it, so another widget's selection survives.
void Selectable::OnDisable() {
    pointerDown_ = false;
    pointerInside_ = false;
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == &gameObject()) es->SetSelectedGameObject(nullptr);
}

bool Button::HasAccessKey(std::string_view key) const {
    // The sizes are compared first because this form of std::equal reads as many characters from
    // key as k has.
    for (const std::string& k : accessKeys)
        if (k.size() == key.size() && std::equal(k.begin(), k.end(), key.begin(),
                                                 [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return true;
    return false;
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

// Listeners run last, so they see the new value and graphic. Setting the current value again fires
// nothing.
void Toggle::SetIsOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    UpdateGraphic();
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    UpdateGraphic();
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::OnEnable() { UpdateGraphic(); }

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnSubmit() {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}
