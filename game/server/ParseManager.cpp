#include "game/server/ParseManager.h"

#include <spdlog/spdlog.h>

#include "game/records/JsonRead.h"
#include "game/records/UserPrefs.h"

void ParseManager::Install() {
    UserPrefs::currentCamelLoader = [](const std::string& text) { LoadCurrentCamel(text); };
}

void ParseManager::LoadCurrentCamel(std::string_view json) {
    LoadCurrentCamel(json, UserPrefs::PlayerProfile->currentHiredCamel);
}

bool ParseManager::LoadCurrentCamel(std::string_view json, CurrentHiredCamelBO& camel) {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        spdlog::warn("CurrentCamelPrefs: stored text is not JSON; keeping the camel in use");
        return false;
    }
    // Read into a copy so that a bad value halfway leaves the record as it was.
    CurrentHiredCamelBO next = camel;
    try {
        const JsonReader r(doc);
        r.Read("isCurrentlyHired", next.isCurrentlyHired);
        r.Read("CamelId", next.CamelId);
        r.Read("CamelSubId", next.CamelSubId);
        // These six are stored as 32-bit numbers and widened.
        auto readNarrow = [&r](const char* key, std::int64_t& field) {
            std::int32_t v = 0;
            if (r.Read(key, v)) field = v;
        };
        readNarrow("JockeyId", next.JockeyId);
        readNarrow("SaddleId", next.SaddleId);
        readNarrow("ReinsId", next.ReinsId);
        readNarrow("WallTexturesId", next.WallTexturesId);
        readNarrow("WallHangingsId", next.WallHangingsId);
        readNarrow("PotsId", next.PotsId);
    } catch (const ParseError& e) {
        spdlog::warn("CurrentCamelPrefs: {}; keeping the camel in use", e.what());
        return false;
    }
    camel = next;
    return true;
}
