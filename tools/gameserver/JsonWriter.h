#pragma once
// JsonWriter: writes JSON text straight into a string, byte for byte in the form
// nlohmann's dump() gives the same document (compact, shortest round-trip numbers with
// ".0" on whole doubles, the same escapes), without building a document first. For the
// large answers that are read far more often than anything else ("/users/id").
//
//   JsonWriter w(out);
//   w.Object().Key("status").Bool(true).Key("list").Array().Int(1).Int(2).End().End();
//
// The caller keeps the nesting right; keys are the program's own literals, written as
// they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& Object() { return Open('{'); }
    JsonWriter& Array() { return Open('['); }
    // Closes the innermost object or array.
    JsonWriter& End(char close);
    JsonWriter& EndObject() { return End('}'); }
    JsonWriter& EndArray() { return End(']'); }
    JsonWriter& Key(std::string_view key);

    JsonWriter& Int(std::int64_t v);
    // NaN and infinities are written as null, as nlohmann does.
    JsonWriter& Real(double v);
    JsonWriter& Bool(bool v);
    // Invalid UTF-8 becomes U+FFFD rather than failing the whole answer.
    JsonWriter& Text(std::string_view v);

private:
    JsonWriter& Open(char open);
    void Separate() {
        if (needComma_) out_ += ',';
        needComma_ = true;
    }

    std::string& out_;
    bool needComma_ = false;
};

}  // namespace gameserver
