/*
 * Turns a text into lines and each line into runs ready to draw. WrapLines works on the text in
 * logical order and returns byte ranges; VisualRuns then takes one such line, resolves levels and
 * scripts per code point, groups them into segments and puts the segments in screen order.
 * Wrapping must come first, because reordering is only valid within one finished line. Everything
 * that steps through characters does so with DecodeAt, so offsets, counts and cuts agree even on
 * malformed input. No state is kept between calls.
 */
#include "engine/platform/TextShaping.h"

#include <algorithm>

#include <fribidi.h>

namespace TextShaping {
namespace {

struct CodePoint {
    char32_t c;
    std::size_t begin;
    std::size_t end;
};

// One code point at `i`; malformed or overlong sequences, surrogates and values past
// U+10FFFF read as U+FFFD and consume one byte, so decoding always moves on.
CodePoint DecodeAt(std::string_view s, std::size_t i) {
    // char may be signed, so bytes are compared as unsigned; otherwise those from 0x80 up could
    // pass for ASCII.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c0 = b(i);
    if (c0 < 0x80) return {c0, i, i + 1};
    int len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((c0 & 0xE0) == 0xC0)
        len = 2, cp = c0 & 0x1F, minimum = 0x80;
    else if ((c0 & 0xF0) == 0xE0)
        len = 3, cp = c0 & 0x0F, minimum = 0x800;
    else if ((c0 & 0xF8) == 0xF0)
        len = 4, cp = c0 & 0x07, minimum = 0x10000;
    else
        return {0xFFFD, i, i + 1};
    if (i + static_cast<std::size_t>(len) > s.size()) return {0xFFFD, i, i + 1};
    // Each continuation byte adds six bits: D8 A7 starts with 0x18 and becomes (0x18 << 6) | 0x27
    // = U+0627. A wrong byte ends the attempt after the lead byte only, so an ASCII letter behind
    // a broken lead is still read.
    for (int k = 1; k < len; ++k) {
        const unsigned char ck = b(i + static_cast<std::size_t>(k));
        if ((ck & 0xC0) != 0x80) return {0xFFFD, i, i + 1};
        cp = (cp << 6) | (ck & 0x3F);
    }
    // `minimum` catches overlong forms: C0 AF would decode to 0x2F, which is below 0x80 and
    // belongs in one byte.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, i, i + 1};
    return {cp, i, i + static_cast<std::size_t>(len)};
}

std::vector<CodePoint> Decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        out.push_back(DecodeAt(s, i));
        i = out.back().end;
    }
    return out;
}

// FriBidi also flags embedding and override controls as strong; they are left out because they are
// not letters and must not decide a direction or a script.
bool IsStrong(FriBidiCharType t) { return FRIBIDI_IS_STRONG(t) && !FRIBIDI_IS_EXPLICIT_OR_BN(t); }

// Direction marks, embeddings and isolates steer the levels and draw nothing.
bool IsControl(char32_t c, FriBidiCharType t) {
    // The three marks are named by code because their bidi types are those of ordinary letters, so
    // the type tests miss them.
    return FRIBIDI_IS_EXPLICIT_OR_BN(t) || FRIBIDI_IS_ISOLATE(t) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

// Tests whole blocks, so Arabic-Indic digits (U+0660) and the Arabic comma (U+060C) count too.
// VisualRuns therefore gives them the Arabic script without asking `arabicFontHas`.
bool IsArabicLetter(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    for (const CodePoint& cp : Decode(utf8)) out.push_back(cp.c);
    return out;
}

// Walks from the start, so the cost grows with `index`. With a two-byte Arabic letter between "a"
// and "b", index 2 gives byte 3.
std::size_t ByteOffsetOfCodePoint(std::string_view utf8, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < utf8.size(); ++n) i = DecodeAt(utf8, i).end;
    return i;
}

std::size_t CodePointCount(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) i = DecodeAt(utf8, i).end;
    return n;
}

bool ContainsArabic(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeAt(text, i);
        if (IsArabicLetter(cp.c)) return true;
        i = cp.end;
    }
    return false;
}

// Digits, spaces and signs are passed over, so "123" followed by an Arabic letter is
// right-to-left, and "123" alone gives `fallback`.
Direction DetectDirection(std::string_view text, Direction fallback) {
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeAt(text, i);
        const FriBidiCharType t = fribidi_get_bidi_type(cp.c);
        if (IsStrong(t)) return FRIBIDI_IS_RTL(t) ? Direction::RightToLeft : Direction::LeftToRight;
        i = cp.end;
    }
    return fallback;
}

