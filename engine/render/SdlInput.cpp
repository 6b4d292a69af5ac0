/*
 * Translates SDL events into calls on the current EventSystem and into the shared Input and
 * Pointer state. HandleEvent sends mouse and finger events through Move and Press, keys through
 * KeyPress, and controller input through ControllerButton and Step. The pointer is kept in window
 * pixels and converted to canvas units only when handed to the UI. Press decides whether the UI or
 * the world holds the pointer, Move gathers drag for the world, and Update publishes that drag.
 * Update belongs after a frame's events: a second call with no motion in between replaces the drag
 * with zero.
 */
#include "engine/render/SdlInput.h"

#include <algorithm>
#include <string>

#include <SDL.h>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/platform/TextShaping.h"
#include "engine/ui/UI.h"
#include "engine/world/Pointer.h"

namespace {
// Stick travel (of 32767) that counts as a push; half way avoids drift from worn sticks.
constexpr int kStickThreshold = 16000;
// Canvas units a wheel notch scrolls.
constexpr float kWheelStep = 30.0f;

// Uses the first active root canvas found; 1280 x 720 stands in when there is none, so pointer
// conversion still has a resolution to work with.
Vector2 Reference() {
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) return c->referenceResolution;
    return {1280, 720};
}

// Non-null means the user is typing: the field is selected, active and focused. A null `es` gives
// null, so Back and Update can pass the current event system unchecked.
InputField* FocusedField(EventSystem* es) {
    GameObject* sel = es ? es->currentSelectedGameObject() : nullptr;
    InputField* f = sel ? sel->GetComponent<InputField>() : nullptr;
    return f && f->isActiveAndEnabled() && f->isFocused() ? f : nullptr;
}
}  // namespace

