#pragma once
// TextMesh: text standing in the 3D world (a camel's race number). The renderer draws it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class TextMesh : public Component {
public:
    std::string text;
    int fontSize = 0;  // 0: the font's own size
    float characterSize = 1.0f;
    Color color = Color::white();
    static void Reflect(TypeBuilder<TextMesh>& t);
};
