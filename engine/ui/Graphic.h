#pragma once
// Things the renderer draws on a canvas: texts, images, raw images. Each is a hit-test
// target when `raycastTarget` is set.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture2D.h"

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;  // nearest canvas above (or on) the object
    // Whether a canvas point hits this graphic (its rectangle).
    virtual bool Raycast(Vector2 canvasPoint) const;
    static void Reflect(TypeBuilder<Graphic>& t);
};
