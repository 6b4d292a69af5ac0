/*
 * Converts between PNG bytes and plain 8-bit RGBA pixels through libpng's simplified API, and
 * paints catalogue badges pixel by pixel. Decoding reports failure as nullopt, encoding as an
 * empty vector; DrawItemPicture passes on what EncodePng returns, so its callers can get the empty
 * vector too. No state is kept between calls.
 */
#include "tools/gameserver/Pictures.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace gameserver {

std::optional<Rgba> DecodePng(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes, int maxSide) {
    if (bytes.empty() || bytes.size() > maxBytes) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header; the pixels wait for png_image_finish_read, which leaves room for the
    // size check in between.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Check the declared size before allocating anything for it.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxSide) ||
        image.height > static_cast<png_uint_32>(maxSide)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer from it: four bytes a pixel, so
    // 100 by 50 needs 20000.
    image.format = PNG_FORMAT_RGBA;
    Rgba out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    return out;
}

std::vector<std::uint8_t> EncodePng(const Rgba& in) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(in.width);
    image.height = static_cast<png_uint_32>(in.height);
    image.format = PNG_FORMAT_RGBA;
    // One pass into a buffer of the largest size the encoder can produce (asking for the
    // size first would compress the picture twice).
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> out(size);
    // size goes in as the capacity and comes back as the bytes written, which the resize below
    // relies on.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, in.pixels.data(), 0, nullptr)) {
        return {};
    }
    out.resize(size);
    out.shrink_to_fit();
    return out;
}

std::vector<std::uint8_t> DrawItemPicture(const std::string& category, std::int64_t id, int size) {
    std::uint64_t h = std::hash<std::string>{}(category) ^ (static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull);
    // Seven bits of h give 96 to 223, so the inverse used for the other stripes, 255 - v, runs
    // from 32 to 159 and differs from v unless v is near the middle.
    auto channel = [&](int shift) { return static_cast<std::uint8_t>(64 + ((h >> shift) & 0x7F) + 32); };
    const std::uint8_t r = channel(0), g = channel(8), b = channel(16);
    const int stripes = 2 + static_cast<int>((h >> 24) % 5);
    Rgba img;
    img.width = img.height = size;
    img.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    // For size 128 the centre is 63.5 and the radius 58.88; a corner lies about 89.8 away, so it
    // ends up transparent.
    const double c = (size - 1) / 2.0, radius = size * 0.46;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            double d = std::hypot(x - c, y - c);
            if (d > radius) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            // Integer division numbers the diagonal bands: with size 128 and 4 stripes, x + y from
            // 0 to 31 is band 0 and from 32 to 63 band 1, and even bands take the plain colour.
            bool band = ((x + y) * stripes / size) % 2 == 0;
            // Falls from 1.0 at the centre to 0.65 at the rim, so the products below stay within a
            // byte.
            double shade = 1.0 - 0.35 * d / radius;
            p[0] = static_cast<std::uint8_t>((band ? r : 255 - r) * shade);
            p[1] = static_cast<std::uint8_t>((band ? g : 255 - g) * shade);
            p[2] = static_cast<std::uint8_t>((band ? b : 255 - b) * shade);
            p[3] = 255;
        }
    }
    return EncodePng(img);
}

}  // namespace gameserver
