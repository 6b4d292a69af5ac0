#pragma once
// How every parser takes values out of decoded JSON. Only parsers include this header;
// records stay free of the JSON library.
//
// The rule, by the type of the field being filled:
//   int / long  a JSON integer, or a string of digits with an optional sign ("12", "-3");
//               the value must fit the field. 12.0 or "12.5" do not parse.
//   float       any JSON number, or a string holding a decimal number ("1.5", "2e3").
//               Infinite or NaN values do not parse.
//   bool        JSON true/false, or the strings "true"/"false" in any letter case.
//   text        a JSON string; a number or a bool gives its text form ("12", "true").
//   rounded     (ReadRounded) a number read as a real number and rounded to the nearest
//               whole number, halves to even: 12.5 gives 12, 13.5 gives 14.
// A missing key leaves the field untouched. A JSON null is accepted only where the caller
// says so (ReadText with NullIs::Empty gives ""); anywhere else, and for any value that does
// not parse, the reader throws ParseError. Parsers catch it at their boundary and treat the
// whole answer as failed, so one bad value never leaves a half-believed record behind
// unnoticed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class ParseError : public std::runtime_error {
public:
    ParseError(std::string key, const std::string& problem);
    // The key whose value did not parse ("" for the object itself).
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

enum class NullIs { Error, Empty };

// Reads the members of one JSON object. The reader keeps a reference: the object must
// outlive it.
class JsonReader {
public:
    // Throws ParseError when `object` is not a JSON object.
    explicit JsonReader(const nlohmann::json& object);

    bool Has(std::string_view key) const;
    // The raw value, or nullptr when the key is missing (lists, custom handling).
    const nlohmann::json* Find(std::string_view key) const;

    // Each returns true when the key was present (and the field was written).
    bool Read(std::string_view key, std::int32_t& field) const;
    bool Read(std::string_view key, std::int64_t& field) const;
    bool Read(std::string_view key, float& field) const;
    bool Read(std::string_view key, bool& field) const;
    bool Read(std::string_view key, std::string& field, NullIs null = NullIs::Error) const;
    bool ReadRounded(std::string_view key, std::int64_t& field) const;
    // The one lenient read: a value that is not a number leaves the field and is no error.
    bool ReadLenient(std::string_view key, float& field) const;

    // The nested object under `key`; nullopt when missing. Anything else than an object
    // (null included) throws ParseError.
    std::optional<JsonReader> Child(std::string_view key) const;

    const nlohmann::json& Json() const { return *object_; }

private:
    const nlohmann::json* object_;
};

// The same conversions for a single value (list elements, stored texts). `what` names the
// value in the error.
namespace JsonValue {
std::int32_t ToInt(const nlohmann::json& v, std::string_view what);
std::int64_t ToLong(const nlohmann::json& v, std::string_view what);
float ToFloat(const nlohmann::json& v, std::string_view what);
bool ToBool(const nlohmann::json& v, std::string_view what);
std::string ToText(const nlohmann::json& v, std::string_view what, NullIs null = NullIs::Error);
std::int64_t ToRoundedLong(const nlohmann::json& v, std::string_view what);
// Halves to even, as every prize and balance in the game is rounded.
std::int64_t RoundHalfToEven(double value);
}  // namespace JsonValue
