#pragma once
// Input as SDL delivers it, for tests that drive a real window loop: each helper pushes
// the events a mouse, a finger or a keyboard makes onto SDL's queue, and the window reads
// them on its next frame. Points are window pixels (y down).

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Math.h"

namespace SdlEvents {

inline void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// A move (with the left button held when `held`), or a left-button press or release.
inline void Mouse(Uint32 type, Vector2 p, bool held = false) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = int(p.x);
        e.motion.y = int(p.y);
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(p.x);
        e.button.y = int(p.y);
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    Push(e);
}

// Move there, press, release.
inline void Click(Vector2 p) {
    Mouse(SDL_MOUSEMOTION, p);
    Mouse(SDL_MOUSEBUTTONDOWN, p);
    Mouse(SDL_MOUSEBUTTONUP, p);
}

// A finger down and up at `p` in a window of `size`.
inline void Tap(Vector2 p, Vector2 size, SDL_FingerID finger = 7) {
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.x = p.x / size.x;
        e.tfinger.y = p.y / size.y;
        Push(e);
    }
}

inline void KeyDown(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.state = SDL_PRESSED;
    Push(e);
}

inline void Type(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    Push(e);
}

}  // namespace SdlEvents
