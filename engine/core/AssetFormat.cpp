/*
 * Parses JSON text into a document that keeps key order and writes it back in one fixed layout.
 * Format hands the root to Write, which asks OneLine for the single-line form and keeps it if it
 * fits; otherwise Write opens the bracket and calls itself for each member with a deeper indent.
 * Widths are counted in code points by Columns. Calls share no state, and a parse exception
 * becomes a false result with a message.
 */
#include "engine/core/AssetFormat.h"

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

std::size_t Columns(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the two bytes of "é" (C3 A9) count as
    // one column.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;  // code points, not bytes
    return n;
}

std::string OneLine(const json& v) {
    if (v.is_object()) {
        if (v.empty()) return "{}";
        std::string s = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            s += first ? "" : ", ";
            first = false;
            // Dumping the key as a JSON value adds its quotes and escapes.
            s += json(it.key()).dump() + ": " + OneLine(it.value());
        }
        return s + "}";
    }
    if (v.is_array()) {
        if (v.empty()) return "[]";
        std::string s = "[";
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + OneLine(v[i]);
        return s + "]";
    }
    return v.dump();
}

// Writes `v`, which starts at column `column` of a line indented by `indent` spaces; `tail`
// is what follows it on the same line ("," or "").
void Write(const json& v, std::size_t indent, std::size_t column, std::size_t tail, std::string& out) {
    const std::string line = OneLine(v);
    // Scalars and empty containers have no broken form, so they go out whole even when too wide. A
    // list at column 10 that is 109 wide and followed by a comma makes 120 and stays on one line;
    // at 110 wide it is broken up.
    if (!v.is_structured() || v.empty() || column + Columns(line) + tail <= std::size_t(AssetFormat::kColumns)) {
        out += line;
        return;
    }
    const std::string pad(indent + 2, ' ');
    if (v.is_object()) {
        out += "{\n";
        std::size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            const std::string key = json(it.key()).dump() + ": ";
            const bool last = i + 1 == v.size();
            out += pad + key;
            // The value starts after the padding and key, and each member but the last leaves one
            // column for its comma.
            Write(it.value(), indent + 2, indent + 2 + Columns(key), last ? 0 : 1, out);
            out += last ? "\n" : ",\n";
        }
        out += std::string(indent, ' ') + "}";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            const bool last = i + 1 == v.size();
            out += pad;
            Write(v[i], indent + 2, indent + 2, last ? 0 : 1, out);
            out += last ? "\n" : ",\n";
        }
        out += std::string(indent, ' ') + "]";
    }
}
}  // namespace

bool AssetFormat::Format(std::string_view text, std::string& out, std::string& error) {
    try {
        const json doc = json::parse(text.begin(), text.end());
        // Cleared only after the parse has succeeded, so invalid text leaves the caller's `out` as
        // it was.
        out.clear();
        Write(doc, 0, 0, 0, out);
        out += "\n";
        return true;
    } catch (const std::exception& e) {
        error = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
}
