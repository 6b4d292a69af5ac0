// Feeds arbitrary bytes to the game server's photo decoder with the server's limits; a
// picture it accepts must have the size it claims and re-encode as PNG.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/gameserver/Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    auto image = gameserver::DecodePng(bytes, 1u << 20, 1024);
    if (!image) return 0;
    if (image->width < 1 || image->height < 1 || image->width > 1024 || image->height > 1024 ||
        image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 4) {
        __builtin_trap();
    }
    if (gameserver::EncodePng(*image).empty()) __builtin_trap();
    return 0;
}
