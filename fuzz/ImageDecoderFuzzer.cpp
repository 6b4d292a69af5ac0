// Feeds arbitrary bytes to the picture decoder, with small limits so claimed sizes are
// refused the same way large ones are in the game.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Texture2D.h"
#include "engine/platform/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ImageLimits limits;
    limits.maxWidth = 1024;
    limits.maxHeight = 1024;
    limits.maxPixels = 256 * 1024;
    auto tex = ImageDecoder::Decode(std::span<const std::uint8_t>(data, size), limits);
    if (tex && !tex->IsValid()) __builtin_trap();
    return 0;
}
