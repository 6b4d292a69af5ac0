#pragma once
// Line order and line breaking of texts that mix English and Arabic.
//
//   auto lines = TextShaping::WrapLines(text, 300, measure);          // logical byte ranges
//   for (auto& l : lines)
//       for (auto& run : TextShaping::VisualRuns(l.text(text), TextShaping::Direction::RightToLeft))
//           draw(run);  // left to right on screen; each run shaped on its own
//
// FriBidi resolves the embedding level of every character of a line; the line is then cut
// into runs of one level and one script, and the runs are put in screen order. A run keeps
// its characters in logical order: the shaper (HarfBuzz through SDL2_ttf) lays a
// right-to-left run out from right to left and joins its Arabic letters. Numbers inside
// Arabic text get an even level, so "123" stays "123".
//
// A run's script picks its font: Arabic letters need Noto Naskh Arabic, which has almost
// no Latin, so Latin letters, and the spaces and signs next to them, go to Noto Sans.
// Spaces, digits and signs take the script of their neighbours in the same run, unless the
// Arabic font lacks the glyph (the caller says which it has).
//
// Text comes from players and servers: invalid UTF-8 is read as U+FFFD, never trusted.
// Implemented: lines of any length, explicit direction marks and embeddings (per line),
// hard breaks on '\n' ("\r\n" too), greedy wrap at spaces, words longer than a line split
// between characters. Missing: hyphenation, breaking after '-' or '/', a paragraph
// embedding that spans lines (each line is resolved on its own with the base direction).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Utf8.h"

namespace TextShaping {

enum class Direction { LeftToRight, RightToLeft };
enum class Script { Latin, Arabic };

struct Run {
    std::string utf8;  // logical order
    Direction direction = Direction::LeftToRight;
    Script script = Script::Latin;
    std::size_t begin = 0;  // byte range in the line
    std::size_t end = 0;
    friend bool operator==(const Run&, const Run&) = default;
};

// Whether the Arabic font has a glyph for a character that is not an Arabic letter.
using CoveragePredicate = std::function<bool(char32_t)>;

// Runs of one line (no '\n') in screen order, left to right. With `autoDirection` the
// base direction follows the first strong character, `base` when there is none.
std::vector<Run> VisualRuns(std::string_view line, Direction base, bool autoDirection = false,
                            const CoveragePredicate& arabicFontHas = {});

// The direction of the first strong character, or `fallback`.
Direction DetectDirection(std::string_view text, Direction fallback);
bool ContainsArabic(std::string_view text);
bool IsArabicLetter(char32_t c);

struct Line {
    std::size_t begin = 0;  // byte range in the text, breaking spaces and '\n' left out
    std::size_t end = 0;
    std::string_view text(std::string_view all) const { return all.substr(begin, end - begin); }
};

// Width of one line's text, in the caller's units.
using MeasureFunction = std::function<float(std::string_view)>;

// Cuts `text` into lines at '\n', and where a line would be wider than `maxWidth` at the
// last space that fits (`maxWidth` <= 0: only hard breaks). Always at least one line.
std::vector<Line> WrapLines(std::string_view text, float maxWidth, const MeasureFunction& measure);

// ---- UTF-8 ---------------------------------------------------------------------------
std::u32string DecodeUtf8(std::string_view utf8);
using ::AppendUtf8;
// Byte offset of code point `index` (clamped to the text's end).
std::size_t ByteOffsetOfCodePoint(std::string_view utf8, std::size_t index);
std::size_t CodePointCount(std::string_view utf8);

}  // namespace TextShaping
