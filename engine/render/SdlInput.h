#pragma once
// SDL events to the UI's EventSystem (and the world's primary pointer).
//
//   mouse / touch    move, press, release, wheel, in window coordinates turned into canvas
//                    points with the canvas fit; the first finger down is the pointer
//                    while it stays down (SDL makes no mouse events of touches). The left
//                    button or that finger, pressed where no widget takes it, is
//                    Pointer::primaryHeld, and its movement Pointer::dragDelta (free look)
//   keyboard         text typed through SDL text input (switched on while an input field
//                    is focused); Backspace, Delete, arrows, Home, End; Ctrl+A selects all,
//                    Ctrl+C copies a selection (never from a password or pin), Ctrl+V
//                    pastes; Tab and Shift+Tab move the selection, Enter submits, Escape
//                    (or the Android back key) is the back key; any other key, while no
//                    field is being typed in, presses the button that has it as an
//                    access key (Space, letters, digits: the race's WHIP, CAMERA, ...)
//   any press        a key, mouse button or controller button going down sets
//                    Input::anyKeyDown for the frame (a title clip skips on it)
//   game controller  d-pad and left stick move the selection (left and right step a
//                    selected slider), A submits, B and Back are the back key, Start submits
//
// The back key first goes to the UI (an open list closes, a focused field restores its
// text); when the UI had nothing to undo, `onBack` is raised for the screens.
//
// Implemented: the above, controllers plugged in and out while running.
// Missing: multi-touch, key repeat for held stick directions, IME composition display.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

union SDL_Event;
struct _SDL_GameController;
class EventSystem;

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window's size in the coordinates mouse events use.
    void SetScreenSize(Vector2 size) { screen_ = size; }
    Vector2 screenSize() const { return screen_; }

    // Handles one event; false when it is not input (window events, quit...).
    bool HandleEvent(const SDL_Event& e);
    // Once a frame, after the events: switches SDL text input on while an input field is
    // focused, and publishes the frame's drag to Pointer.
    void Update();

    // The back key, when the UI had nothing to undo with it.
    Event<> onBack;

    // The canvas point of a window point (origin top-left, y down).
    Vector2 ToCanvas(Vector2 windowPoint) const;

private:
    void Press(EventSystem* es, bool down, Vector2 windowPoint);
    void Move(EventSystem* es, Vector2 windowPoint);
    void Back(EventSystem* es);
    void KeyPress(EventSystem* es, int sym, bool shift, bool ctrl);
    void ControllerButton(EventSystem* es, int button);
    void Step(EventSystem* es, int dx, int dy);

    Vector2 screen_{1280, 720};
    Vector2 pointer_;  // last window point the mouse was seen at (the wheel scrolls there)
    std::vector<_SDL_GameController*> controllers_;
    int stickX_ = 0, stickY_ = 0;  // the left stick's last direction (-1, 0, 1)
    bool textInputOn_ = false;
    bool worldHeld_ = false;  // the press landed on no widget: the world has it
    Vector2 drag_;            // window pixels moved while worldHeld_, this frame
    long long finger_ = -1;   // the finger that is the pointer, -1: none
};