// Closes the controllers still connected. Removed ones have already left the list, so none is
// closed twice.
SdlInput::~SdlInput() {
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

Vector2 SdlInput::ToCanvas(Vector2 p) const { return CanvasScaler::ScreenToCanvas(p, screen_, Reference()); }

void SdlInput::Back(EventSystem* es) {
    // Fields and dropdowns are checked before Escape is delivered below, because handling it may
    // end the edit or close the list, and the key would then look unused.
    bool uiUsesIt = FocusedField(es) != nullptr;
    for (Dropdown* d : FindObjectsOfType<Dropdown>()) uiUsesIt = uiUsesIt || d->IsExpanded();
    // A dialog's cancel button, or any other "Escape" button, takes it too; an open dialog
    // keeps the back key from the screens behind it even when it has no cancel.
    if (es && es->KeyDown(::Key::Escape)) uiUsesIt = true;
    if (es && es->modalRoot()) uiUsesIt = true;
    if (!uiUsesIt) onBack.Invoke();
}

void SdlInput::Press(EventSystem* es, bool down, Vector2 windowPoint) {
    pointer_ = windowPoint;
    const Vector2 p = ToCanvas(pointer_);
    if (es) down ? es->PointerDown(p) : es->PointerUp(p);
    // Must follow PointerDown, which is what lets pressedObject tell whether the UI took this
    // press. A release makes `down` false, so it clears the hold in either case.
    worldHeld_ = down && !(es && es->pressedObject());
    Pointer::primaryHeld = worldHeld_;
}

// The difference is taken before pointer_ is overwritten, and it stays in window pixels. While the
// world holds the pointer, moves from (100, 50) to (110, 45) to (115, 45) add up to (15, -5).
void SdlInput::Move(EventSystem* es, Vector2 windowPoint) {
    if (worldHeld_) drag_ += windowPoint - pointer_;
    pointer_ = windowPoint;
    if (es) es->PointerMove(ToCanvas(pointer_));
}

void SdlInput::KeyPress(EventSystem* es, int sym, bool shift, bool ctrl) {
    if (sym == SDLK_AC_BACK) {
        Back(es);
        return;
    }
    if (sym == SDLK_ESCAPE) {
        Back(es);
        return;
    }
    // Comes after the back keys, because onBack must still fire when there is no event system.
    if (!es) return;
    const KeyMods mods{shift, ctrl};
    if (ctrl && sym == SDLK_a) {
        es->KeyDown(::Key::SelectAll, mods);
        return;
    }
    if (ctrl && sym == SDLK_v) {
        if (FocusedField(es) && SDL_HasClipboardText()) {
            char* clip = SDL_GetClipboardText();
            if (clip) {
                // A pasted line break would end a single-line edit half way; paste it flat.
                std::string text(clip);
                SDL_free(clip);
                // The pasted text "a\r\nb" becomes "a b": the newline turns into a space and the
                // carriage return is dropped.
                std::replace(text.begin(), text.end(), '\n', ' ');
                text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
                es->TextInput(text);
            }
        }
        return;
    }
    if (ctrl && sym == SDLK_c) {
        InputField* f = FocusedField(es);
        // Password and Pin fields are left out, since copying would put their hidden text on the
        // system clipboard.
        if (f && f->hasSelection() && f->contentType != InputField::ContentType::Password &&
            f->contentType != InputField::ContentType::Pin) {
            // A selection made backwards has its focus before its anchor, so the ends are sorted
            // first. They count code points while substr takes bytes: in "éab", code points 1 to 2
            // are bytes 2 to 3, which copies "a".
            const int a = std::min(f->selectionAnchorPosition(), f->selectionFocusPosition());
            const int b = std::max(f->selectionAnchorPosition(), f->selectionFocusPosition());
            const std::size_t ba = TextShaping::ByteOffsetOfCodePoint(f->text(), static_cast<std::size_t>(a));
            const std::size_t bb = TextShaping::ByteOffsetOfCodePoint(f->text(), static_cast<std::size_t>(b));
            SDL_SetClipboardText(f->text().substr(ba, bb - ba).c_str());
        }
        return;
    }
    switch (sym) {
        case SDLK_BACKSPACE:
            es->KeyDown(::Key::Backspace, mods);
            break;
        case SDLK_DELETE:
            es->KeyDown(::Key::Delete, mods);
            break;
        case SDLK_LEFT:
            es->KeyDown(::Key::Left, mods);
            break;
        case SDLK_RIGHT:
            es->KeyDown(::Key::Right, mods);
            break;
        case SDLK_UP:
            es->KeyDown(::Key::Up, mods);
            break;
        case SDLK_DOWN:
            es->KeyDown(::Key::Down, mods);
            break;
        case SDLK_HOME:
            es->KeyDown(::Key::Home, mods);
            break;
        case SDLK_END:
            es->KeyDown(::Key::End, mods);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            es->KeyDown(::Key::Enter, mods);
            break;
        case SDLK_TAB:
            es->KeyDown(::Key::Tab, mods);
            break;
        // PressAccessKey receives SDL's key name, which is upper case for letters: SDLK_a gives
        // "A".
        default:
            // Race and screen shortcuts; never while typing, where letters are text.
            if (!ctrl && !FocusedField(es)) es->PressAccessKey(SDL_GetKeyName(sym));
            break;
    }
}

// Shared by the d-pad and the left stick. Vertical steps pass a selected slider by, so the player
// can still leave it.
void SdlInput::Step(EventSystem* es, int dx, int dy) {
    if (!es) return;
    // A selected slider takes left and right; everything else moves the selection.
    GameObject* sel = es->currentSelectedGameObject();
    Slider* slider = sel ? sel->GetComponent<Slider>() : nullptr;
    if (dx != 0 && slider && slider->isActiveAndEnabled()) {
        es->KeyDown(dx < 0 ? ::Key::Left : ::Key::Right);
        return;
    }
    // Both axes fold into one flag: left and up give true, right and down false.
    if (dx != 0 || dy != 0) es->Navigate(dx < 0 || dy < 0);
}

// Only Submit needs the null check here; Step and Back handle a missing event system themselves.
void SdlInput::ControllerButton(EventSystem* es, int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            Step(es, 0, -1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            Step(es, 0, 1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            Step(es, -1, 0);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            Step(es, 1, 0);
            break;
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            if (es) es->Submit();
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            Back(es);
            break;
        default:
            break;
    }
}

// Returns true for the event types it handles, even when a particular event is ignored, and false
// for other types. The event system is looked up per event, so a change of the current one takes
// effect with the next event.
bool SdlInput::HandleEvent(const SDL_Event& e) {
    EventSystem* es = EventSystem::current();
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // the finger events have it
            Move(es, {float(e.motion.x), float(e.motion.y)});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Any mouse button counts as a key press, though only the left one reaches Press.
            // Mouse events that SDL makes from touches are skipped, as the finger branch sets the
            // flag itself.
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) Input::anyKeyDown = true;
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return true;
            Press(es, e.type == SDL_MOUSEBUTTONDOWN, {float(e.button.x), float(e.button.y)});
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger positions are 0 to 1 across the window.
            const Vector2 at{e.tfinger.x * screen_.x, e.tfinger.y * screen_.y};
            const long long id = static_cast<long long>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                Input::anyKeyDown = true;
                if (finger_ != -1) return true;  // one pointer: later fingers are ignored
                finger_ = id;
                // With nothing held, worldHeld_ is still false here, so the jump from the last
                // position to the new touch adds no drag.
                Move(es, at);
                Press(es, true, at);
            } else if (id == finger_) {
                // Runs before the release below, so the finger's last bit of travel still counts
                // as drag.
                Move(es, at);
                if (e.type == SDL_FINGERUP) {
                    Press(es, false, at);
                    finger_ = -1;
                }
            }
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (!es) return true;
            float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
            // A flipped wheel reports opposite signs, so they are turned back: a flipped preciseY
            // of -1 becomes 1 and scrolls 30 units.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            es->Scroll(ToCanvas(pointer_), {dx * kWheelStep, dy * kWheelStep});
            return true;
        }
        case SDL_TEXTINPUT:
            if (es) es->TextInput(e.text.text);
            return true;
        case SDL_KEYDOWN: {
            const SDL_Keycode sym = e.key.keysym.sym;
            // Auto-repeat is not a new press, but repeats of keys such as Backspace and the arrows
            // still reach KeyPress, so holding them keeps working.
            if (!e.key.repeat) Input::anyKeyDown = true;
            // A held Enter or Escape would press the next screen's button too.
            if (e.key.repeat &&
                (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE || sym == SDLK_AC_BACK))
                return true;
            const Uint16 mod = e.key.keysym.mod;
            KeyPress(es, sym, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
            return true;
        }
        case SDL_KEYUP:
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_IsGameController(e.cdevice.which))
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // `which` is an instance id on removal but a device index on addition, hence the
            // different lookup. The result is null for a device that was never opened as a
            // controller.
            SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which);
            if (c) {
                controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), c), controllers_.end());
                SDL_GameControllerClose(c);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            Input::anyKeyDown = true;
            ControllerButton(es, e.cbutton.button);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const int v = e.caxis.value;
            // One push gives one step: a further report in the same direction matches the stored
            // one, and returning to the middle arms the stick again. Readings of 5000, 20000,
            // 30000, 2000 and 18000 give directions 0, 1, 1, 0 and 1, so two steps.
            const int dir = v > kStickThreshold ? 1 : (v < -kStickThreshold ? -1 : 0);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                if (dir != 0 && dir != stickX_) Step(es, dir, 0);
                stickX_ = dir;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                if (dir != 0 && dir != stickY_) Step(es, 0, dir);
                stickY_ = dir;
            }
            return true;
        }
        default:
            return false;
    }
}

void SdlInput::Update() {
    Pointer::dragDelta = drag_;
    drag_ = {};
    // Starting or stopping text input needs SDL's video subsystem; the drag above is published
    // without it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const bool want = FocusedField(EventSystem::current()) != nullptr;
    // SDL is told only when the wanted state changes, not on each call.
    if (want == textInputOn_) return;
    textInputOn_ = want;
    if (want)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}
