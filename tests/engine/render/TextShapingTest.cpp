// Line order and line breaking of English and Arabic texts (no fonts, no SDL).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/TextShaping.h"

using namespace TextShaping;

namespace {
// The part of a run the ordering tests compare. The byte range is left out here;
// RunsCoverTheLineAndPointBackIntoIt checks it.
struct RunShape {
    std::string text;
    Direction direction;
    Script script;
};

std::vector<RunShape> Shapes(const std::vector<TextShaping::Run>& runs) {
    std::vector<RunShape> out;
    for (const TextShaping::Run& r : runs) out.push_back({r.utf8, r.direction, r.script});
    return out;
}

// Joins the runs into one string, such as "[Hello  ltr la][محمد rtl ar]", so a mismatch prints
// both whole lines instead of raw structs.
std::string Show(const std::vector<RunShape>& runs) {
    std::string s;
    for (const RunShape& r : runs)
        s += "[" + r.text + (r.direction == Direction::RightToLeft ? " rtl" : " ltr") +
             (r.script == Script::Arabic ? " ar]" : " la]");
    return s;
}

constexpr auto L = Direction::LeftToRight;
constexpr auto R = Direction::RightToLeft;
constexpr auto La = Script::Latin;
constexpr auto Ar = Script::Arabic;
}  // namespace

TEST(TextShaping, VisualRunsOrderMixedLines) {
    struct Case {
        const char* name;
        std::string line;
        Direction base;
        // In the cases that set this, the base is the opposite of the expected direction, so they
        // pass only if the letters override it.
        bool autoDirection;
        // Runs are in screen order, but the text within a run stays in reading order: " عملة"
        // starts with the space that follows 150 in the line.
        std::vector<RunShape> expected;  // screen order, left to right
    };
    const std::vector<Case> cases = {
        {"english", "Hello world", L, false, {{"Hello world", L, La}}},
        {"arabic", "سباق الهجن", R, false, {{"سباق الهجن", R, Ar}}},
        // Numbers keep their order: "150" is its own left-to-right run between the words,
        // and the first word stands rightmost.
        {"number inside arabic", "لديك 150 عملة", R, false, {{" عملة", R, Ar}, {"150", L, La}, {"لديك ", R, Ar}}},
        {"arabic name in english", "Hello محمد!", L, false, {{"Hello ", L, La}, {"محمد", R, Ar}, {"!", L, La}}},
        {"english word in arabic",
         "مرحبا Camel سباق",
         R,
         false,
         {{" سباق", R, Ar}, {"Camel", L, La}, {"مرحبا ", R, Ar}}},
        {"auto picks rtl from the first letter", "مرحبا", L, true, {{"مرحبا", R, Ar}}},
        {"auto keeps ltr for english", "Race 2", R, true, {{"Race 2", L, La}}},
        {"direction marks draw nothing", "A\u200Fb", L, false, {{"A", L, La}, {"b", L, La}}},
    };
    for (const Case& c : cases) {
        const auto got = Shapes(VisualRuns(c.line, c.base, c.autoDirection));
        EXPECT_EQ(Show(got), Show(c.expected)) << c.name;
    }
}

TEST(TextShaping, NeutralsNextToArabicUseLatinFaceWhenArabicFaceLacksThem) {
    // Noto Naskh Arabic has no '(' : the bracket goes to the Latin face, the space stays.
    const auto has = [](char32_t c) { return c == U' '; };
    const auto runs = Shapes(VisualRuns("سباق (جديد)", R, false, has));
    for (const RunShape& r : runs) {
        // Either bracket counts, so the check does not depend on which of the two a run holds.
        const bool bracket = r.text.find('(') != std::string::npos || r.text.find(')') != std::string::npos;
        if (bracket) {
            EXPECT_EQ(r.script, La) << Show(runs);
        }
    }
    // Joined in screen order the text need not equal the input, so only the number of code points
    // is compared: none lost, none added.
    std::string all;
    for (const RunShape& r : runs) all += r.text;
    EXPECT_EQ(TextShaping::CodePointCount(all), TextShaping::CodePointCount("سباق (جديد)"));
}

