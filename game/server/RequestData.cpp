/*
 * Keeps a request body as a list of key and value pairs and turns it into compact JSON, in full
 * for sending and reduced for the log. Every insertion goes through Add, which keeps keys unique,
 * and both serializers walk the list in order, convert values with ToJsonValue and finish in Dump.
 */
#include "game/server/RequestData.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::ordered_json ToJsonValue(const BodyValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return nullptr;
            else if constexpr (std::is_same_v<T, ByteArray>) {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                // Reserving first spares a photo's many bytes the repeated regrowth of the array.
                list.get_ref<nlohmann::ordered_json::array_t&>().reserve(v.size());
                for (std::uint8_t b : v) list.push_back(static_cast<unsigned>(b));
                return list;
            } else
                return v;
        },
        value.storage());
}

std::string Dump(const nlohmann::ordered_json& doc) {
    // With the default error handler, dump would throw on invalid UTF-8.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

RequestData::RequestData(std::initializer_list<std::pair<std::string, BodyValue>> items) {
    // Going through Add collapses repeated keys: {"a",1} then {"a",2} leaves a single "a" with 2.
    for (const auto& [k, v] : items) Add(k, v);
}

RequestData& RequestData::Add(std::string key, BodyValue value) {
    for (auto& [k, v] : items_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    // Appending may move the vector's storage, so a pointer obtained from Find must not be kept
    // across it.
    items_.emplace_back(std::move(key), std::move(value));
    return *this;
}

const BodyValue* RequestData::Find(std::string_view key) const {
    for (const auto& [k, v] : items_)
        if (k == key) return &v;
    return nullptr;
}

bool RequestData::Has(std::string_view key) const { return Find(key) != nullptr; }

bool RequestData::IsHiddenFromLog(std::string_view key) {
    static constexpr std::string_view hidden[] = {"password", "old_password", "new_password", "otp",
                                                  "token",    "fbid",         "reg_token",    "profile_photo"};
    // The match is exact and case-sensitive.
    for (std::string_view h : hidden)
        if (key == h) return true;
    return false;
}

std::string RequestData::ToJson() const {
    // Starting from object() matters for an empty body: a default-constructed document would print
    // null.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [k, v] : items_) doc[k] = ToJsonValue(v);
    return Dump(doc);
}

std::string RequestData::ToLogJson() const {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Hidden keys are dropped whole, not masked.
    for (const auto& [k, v] : items_)
        if (!IsHiddenFromLog(k)) doc[k] = ToJsonValue(v);
    return Dump(doc);
}
