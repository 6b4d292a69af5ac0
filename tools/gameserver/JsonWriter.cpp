#include "tools/gameserver/JsonWriter.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace gameserver {

JsonWriter& JsonWriter::Open(char open) {
    Separate();
    out_ += open;
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::End(char close) {
    out_ += close;
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    Separate();
    out_ += '"';
    out_ += key;
    out_ += "\":";
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t v) {
    Separate();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::Real(double v) {
    Separate();
    if (!std::isfinite(v)) {
        out_ += "null";
        return *this;
    }
    // nlohmann's own shortest form, so the text is the one its dump() writes.
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    Separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Text(std::string_view v) {
    Separate();
    // Most texts are plain printable ASCII and go as they are; the rest take nlohmann's
    // own escaping, so both forms agree to the byte.
    bool plain = true;
    for (unsigned char ch : v)
        if (ch < 0x20 || ch >= 0x80 || ch == '"' || ch == '\\') {
            plain = false;
            break;
        }
    if (plain) {
        out_ += '"';
        out_ += v;
        out_ += '"';
    } else {
        out_ += nlohmann::json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return *this;
}

}  // namespace gameserver
