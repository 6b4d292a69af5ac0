#pragma once
// Decodes PNG and JPEG bytes into a Texture2D (RGBA8, rows from the top).
//
//   std::shared_ptr<Texture2D> tex = ImageDecoder::Decode(bytes);   // null when refused
//
// Input comes from outside (downloads, files), so the decoder never trusts it: a picture
// whose header claims more than the limits is refused before any pixel memory is taken,
// and a damaged file gives null, never a crash. Safe to call from any thread.
//
// Implemented: PNG (libpng, every colour type), JPEG (libjpeg-turbo, grey, RGB, CMYK),
// format found from the first bytes, file decoding, PNG encoding of a texture.
// Missing: GIF, WebP, animated pictures, EXIF rotation.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct Texture2D;

struct ImageLimits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    std::uint64_t maxPixels = 32ull * 1024 * 1024;  // 128 MiB of RGBA at most
};

class ImageDecoder {
public:
    enum class Format { Unknown, Png, Jpeg };
    static Format Sniff(std::span<const std::uint8_t> bytes);

    // Null when the bytes are not a PNG or JPEG, are damaged, or exceed `limits`; `error`,
    // when given, says which.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {},
                                             std::string* error = nullptr);
    static std::shared_ptr<Texture2D> DecodeFile(const std::filesystem::path& file, const ImageLimits& limits = {},
                                                 std::string* error = nullptr);
    // The texture as an 8-bit RGBA PNG; empty when the texture is not valid.
    static std::vector<std::uint8_t> EncodePng(const Texture2D& texture);
    // Makes Resources read picture files (assets/textures) through DecodeFile, so content
    // pictures get the same checks as downloads. Whatever registers content that names
    // pictures calls it; calling it again changes nothing.
    static void InstallAsTextureLoader();
};
