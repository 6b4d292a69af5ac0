// Feeds arbitrary text to the game server's request-body reader the way a handler uses it:
// parse with the element and depth limits, then read typed values. Refusals are expected;
// anything else (a crash, a sanitizer report, another exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/gameserver/Api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t limit : {std::size_t{1000}, std::size_t{64}}) {
        try {
            gameserver::Body body(text, limit);
            for (const char* key : {"id", "coins", "flag", "profile_photo", "place"}) {
                try {
                    if (!body.Has(key)) continue;
                    (void)body.Text(key, 64);
                } catch (const gameserver::Refusal&) {}
                try {
                    (void)body.Int(key, 0, 1000);
                } catch (const gameserver::Refusal&) {}
                try {
                    (void)body.Bool(key);
                } catch (const gameserver::Refusal&) {}
                try {
                    (void)body.Bytes(key, 4096);
                } catch (const gameserver::Refusal&) {}
            }
        } catch (const gameserver::Refusal&) {}
    }
    return 0;
}
