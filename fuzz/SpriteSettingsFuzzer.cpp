// Feeds arbitrary sidecar text to the sprite settings reader, for a sprite whose size the
// first four bytes choose (two little-endian 16-bit numbers). A refused sidecar must leave
// the sprite as it was; an accepted one gives a border that fits the picture and a
// positive, finite scale.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/core/Resources.h"
#include "engine/core/Sprite.h"

namespace {
bool Inset(float v) { return std::isfinite(v) && v >= 0; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const float width = static_cast<float>(data[0] | (data[1] << 8));
    const float height = static_cast<float>(data[2] | (data[3] << 8));
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    Sprite sprite;
    sprite.name = "Fuzz";
    sprite.rect = Rect(0, 0, width, height);
    // Settings from before, so "unchanged" is not the same as "default".
    sprite.border = {width / 4, height / 8, width / 4, height / 8};
    sprite.pixelsPerUnit = 64;
    const Sprite before = sprite;

    std::string error;
    if (!Resources::ApplySpriteSettings(text, sprite, error)) {
        if (error.empty()) __builtin_trap();
        if (!(sprite.border == before.border) || sprite.pixelsPerUnit != before.pixelsPerUnit) __builtin_trap();
    } else {
        const Sprite::Border& b = sprite.border;
        if (!Inset(b.left) || !Inset(b.bottom) || !Inset(b.right) || !Inset(b.top)) __builtin_trap();
        if (b.left + b.right > width || b.bottom + b.top > height) __builtin_trap();
        if (!std::isfinite(sprite.pixelsPerUnit) || !(sprite.pixelsPerUnit > 0)) __builtin_trap();
    }
    if (sprite.rect.width != width || sprite.rect.height != height || sprite.name != before.name) __builtin_trap();
    return 0;
}
