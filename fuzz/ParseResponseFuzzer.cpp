// Feeds arbitrary answers to every parser. The first byte picks the parser, the rest is the
// answer text. Runs without an engine, so the parsers' follow-up requests and picture
// downloads are skipped: nothing leaves the process.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <spdlog/spdlog.h>

#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    ParseManager::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<ParseManager::ParserType>(data[0] % ParseManager::ParserTypeCount);
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    ParseManager::ParseResponse(answer, type, nullptr);
    // Readers that follow the parsers on the state they leave.
    ParseManager::SetDefaultCamelData();
    ParseManager::LoadCurrentCamel(answer);
    // Keep the state from growing across runs (owned lists are bounded by their answers,
    // but a fresh profile keeps each run comparable).
    if (data[0] & 0x80) {
        UserPrefs::Store.clear();
        UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    }
    return 0;
}
