// Feeds arbitrary text to the skin tables manifest reader. Every top-level entry of an
// object ends up either as a table or as a dropped name, never both and never lost; text
// that is not an object gives nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "game/farm/SkinTables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SkinTables::Manifest m = SkinTables::ParseManifest(text, "fuzz/tables.json");
    if (!m.readable) {
        if (!m.tables.empty() || !m.dropped.empty()) __builtin_trap();
        return 0;
    }
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) __builtin_trap();
    if (m.tables.size() + m.dropped.size() != doc.size()) __builtin_trap();
    for (const auto& [name, table] : m.tables) {
        if (m.dropped.count(name)) __builtin_trap();
        const auto it = doc.find(name);
        if (it == doc.end() || !it->is_array() || it->size() != table.size()) __builtin_trap();
        for (std::size_t i = 0; i < table.size(); ++i)
            if ((*it)[i].get_ref<const std::string&>() != table[i]) __builtin_trap();
    }
    return 0;
}
