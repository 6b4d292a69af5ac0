#pragma once
// Lays a text out in a box: lines (hard and soft breaks), screen-order runs per line, line
// height from the faces the text uses, alignment. Backend-independent: it measures through
// the Renderer, so the same code lays out for the SDL backend and for the null one.
//
// Lines that do not fit the box's height are left out (the first line always stays), as
// labels truncate. The base direction is the one the text is marked with, else that of its
// own first strong character, so an English text shown while the language is Arabic keeps
// its punctuation where it belongs and an Arabic translation in a label laid out for
// English still reads in order; a text with no strong character (digits) takes the
// `rightToLeft` fallback. A left-aligned text that reads right to left starts at the right
// instead (a label laid out for English that shows Arabic), unless `keepAlignment` says the
// layout is mirrored for right-to-left reading already; centred and right-aligned texts
// stay as they are.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/Renderer.h"

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextLayoutParams {
    FontRequest font;
    PixelRect box;
    TextHAlign hAlign = TextHAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool rightToLeft = false;  // the direction of a text with no strong character
    // When set, the text's base direction, whatever its characters.
    std::optional<TextShaping::Direction> direction;
    // The alignment holds even for a right-to-left text (a layout mirrored for it).
    bool keepAlignment = false;
};

struct LaidOutRun {
    TextShaping::Run run;
    Vector2 topLeft;  // where DrawRun puts it
    float width = 0;
};

struct LaidOutLine {
    std::size_t begin = 0, end = 0;  // byte range of the text
    float x = 0, width = 0;          // left edge and width of the runs
    float top = 0, height = 0;
    std::vector<LaidOutRun> runs;
};

struct TextLayoutResult {
    std::vector<LaidOutLine> lines;
    TextShaping::Direction direction = TextShaping::Direction::LeftToRight;
    float lineHeight = 0;
    bool truncated = false;
};

TextLayoutResult LayoutText(Renderer& renderer, std::string_view text, const TextLayoutParams& params);
// Draws a laid-out text in one colour.
void DrawTextLayout(Renderer& renderer, const TextLayoutResult& layout, const FontRequest& font, Color color);
// Width of one line as it would be drawn.
float MeasureLine(Renderer& renderer, const FontRequest& font, std::string_view line, TextShaping::Direction base,
                  bool autoDirection);
// Screen x of the point before byte `offset` of `text` on line `line` of the layout (the
// offset is clamped to the line).
float OffsetX(Renderer& renderer, std::string_view text, const TextLayoutResult& layout, const FontRequest& font,
              std::size_t line, std::size_t offset);
// Screen x of a caret before byte `offset` of `text`, and the line it is on (-1: none).
struct CaretPlace {
    int line = -1;
    float x = 0;
};
CaretPlace CaretPosition(Renderer& renderer, std::string_view text, const TextLayoutResult& layout,
                         const FontRequest& font, std::size_t offset);
