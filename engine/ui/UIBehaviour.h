#pragma once
// Base of widgets that take input, and the pointer event the event system hands them.
//
// The event system finds, from the topmost graphic under the pointer, the nearest object
// (itself or an ancestor) with a behaviour that handles the event kind, as the Handles*
// flags say, and calls it. A handler that is present but cannot act (a non-interactable
// button) still takes the event, so it does not fall through to what lies beneath.

#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;

struct PointerEventData {
    Vector2 position;       // canvas space
    Vector2 delta;          // since the last pointer event
    Vector2 pressPosition;  // where the press began
    Vector2 scrollDelta;
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<GameObject> pointerPress;  // the object that took the press
};

enum class Key { Backspace, Delete, Left, Right, Up, Down, Home, End, Enter, Tab, Escape, SelectAll };
struct KeyMods {
    bool shift = false;
    bool ctrl = false;
};

class UIBehaviour : public Behaviour {
public:
    virtual bool HandlesPointerDown() const { return false; }
    virtual bool HandlesClick() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    virtual bool HandlesScroll() const { return false; }

    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    virtual void OnSubmit() {}
    // A key for the selected widget; true when it used the key.
    virtual bool OnKey(Key, KeyMods) { return false; }
    virtual void OnTextInput(std::string_view /*utf8*/) {}
};
