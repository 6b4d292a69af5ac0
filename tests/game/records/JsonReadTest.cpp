/*
 * Checks how JsonReader turns JSON members into typed C++ fields: which spellings each type
 * accepts, which end in ParseError, and what becomes of the field when the key is absent. Most
 * tests are tables of JSON text and expected result. ReadV wraps one text in a document, reads it
 * and turns a refusal into nullopt, so accepted and refused inputs fit in the same table.
 * ReadRounded and ReadLenient follow rules of their own and are called directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/records/JsonRead.h"

using nlohmann::json;

namespace {

// Reads key "v" of {"v": <valueJson>} into a field that starts at `start`; nullopt when
// the reader refused the value.
template <typename T>
std::optional<T> ReadV(const std::string& valueJson, T start = T{}) {
    // The text is pasted in as JSON source, so 12 becomes a number and "12" with its quotes a
    // string. Parsing stays outside the try: a malformed table row fails the test instead of
    // passing as a refusal.
    const json doc = json::parse(R"({"v": )" + valueJson + "}");
    T field = start;
    try {
        JsonReader(doc).Read("v", field);
    } catch (const ParseError& e) {
        // Checked on each refusal. It has to be EXPECT, since ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_EQ(e.key(), "v");
        return std::nullopt;
    }
    return field;
}

template <typename T>
struct Case {
    const char* json;
    std::optional<T> expected;  // nullopt: the parse fails
};

TEST(JsonRead, WholeNumbers) {
    // Strings count when the whole text is one integer with at most one sign. 12.0 and 1e2 are
    // refused although their values are whole, because the JSON parser stores them as floating
    // point. 2147483648 is one past INT32_MAX and must fail, not wrap.
    const Case<std::int32_t> ints[] = {
        {"12", 12},
        {R"("12")", 12},
        {R"("-3")", -3},
        {R"("+4")", 4},
        {"-2147483648", INT32_MIN},
        {R"("2147483647")", INT32_MAX},
        {"2147483648", std::nullopt},
        {R"("99999999999")", std::nullopt},
        {"12.0", std::nullopt},
        {R"("12.5")", std::nullopt},
        {"1e2", std::nullopt},
        {R"("abc")", std::nullopt},
        {R"("")", std::nullopt},
        {R"(" 12")", std::nullopt},
        {R"("+-1")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : ints) EXPECT_EQ(ReadV<std::int32_t>(c.json), c.expected) << c.json;

    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through double would give
    // ...992. 9223372036854775808 is 2^63, which the parser keeps as unsigned, so it needs a range
    // check before it is stored as signed.
    const Case<std::int64_t> longs[] = {
        {"9007199254740993", 9007199254740993},
        {R"("9223372036854775807")", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"1.5", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : longs) EXPECT_EQ(ReadV<std::int64_t>(c.json), c.expected) << c.json;
}

TEST(JsonRead, RealNumbers) {
    // The comparison is exact, without tolerance. 1e39 parses as a double but exceeds the largest
    // float, about 3.4e38, and is refused rather than becoming infinity.
    const Case<float> floats[] = {
        {"1.5", 1.5f},
        {"3", 3.0f},
        {"-0.25", -0.25f},
        {R"("2.25")", 2.25f},
        {R"("1e3")", 1000.0f},
        {R"("+7")", 7.0f},
        {R"("7")", 7.0f},
        {"0.1", 0.1f},
        {R"("abc")", std::nullopt},
        {R"("nan")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("1.5x")", std::nullopt},
        {"1e39", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : floats) EXPECT_EQ(ReadV<float>(c.json), c.expected) << c.json;
}

TEST(JsonRead, TruthValues) {
    // Only the two words count, in any letter case; 1 is refused both as a number and as text.
    const Case<bool> bools[] = {
        {"true", true},           {"false", false},       {R"("true")", true},        {R"("TRUE")", true},
        {R"("False")", false},    {R"("fAlSe")", false},  {R"("yes")", std::nullopt}, {"1", std::nullopt},
        {R"("1")", std::nullopt}, {"null", std::nullopt},
    };
    for (const auto& c : bools) EXPECT_EQ(ReadV<bool>(c.json), c.expected) << c.json;
}

TEST(JsonRead, TextAndNull) {
    const Case<std::string> texts[] = {
        {R"("Layla")", "Layla"}, {R"("")", ""},        {"12", "12"},         {"true", "true"},
        {"null", std::nullopt},  {"{}", std::nullopt}, {"[]", std::nullopt},
    };
    // Starting from "old" shows a reader that returns without writing, since no row expects that
    // text.
    for (const auto& c : texts) EXPECT_EQ(ReadV<std::string>(c.json, "old"), c.expected) << c.json;

    // Only where the caller allows it does null read, as the empty text.
    const json doc = json::parse(R"({"name": null})");
    std::string name = "old";
    EXPECT_TRUE(JsonReader(doc).Read("name", name, NullIs::Empty));
    EXPECT_EQ(name, "");
}

TEST(JsonRead, MissingKeyLeavesTheField) {
    const json doc = json::parse(R"({"other": 1})");
    const JsonReader r(doc);
    // The start values differ from what a cleared field would hold, so a reader that resets the
    // field before looking up the key is caught. An absent key returns false, while a null value
    // raises ParseError by default.
    std::int32_t i = 5;
    std::int64_t l = 6;
    float f = 7.5f;
    bool b = true;
    std::string s = "kept";
    std::int64_t rounded = 8;
    EXPECT_FALSE(r.Read("v", i));
    EXPECT_FALSE(r.Read("v", l));
    EXPECT_FALSE(r.Read("v", f));
    EXPECT_FALSE(r.Read("v", b));
    EXPECT_FALSE(r.Read("v", s));
    EXPECT_FALSE(r.ReadRounded("v", rounded));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(l, 6);
    EXPECT_EQ(f, 7.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(rounded, 8);
    EXPECT_EQ(r.Child("v"), std::nullopt);
}

TEST(JsonRead, RoundedReadsGoHalfToEven) {
    // Ties go to the even neighbour: 12.5 lies between 12 and 13 and gives 12, 13.5 gives 14, and
    // 123456789.5 gives 123456790. 1e30 is beyond the 64-bit range and is refused.
    const Case<std::int64_t> cases[] = {
        {"12.5", 12},
        {"13.5", 14},
        {"-2.5", -2},
        {"12.4", 12},
        {"12.6", 13},
        {R"("12.5")", 12},
        {"100", 100},
        {"0.5", 0},
        {"1.5", 2},
        // A balance above 2^24 must not pick up single-precision error.
        {"16777217", 16777217},
        {"123456789.5", 123456790},
        {R"("coins")", std::nullopt},
        {"null", std::nullopt},
        {"1e30", std::nullopt},
    };
    for (const auto& c : cases) {
        const json doc = json::parse(R"({"coins": )" + std::string(c.json) + "}");
        std::int64_t coins = -1;
        std::optional<std::int64_t> got;
        try {
            JsonReader(doc).ReadRounded("coins", coins);
            // Reached only when the read did not throw, so got stays nullopt for a refused value.
            got = coins;
        } catch (const ParseError&) {}
        EXPECT_EQ(got, c.expected) << c.json;
    }
}

TEST(JsonRead, LenientRealKeepsTheFieldOnNonNumbers) {
    const struct {
        const char* json;
        float expected;
    } cases[] = {{R"("9.99")", 9.99f}, {"4", 4.0f}, {R"("free")", 0.0f}, {"null", 0.0f}, {"{}", 0.0f}};
    // The last three rows expect 0, the value price starts with. The same null makes Read raise
    // ParseError, but here nothing may be thrown.
    for (const auto& c : cases) {
        const json doc = json::parse(R"({"package_price": )" + std::string(c.json) + "}");
        float price = 0.0f;
        EXPECT_NO_THROW(JsonReader(doc).ReadLenient("package_price", price)) << c.json;
        EXPECT_EQ(price, c.expected) << c.json;
    }
}

TEST(JsonRead, NestedObjects) {
    const json doc = json::parse(R"({"logo": {"shape": "3", "color": 7}, "ezba": null, "tier": 5})");
    const JsonReader r(doc);
    auto logo = r.Child("logo");
    ASSERT_TRUE(logo.has_value());
    std::int32_t shape = 0, color = 0;
    logo->Read("shape", shape);
    logo->Read("color", color);
    EXPECT_EQ(shape, 3);
    EXPECT_EQ(color, 7);
    // A key that is present but holds no object is an error, unlike an absent key, for which Child
    // returns nullopt.
    EXPECT_THROW(r.Child("ezba"), ParseError);
    EXPECT_THROW(r.Child("tier"), ParseError);
    EXPECT_THROW(JsonReader(json::array()), ParseError);
}

TEST(JsonRead, ErrorsNameTheKeyButNotStructuredValues) {
    const json doc = json::parse(R"({"price": {"token": "secret"}})");
    std::int32_t price = 0;
    try {
        JsonReader(doc).Read("price", price);
        // Without this the test would pass silently if Read accepted the object.
        FAIL() << "an object is not a whole number";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.key(), "price");
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
}

}  // namespace
