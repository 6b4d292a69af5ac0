/*
 * Turns a text and a box into positioned lines of runs, and answers where a byte offset falls on
 * them. LayoutText fixes one base direction, wraps with MeasureLine as its ruler, drops lines that
 * overflow and places the rest; DrawTextLayout passes the stored runs to the renderer. OffsetX and
 * CaretPosition measure the text afresh, so they need the same text and font the layout was made
 * from.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

namespace {
using TextShaping::Direction;

// Takes the larger of each metric, so a line mixing both scripts has room for either face. Latin
// metrics count even when the text is wholly Arabic.
FontMetrics Combined(Renderer& r, const FontRequest& font, bool arabic) {
    FontMetrics m = r.GetFontMetrics(font, TextShaping::Script::Latin);
    if (arabic) {
        const FontMetrics a = r.GetFontMetrics(font, TextShaping::Script::Arabic);
        m.ascent = std::max(m.ascent, a.ascent);
        m.descent = std::max(m.descent, a.descent);
        m.lineSkip = std::max(m.lineSkip, a.lineSkip);
    }
    return m;
}

std::vector<TextShaping::Run> Runs(Renderer& r, std::string_view line, Direction base, bool autoDirection) {
    return TextShaping::VisualRuns(line, base, autoDirection, [&r](char32_t c) { return r.ArabicFontHas(c); });
}
}  // namespace

// Splits and sums runs just as LayoutText does when placing them, so wrapping decisions and final
// line widths agree.
float MeasureLine(Renderer& r, const FontRequest& font, std::string_view line, Direction base, bool autoDirection) {
    float w = 0;
    for (const TextShaping::Run& run : Runs(r, line, base, autoDirection)) w += r.MeasureRun(font, run);
    return w;
}

TextLayoutResult LayoutText(Renderer& r, std::string_view text, const TextLayoutParams& p) {
    TextLayoutResult out;
    // One base direction for the whole text, so every wrapped line of a paragraph reads
    // the same way.
    const bool autoDirection = false;
    out.direction = p.direction ? *p.direction
                                : TextShaping::DetectDirection(
                                      text, p.rightToLeft ? Direction::RightToLeft : Direction::LeftToRight);
    const FontMetrics m = Combined(r, p.font, TextShaping::ContainsArabic(text));
    // A zero or negative spacing falls back to 1, so lines cannot collapse onto each other.
    out.lineHeight = m.lineSkip * (p.lineSpacing > 0 ? p.lineSpacing : 1.0f);
    const Direction base = out.direction;
    TextHAlign hAlign = p.hAlign;
    if (base == Direction::RightToLeft && hAlign == TextHAlign::Left && !p.keepAlignment) hAlign = TextHAlign::Right;

    const auto measure = [&](std::string_view s) { return MeasureLine(r, p.font, s, base, autoDirection); };
    std::vector<TextShaping::Line> lines = TextShaping::WrapLines(text, p.wrap ? p.box.w : 0.0f, measure);

    // The last line needs only the face's own height, not a full line skip.
    const float faceHeight = m.ascent + m.descent;
    // Every kept line but the last costs a full lineHeight. With lineHeight 20, face height 16 and
    // a box 50 high, three lines need 56, over the 50.5 limit, so two stay, needing 36. The half
    // pixel absorbs rounding.
    std::size_t keep = lines.size();
    while (keep > 1 && out.lineHeight * float(keep - 1) + faceHeight > p.box.h + 0.5f) --keep;
    out.truncated = keep < lines.size();
    lines.resize(keep);

    const float blockHeight = out.lineHeight * float(lines.size() - 1) + faceHeight;
    // A single line taller than the box still stays, so middle alignment can start above it:
    // height 16 in a box of 10 gives y - 3.
    float top = p.box.y;
    if (p.vAlign == TextVAlign::Middle)
        top = p.box.y + (p.box.h - blockHeight) * 0.5f;
    else if (p.vAlign == TextVAlign::Bottom)
        top = p.box.bottom() - blockHeight;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        LaidOutLine line;
        line.begin = lines[i].begin;
        line.end = lines[i].end;
        line.top = top + out.lineHeight * float(i);
        line.height = faceHeight;
        const float baseline = line.top + m.ascent;
        const std::string_view s = lines[i].text(text);
        float w = 0;
        for (TextShaping::Run& run : Runs(r, s, base, autoDirection)) {
            LaidOutRun lr;
            lr.width = r.MeasureRun(p.font, run);
            // Runs share the baseline, not their tops. If the line's ascent is 14 and this run's
            // face has 11, the run starts 3 below the line's top.
            lr.topLeft = {w, baseline - r.GetFontMetrics(p.font, run.script).ascent};
            // Runs were cut from the line alone, so their offsets are shifted to count from the
            // start of the whole text; this must precede the move below.
            run.begin += line.begin;
            run.end += line.begin;
            lr.run = std::move(run);
            w += lr.width;
            line.runs.push_back(std::move(lr));
        }
        line.width = w;
        switch (hAlign) {
            case TextHAlign::Left:
                line.x = p.box.x;
                break;
            case TextHAlign::Center:
                line.x = p.box.x + (p.box.w - w) * 0.5f;
                break;
            case TextHAlign::Right:
                line.x = p.box.right() - w;
                break;
        }
        // The line's x depends on its total width, so runs are first placed from 0 and shifted
        // once the width is known.
        for (LaidOutRun& lr : line.runs) lr.topLeft.x += line.x;
        out.lines.push_back(std::move(line));
    }
    return out;
}

void DrawTextLayout(Renderer& r, const TextLayoutResult& layout, const FontRequest& font, Color color) {
    for (const LaidOutLine& line : layout.lines)
        for (const LaidOutRun& run : line.runs)
            if (!run.run.utf8.empty()) r.DrawRun(font, run.run, run.topLeft, color);
}

float OffsetX(Renderer& r, std::string_view text, const TextLayoutResult& layout, const FontRequest& font,
              std::size_t li, std::size_t offset) {
    if (li >= layout.lines.size()) return 0;
    const LaidOutLine& line = layout.lines[li];
    // Clamping also keeps the substr length from wrapping below zero when the offset lies before
    // this line.
    const std::size_t end = std::clamp(offset, line.begin, line.end);
    const float prefix = MeasureLine(r, font, text.substr(line.begin, end - line.begin), layout.direction, false);
    // The prefix is measured from the reading edge. For x 100, width 80 and prefix 30, the result
    // is 130 left to right and 150 right to left.
    return layout.direction == Direction::RightToLeft ? line.x + line.width - prefix : line.x + prefix;
}

CaretPlace CaretPosition(Renderer& r, std::string_view text, const TextLayoutResult& layout, const FontRequest& font,
                         std::size_t offset) {
    CaretPlace place;
    if (layout.lines.empty()) return place;
    // The line holding the offset; an offset in a swallowed space belongs to the line before.
    std::size_t li = 0;
    // Relies on line starts ascending: the last one not past the offset wins. An offset in
    // truncated text lands on the last kept line, where OffsetX clamps it to the end.
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
        if (offset >= layout.lines[i].begin) li = i;
    place.line = static_cast<int>(li);
    place.x = OffsetX(r, text, layout, font, li, offset);
    return place;
}
