#pragma once
// WorldView: a UI rectangle that shows the 3D world through a camera, the way a menu shows
// a turning camel beside its buttons. It is drawn in its place in the canvas (over what
// lies before it, under what comes after), clipped to its rectangle.
//
//   {"$type": "WorldView", "camera": "Stage/Camera", "subject": "Stage/Camel", "raycastTarget": false}
//
// `camera` names an object with a Camera, normally one marked `viewOnly` so full-screen
// draws pass over it; a view whose camera is missing or switched off draws nothing.
// `subject` limits the view to that object and what lies below it (a preview shows its
// model and not the race behind it); without one the view shows the whole world. With
// `sky` the rectangle is first filled with the world's sky and sand, else what lies
// behind the view shows around the subject. `color`'s alpha 0 hides the view like any
// graphic.

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

class WorldView : public Graphic {
public:
    Ref<GameObject> camera;
    Ref<GameObject> subject;
    bool sky = false;
    static void Reflect(TypeBuilder<WorldView>& t);
};
