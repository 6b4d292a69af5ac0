#pragma once
// Camera: the view the renderer draws from. Its place is its Transform (local position and
// rotation under whatever it follows); these are the lens settings.
//
// `Camera::main()` is the first enabled camera on an alive object tagged "MainCamera", or
// else the first enabled camera; the renderer draws the enabled cameras by depth. A camera
// marked `viewOnly` is seen only through the UI views that name it (a menu's camel
// preview): `main`, `onTop` and `allCameras` pass over it.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    bool viewOnly = false;

    static Camera* main();
    // The camera whose view covers the others in a full-screen draw: the enabled one of
    // highest depth; among equals the one tagged "MainCamera", else the first found. A
    // free-look camera of a higher depth thus takes over while it is shown.
    static Camera* onTop();
    // Enabled cameras on alive objects, by depth (ties in search order).
    static std::vector<Camera*> allCameras();

    static void Reflect(TypeBuilder<Camera>& t);
};
