#pragma once
// The body of a request to the game server: keys in the order they were added, each with a
// value written as the server expects it.
//
//   RequestData body{{"category", StoreMenuCategory::Foods}, {"item_id", 11}, {"id", UserPrefs::UserId}};
//   body.Add("skip", false);
//   body.ToJson();   // {"category":"Foods","item_id":11,"id":"<the id>","skip":false}
//
// Text goes as a JSON string, whole numbers as JSON numbers, truth values as true/false, an
// enumeration value as the string of its name (found with the ToString of its type), a byte
// array (a PNG) as a list of numbers 0 to 255, and an absent value as null. Adding a key
// that is already there replaces its value in place.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

using ByteArray = std::vector<std::uint8_t>;

class BodyValue {
public:
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, std::string, ByteArray>;

    BodyValue() : v_(nullptr) {}
    BodyValue(std::nullptr_t) : v_(nullptr) {}
    BodyValue(bool b) : v_(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) BodyValue(T n) : v_(static_cast<std::int64_t>(n)) {}
    BodyValue(std::string s) : v_(std::move(s)) {}
    BodyValue(const char* s) : v_(std::string(s ? s : "")) {}
    BodyValue(std::string_view s) : v_(std::string(s)) {}
    BodyValue(ByteArray bytes) : v_(std::move(bytes)) {}
    // Enumerations go by name; their type must provide ToString(E) (Categories.h does).
    template <typename E>
    requires std::is_enum_v<E> BodyValue(E e) : v_(std::string(ToString(e))) {}

    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

class RequestData {
public:
    RequestData() = default;
    RequestData(std::initializer_list<std::pair<std::string, BodyValue>> items);

    RequestData& Add(std::string key, BodyValue value);
    bool Has(std::string_view key) const;
    const BodyValue* Find(std::string_view key) const;
    bool empty() const { return items_.empty(); }
    const std::vector<std::pair<std::string, BodyValue>>& items() const { return items_; }

    // The body as sent: compact JSON, UTF-8 (text that is not valid UTF-8 has the bad bytes
    // replaced, so a stray byte never stops a request). An empty body is "{}".
    std::string ToJson() const;
    // The same with the values of secret or bulky keys left out, for the log.
    std::string ToLogJson() const;
    // Keys whose values never reach the log: passwords, one-time codes, tokens, the
    // social-login token, the push token, and photo bytes.
    static bool IsHiddenFromLog(std::string_view key);

private:
    std::vector<std::pair<std::string, BodyValue>> items_;
};
