#pragma once
// A label. The renderer lays it out in its rectangle and shapes right-to-left runs.

#include <string>

#include "engine/ui/Graphic.h"

class Text : public Graphic {
public:
    enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
    enum class TextAnchor {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };

    std::string text;
    std::string font;  // font resource name; empty: the default UI font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    float lineSpacing = 1.0f;
    // Lay the text out right to left (Arabic): the renderer shapes and orders it.
    bool isRightToLeftText = false;

    static void Reflect(TypeBuilder<Text>& t);
};
