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
    // Right-to-left capable (Arabic): shaped, and a text with no strong character of its
    // own (digits) is laid out right to left. Otherwise each text reads in the direction of
    // its first strong character, and a left-aligned right-to-left text starts at the right.
    bool isRightToLeftText = false;
    // A mark that overrides the text's own direction.
    enum class BaseDirection { Auto, LeftToRight, RightToLeft };
    BaseDirection baseDirection = BaseDirection::Auto;
    // Set while a right-to-left mirror has swapped the alignment: the layout is then laid
    // out for right-to-left reading already, so the alignment holds whatever the text's
    // direction (a left-aligned Arabic value stays at the left).
    bool alignmentMirrored = false;

    static void Reflect(TypeBuilder<Text>& t);
};