TEST(TextShaping, RunsCoverTheLineAndPointBackIntoIt) {
    const std::string line = "Prize: 1,500 عملة و 20 جوهرة!";
    const auto runs = VisualRuns(line, R);
    std::size_t total = 0;
    for (const TextShaping::Run& r : runs) {
        // begin and end are byte offsets into the line, not code point indices; the Arabic letters
        // take two bytes each.
        EXPECT_EQ(line.substr(r.begin, r.end - r.begin), r.utf8);
        total += r.end - r.begin;
    }
    // A sum does not depend on the order of the runs, which differs here from the order in the
    // line.
    EXPECT_EQ(total, line.size());
}

TEST(TextShaping, BadUtf8IsReadAsReplacementCharacters) {
    // In turn: bytes that never occur in UTF-8, a two-byte sequence cut short, a surrogate
    // (U+D800), an overlong "/", and a value above U+10FFFF between two good letters.
    for (const std::string& bad : {std::string("\xff\xfe"), std::string("ab\xc3"), std::string("\xed\xa0\x80"),
                                   std::string("\xc0\xaf"), std::string("x\xf4\x90\x80\x80y")}) {
        const auto runs = VisualRuns(bad, L);
        ASSERT_FALSE(runs.empty());
        std::string all;
        for (const TextShaping::Run& r : runs) all += r.utf8;
        // These bytes are U+FFFD. One is enough; how many stand for a bad sequence is left open.
        EXPECT_NE(all.find("\xEF\xBF\xBD"), std::string::npos) << "input of " << bad.size() << " bytes";
    }
    // An empty line gives no run at all, whereas WrapLines gives one empty line for empty text.
    EXPECT_TRUE(VisualRuns("", R).empty());
}

TEST(TextShaping, WrapLinesBreaksAtSpacesHardBreaksAndInsideLongWords) {
    // One unit per code point, so widths are character counts.
    const MeasureFunction count = [](std::string_view s) { return float(CodePointCount(s)); };
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // The width is inclusive: "سباق الهجن" is exactly 10 units and stays whole. At width 8, "one
    // two" takes 7 and "three four" would take 10, so it breaks.
    const std::vector<Case> cases = {
        {"fits", "one two", 10, {"one two"}},
        {"at spaces", "one two three four", 8, {"one two", "three", "four"}},
        {"hard breaks", "a\nb\r\nc", 10, {"a", "b", "c"}},
        {"empty lines kept", "a\n\nb", 10, {"a", "", "b"}},
        {"long word split", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"spaces at a break are swallowed", "aaa   bbb", 4, {"aaa", "bbb"}},
        {"arabic at spaces", "سباق الهجن في دبي", 10, {"سباق الهجن", "في دبي"}},
        {"no width: no soft breaks", "one two three", 0, {"one two three"}},
        {"empty text", "", 5, {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // A Line gets its words from the source text, so it must be handed the same string that
        // was wrapped.
        for (const Line& l : WrapLines(c.text, c.width, count)) got.emplace_back(l.text(c.text));
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(TextShaping, Utf8Helpers) {
    // One character of each UTF-8 length: 1, 2, 3 and 4 bytes, 10 in all. Code point 2 therefore
    // starts at byte 1 + 2 = 3.
    const std::string s = "aب€😀";
    EXPECT_EQ(CodePointCount(s), 4u);
    EXPECT_EQ(ByteOffsetOfCodePoint(s, 0), 0u);
    EXPECT_EQ(ByteOffsetOfCodePoint(s, 2), 3u);
    EXPECT_EQ(ByteOffsetOfCodePoint(s, 4), s.size());
    // An index past the end stops at the size of the string.
    EXPECT_EQ(ByteOffsetOfCodePoint(s, 99), s.size());
    std::string back;
    for (char32_t c : DecodeUtf8(s)) AppendUtf8(back, c);
    EXPECT_EQ(back, s);
    // Digits do not decide the direction: the first letter does, against the fallback L. With
    // digits alone the fallback is returned.
    EXPECT_EQ(DetectDirection("123 مرحبا", L), R);
    EXPECT_EQ(DetectDirection("123", R), R);
}
