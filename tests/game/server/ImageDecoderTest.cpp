// Picture decoding: PNG round trip, JPEG, and input that is damaged or claims more pixels
// than allowed (refused before any pixel memory is taken).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "engine/core/Texture2D.h"
#include "engine/platform/ImageDecoder.h"

namespace {

// Makes a JPEG in memory from rows of one grey, 200 in each channel. A flat picture survives the
// lossy compression almost unchanged, so the decoded value can be checked within a small
// tolerance.
std::vector<std::uint8_t> Jpeg(int w, int h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and grows it as needed; out and size
    // are final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3, 200);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    // Destroying the compressor does not release the memory destination's buffer; it belongs to
    // the caller.
    free(out);
    return bytes;
}

TEST(ImageDecoder, PngRoundTripKeepsEveryPixel) {
    Texture2D t(3, 2);
    // At four bytes a pixel, 3 x 2 gives 24 bytes with values 0, 11, up to 253. None repeats, so a
    // swapped channel, pixel or row would show. Alpha varies too, so colours altered by it would
    // be noticed.
    for (std::size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = static_cast<std::uint8_t>(i * 11);
    const auto png = ImageDecoder::EncodePng(t);
    ASSERT_EQ(ImageDecoder::Sniff(png), ImageDecoder::Format::Png);
    const auto back = ImageDecoder::Decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, t.pixels);
}

TEST(ImageDecoder, JpegDecodesToOpaqueRgba) {
    const auto jpg = Jpeg(5, 4);
    const auto tex = ImageDecoder::Decode(jpg);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, 5);
    EXPECT_EQ(tex->height, 4);
    EXPECT_TRUE(tex->IsValid());
    // Index 3 is the first pixel's alpha. JPEG stores none, so the decoder has to fill it in as
    // opaque.
    EXPECT_EQ(tex->pixels[3], 255);
    EXPECT_NEAR(tex->pixels[0], 200, 3);
}

TEST(ImageDecoder, DamagedOrOversizedPicturesAreRefused) {
    Texture2D t(40, 30);
    const auto png = ImageDecoder::EncodePng(t);
    const auto jpg = Jpeg(40, 30);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageLimits limits;
    };
    std::vector<std::uint8_t> pngCut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    // Forty bytes hold the start marker and the 20-byte JFIF opening but stop inside the first
    // quantisation table, long before any picture data.
    std::vector<std::uint8_t> jpgCut(jpg.begin(), jpg.begin() + 40);
    std::vector<std::uint8_t> pngBadCrc = png;
    // Flips all bits of one byte and keeps the length, so unlike the cut file nothing is missing,
    // only wrong.
    pngBadCrc[png.size() / 2] ^= 0xFF;
    // A PNG header that claims 100000 x 100000 pixels.
    std::vector<std::uint8_t> huge = png;
    // Two big-endian 32-bit numbers: 0x000186A0 is 100000. They go to offset 16, after the 8-byte
    // signature and the header chunk's 4-byte length and 4-byte type, where width and height
    // stand.
    const std::uint8_t dims[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    std::memcpy(huge.data() + 16, dims, 8);
    // The last two pictures are sound and fail by their limits alone: width 40 against 39, and 40
    // x 30 = 1200 pixels against 1000.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"not a picture", {'G', 'I', 'F', '8', '9', 'a'}, {}},
        {"PNG cut in half", pngCut, {}},
        {"PNG with damaged data", pngBadCrc, {}},
        {"JPEG cut short", jpgCut, {}},
        {"PNG claiming a huge size", huge, {}},
        {"PNG over the width limit", png, ImageLimits{39, 8192, 1u << 30}},
        {"JPEG over the pixel limit", jpg, ImageLimits{8192, 8192, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A refusal has two parts, a null result and a filled-in reason, and both are checked for
        // each case.
        EXPECT_EQ(ImageDecoder::Decode(c.bytes, c.limits, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