std::vector<Run> VisualRuns(std::string_view line, Direction base, bool autoDirection,
                            const CoveragePredicate& arabicFontHas) {
    const std::vector<CodePoint> cps = Decode(line);
    const int n = static_cast<int>(cps.size());
    if (n == 0) return {};

    std::vector<FriBidiChar> chars(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) chars[i] = cps[i].c;
    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size());
    // The bracket lookup reads `types`, so the types must be filled first.
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType parType = base == Direction::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // The W forms are weak: FriBidi takes the direction of the first strong character and uses
    // `base` only when there is none.
    if (autoDirection) parType = base == Direction::RightToLeft ? FRIBIDI_PAR_WRTL : FRIBIDI_PAR_WLTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &parType, levels.data()) == 0) {
        // FriBidi only fails on memory; show the line in logical order rather than nothing.
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
    }

    // Script of each character: letters decide, the rest follow the nearest letter of the
    // same level (before, then after), or Latin.
    enum : int { Unknown = -1 };
    std::vector<int> script(cps.size(), Unknown);
    for (int i = 0; i < n; ++i) {
        const char32_t c = cps[static_cast<std::size_t>(i)].c;
        if (IsArabicLetter(c))
            script[static_cast<std::size_t>(i)] = int(Script::Arabic);
        else if (IsStrong(types[static_cast<std::size_t>(i)]))
            script[static_cast<std::size_t>(i)] = int(Script::Latin);
    }
    // Goes left to right and fills `script` in place, so a character settled here hands its script
    // to the next one of the same level. In right-to-left text the digits of "123" sit at level 2
    // between level 1 neighbours, find no letter at their own level and become Latin.
    for (int i = 0; i < n; ++i) {
        auto& s = script[static_cast<std::size_t>(i)];
        if (s != Unknown) continue;
        const FriBidiLevel lv = levels[static_cast<std::size_t>(i)];
        // Digits and European signs are their own (even-level) runs inside Arabic text.
        for (int k = i - 1; k >= 0 && levels[static_cast<std::size_t>(k)] == lv && s == Unknown; --k)
            if (script[static_cast<std::size_t>(k)] != Unknown) s = script[static_cast<std::size_t>(k)];
        for (int k = i + 1; k < n && levels[static_cast<std::size_t>(k)] == lv && s == Unknown; ++k)
            if (IsArabicLetter(cps[static_cast<std::size_t>(k)].c) || IsStrong(types[static_cast<std::size_t>(k)]))
                s = script[static_cast<std::size_t>(k)];
        if (s == Unknown) s = int(Script::Latin);
        const char32_t c = cps[static_cast<std::size_t>(i)].c;
        // Only characters without a script of their own get here, so Arabic letters stay Arabic
        // whatever the predicate says. Without a predicate nothing is switched.
        if (s == int(Script::Arabic) && arabicFontHas && !arabicFontHas(c)) s = int(Script::Latin);
    }

    struct Segment {
        int first, last;  // code point indices, inclusive
        FriBidiLevel level;
        int script;
    };
    std::vector<Segment> segs;
    for (int i = 0; i < n; ++i) {
        const FriBidiLevel lv = levels[static_cast<std::size_t>(i)];
        const int sc = script[static_cast<std::size_t>(i)];
        if (IsControl(cps[static_cast<std::size_t>(i)].c, types[static_cast<std::size_t>(i)])) continue;
        // The index check keeps a segment from reaching across a skipped control, so the byte
        // range of a run holds no control characters.
        if (!segs.empty() && segs.back().last == i - 1 && segs.back().level == lv && segs.back().script == sc)
            segs.back().last = i;
        else
            segs.push_back({i, i, lv, sc});
    }

    // Rule L2: from the highest level down to the lowest odd one, reverse every stretch of
    // segments at that level or above.
    if (!segs.empty()) {
        FriBidiLevel maxLevel = 0, minOdd = 255;
        for (const Segment& s : segs) {
            maxLevel = std::max(maxLevel, s.level);
            if (s.level % 2 == 1) minOdd = std::min(minOdd, s.level);
        }
        // Whole segments move, never the characters inside them. For Arabic, "123", Arabic at
        // levels 1, 2, 1, the pass at 2 turns a single segment and changes nothing; the pass at 1
        // turns all three, so the first Arabic part ends up rightmost.
        for (int lv = maxLevel; lv >= int(minOdd) && lv > 0; --lv) {
            for (std::size_t i = 0; i < segs.size();) {
                if (segs[i].level < lv) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < segs.size() && segs[j].level >= lv) ++j;
                std::reverse(segs.begin() + static_cast<std::ptrdiff_t>(i),
                             segs.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }
        }
    }

    std::vector<Run> runs;
    runs.reserve(segs.size());
    for (const Segment& s : segs) {
        Run r;
        r.direction = s.level % 2 ? Direction::RightToLeft : Direction::LeftToRight;
        r.script = static_cast<Script>(s.script);
        r.begin = cps[static_cast<std::size_t>(s.first)].begin;
        r.end = cps[static_cast<std::size_t>(s.last)].end;
        for (int i = s.first; i <= s.last; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (IsControl(cps[k].c, types[k])) continue;
            // The text is encoded anew, and a malformed byte comes out as the three bytes of
            // U+FFFD. `utf8` can thus be longer than end - begin, so offsets in one do not fit the
            // other.
            AppendUtf8(r.utf8, cps[k].c);
        }
        runs.push_back(std::move(r));
    }
    return runs;
}

