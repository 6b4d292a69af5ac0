/*
 * Converts decoded JSON values into typed fields under one strict set of rules. A JsonReader finds
 * a key in its object and passes the value to the JsonValue function for the field's type, which
 * in turn relies on the private helpers for digits, decimals and ranges. A value that breaks the
 * rules ends in a ParseError naming its key, except in ReadLenient, which reports false. The
 * reader holds no state besides a pointer to the object, so keys may be read in any order.
 */
#include "game/records/JsonRead.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

using nlohmann::json;

[[noreturn]] void Fail(std::string_view what, const std::string& problem) {
    throw ParseError(std::string(what), problem);
}

// Short, and never the contents of an object or list: those may carry a token.
std::string Describe(const json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_null()) return "null";
    std::string text = v.dump();
    // 37 characters plus the three dots keep the text at 40.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// std::from_chars accepts a minus sign but no plus, so a leading plus is removed first. The test
// after it stops "+-5" from being read as -5.
std::optional<std::int64_t> DigitsToLong(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Parsing stops at the first character that does not fit, so the end must be checked too:
    // "12.5" would otherwise pass as 12. A number too large for 64 bits is reported through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> TextToDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // std::from_chars also understands "inf" and "nan", hence the finite check.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A JSON number or numeric string as a double; nullopt for anything else.
std::optional<double> NumberOf(const json& v) {
    if (v.is_number_integer() || v.is_number_float()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v.is_string()) return TextToDouble(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::int64_t LongOf(const json& v, std::string_view what) {
    // The library counts unsigned numbers as integers too, so this case must come first. Above
    // 9223372036854775807 a plain conversion to the signed type would wrap to a negative number.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            Fail(what, "whole number out of range: " + Describe(v));
        return v.get<std::int64_t>();
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_string())
        if (auto n = DigitsToLong(v.get_ref<const std::string&>())) return *n;
    // Floats end here as well, so 12.0 is refused instead of being cut to 12.
    Fail(what, "not a whole number: " + Describe(v));
}

}  // namespace

// The base class is built before key_, so the message is composed while key still holds its text;
// only then is key moved into the member.
ParseError::ParseError(std::string key, const std::string& problem)
    : std::runtime_error(key.empty() ? problem : "\"" + key + "\": " + problem), key_(std::move(key)) {}

namespace JsonValue {

std::int64_t ToLong(const json& v, std::string_view what) { return LongOf(v, what); }

std::int32_t ToInt(const json& v, std::string_view what) {
    const std::int64_t n = LongOf(v, what);
    // The value is read as 64 bits first, so 3000000000 is reported as out of range and not
    // silently wrapped.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        Fail(what, "whole number out of range: " + Describe(v));
    return static_cast<std::int32_t>(n);
}

float ToFloat(const json& v, std::string_view what) {
    const auto d = NumberOf(v);
    if (!d) Fail(what, "not a number: " + Describe(v));
    const float f = static_cast<float>(*d);
    // 1e39 is a finite double but lies beyond the float range of about 3.4e38, so the result is
    // tested again after narrowing.
    if (!std::isfinite(f)) Fail(what, "number out of range: " + Describe(v));
    return f;
}

bool ToBool(const json& v, std::string_view what) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) {
        std::string lower = v.get<std::string>();
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; the cast prevents that.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "true") return true;
        if (lower == "false") return false;
    }
    Fail(what, "not true or false: " + Describe(v));
}

std::string ToText(const json& v, std::string_view what, NullIs null) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) {
        if (null == NullIs::Empty) return {};
        Fail(what, "null where text is required");
    }
    if (v.is_number() || v.is_boolean()) return v.dump();
    Fail(what, "not text: " + Describe(v));
}

std::int64_t RoundHalfToEven(double value) {
    // nearbyint rounds to even under the default rounding mode, which the game never changes.
    const double r = std::nearbyint(value);
    // Converting a NaN or an out-of-range double to an integer is undefined, so these cases are
    // settled before the cast. 9.2e18 lies just under the 64-bit limit of about 9.223e18. Unlike
    // ToRoundedLong, which throws, this function saturates: 1e19 gives the largest 64-bit value.
    if (std::isnan(r)) return 0;
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(r);
}

std::int64_t ToRoundedLong(const json& v, std::string_view what) {
    // Read in double precision: a float would already round balances above 2^24.
    const auto d = NumberOf(v);
    if (!d) Fail(what, "not a number: " + Describe(v));
    const double r = std::nearbyint(*d);
    if (!(r >= -9.2e18 && r <= 9.2e18)) Fail(what, "number out of range: " + Describe(v));
    return static_cast<std::int64_t>(r);
}

}  // namespace JsonValue

JsonReader::JsonReader(const json& object) : object_(&object) {
    if (!object.is_object()) throw ParseError("", "expected a JSON object, got " + Describe(object));
}

// A key holding JSON null counts as found, so Has is true for it and the conversion decides
// whether null is allowed. The pointer refers into the caller's object and is not a copy.
const json* JsonReader::Find(std::string_view key) const {
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

bool JsonReader::Has(std::string_view key) const { return Find(key) != nullptr; }

bool JsonReader::Read(std::string_view key, std::int32_t& field) const {
    const json* v = Find(key);
    if (!v) return false;
    // The conversion runs before the assignment, so a value that throws leaves this field as it
    // was. Fields read earlier keep their new values, which is why a caller must discard a record
    // after a ParseError. The other throwing reads work the same way.
    field = JsonValue::ToInt(*v, key);
    return true;
}

bool JsonReader::Read(std::string_view key, std::int64_t& field) const {
    const json* v = Find(key);
    if (!v) return false;
    field = JsonValue::ToLong(*v, key);
    return true;
}

bool JsonReader::Read(std::string_view key, float& field) const {
    const json* v = Find(key);
    if (!v) return false;
    field = JsonValue::ToFloat(*v, key);
    return true;
}

bool JsonReader::Read(std::string_view key, bool& field) const {
    const json* v = Find(key);
    if (!v) return false;
    field = JsonValue::ToBool(*v, key);
    return true;
}

bool JsonReader::Read(std::string_view key, std::string& field, NullIs null) const {
    const json* v = Find(key);
    if (!v) return false;
    field = JsonValue::ToText(*v, key, null);
    return true;
}

bool JsonReader::ReadRounded(std::string_view key, std::int64_t& field) const {
    const json* v = Find(key);
    if (!v) return false;
    field = JsonValue::ToRoundedLong(*v, key);
    return true;
}

bool JsonReader::ReadLenient(std::string_view key, float& field) const {
    const json* v = Find(key);
    if (!v) return false;
    const auto d = NumberOf(*v);
    // False covers a missing key, a non-number and a number too large for a float; the field keeps
    // its value in all three.
    if (!d || !std::isfinite(static_cast<float>(*d))) return false;
    field = static_cast<float>(*d);
    return true;
}

std::optional<JsonReader> JsonReader::Child(std::string_view key) const {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) throw ParseError(std::string(key), "expected an object, got " + Describe(*v));
    // The child points into the parent's JSON, so it depends on the same object staying alive.
    return JsonReader(*v);
}