std::vector<Line> WrapLines(std::string_view text, float maxWidth, const MeasureFunction& measure) {
    std::vector<Line> lines;
    std::size_t paraStart = 0;
    while (true) {
        // Each turn handles one paragraph, and the text after the last '\n' is one too, even when
        // empty: "a\n" gives two lines and "" gives one.
        std::size_t paraEnd = text.find('\n', paraStart);
        const bool last = paraEnd == std::string_view::npos;
        if (last) paraEnd = text.size();
        std::size_t contentEnd = paraEnd;
        if (contentEnd > paraStart && text[contentEnd - 1] == '\r') --contentEnd;

        // Also keeps an empty `measure` from being called, which would throw.
        if (maxWidth <= 0 || !measure) {
            lines.push_back({paraStart, contentEnd});
        } else {
            std::size_t lineStart = paraStart;
            while (true) {
                // Skip the spaces a soft break swallowed.
                if (lineStart > paraStart)
                    while (lineStart < contentEnd && text[lineStart] == ' ') ++lineStart;
                // The rest of the paragraph is tried whole first, so the search below runs only
                // when a break is needed.
                if (measure(text.substr(lineStart, contentEnd - lineStart)) <= maxWidth) {
                    lines.push_back({lineStart, contentEnd});
                    break;
                }
                // The longest run of whole words that fits.
                std::size_t fitEnd = std::string_view::npos;
                std::size_t pos = lineStart;
                // With one unit per character and a width of 5, "aa bb cc" tries ends 2 and 5,
                // which fit, then 8, which does not. The line is [0, 5), and the next starts at 6
                // once the space is skipped.
                while (pos < contentEnd) {
                    std::size_t wordEnd = text.find(' ', pos);
                    // The search runs over the whole text and may find a space in a later
                    // paragraph, hence the limit.
                    if (wordEnd == std::string_view::npos || wordEnd > contentEnd) wordEnd = contentEnd;
                    if (wordEnd > lineStart && measure(text.substr(lineStart, wordEnd - lineStart)) > maxWidth) break;
                    if (wordEnd > lineStart) fitEnd = wordEnd;
                    pos = wordEnd + 1;
                }
                if (fitEnd == std::string_view::npos || fitEnd == lineStart) {
                    // One word wider than the line: split it between characters, at least
                    // one per line so the loop always moves on.
                    std::size_t cut = DecodeAt(text, lineStart).end;
                    // Steps by code point, so a UTF-8 sequence is never cut. At width 4 and one
                    // unit per character, "abcdef" gives "abcd", then "ef".
                    for (std::size_t i = cut; i < contentEnd;) {
                        const std::size_t next = DecodeAt(text, i).end;
                        if (text[i] == ' ' || measure(text.substr(lineStart, next - lineStart)) > maxWidth) break;
                        cut = next;
                        i = next;
                    }
                    fitEnd = cut;
                }
                // With two spaces between words the end that fits can lie after the first: "aa
                // bb" at width 3 gives fitEnd 3, trimmed here to 2.
                std::size_t visibleEnd = fitEnd;
                while (visibleEnd > lineStart && text[visibleEnd - 1] == ' ') --visibleEnd;
                lines.push_back({lineStart, visibleEnd});
                lineStart = fitEnd;
                // Reached when the split used up the paragraph, as with a last character wider
                // than the line; going on would add an empty line.
                if (lineStart >= contentEnd) break;
            }
        }
        if (last) break;
        paraStart = paraEnd + 1;
    }
    return lines;
}

}  // namespace TextShaping
