/*
 * Turns compressed picture bytes into a four-channel texture, and a texture back into PNG bytes.
 * The first bytes choose the libpng or the libjpeg path; both read the header, put its size
 * through the same limit check and only then take pixel memory. A refused picture comes back as
 * null, with a text if the caller passed a place for one. libjpeg reports fatal errors through a
 * callback that must not return, so JPEG decoding is split into a function that can be jumped back
 * into and a wrapper that owns the texture and the message buffer.
 */
#include "engine/platform/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

#include "engine/core/Resources.h"
#include "engine/core/Texture2D.h"

namespace {

void SetError(std::string* out, std::string text) {
    if (out) *out = std::move(text);
}

bool WithinLimits(std::uint64_t w, std::uint64_t h, const ImageLimits& limits, std::string* error) {
    if (w == 0 || h == 0) {
        SetError(error, "picture has no pixels");
        return false;
    }
    // The side checks run first, so by the time w * h is computed both factors fit an int and the
    // 64-bit product cannot wrap. With the default limits 8192x4096 is exactly 33,554,432 pixels
    // and passes, while 8192x8192 is within both sides but fails on the pixel count.
    if (w > std::uint64_t(limits.maxWidth) || h > std::uint64_t(limits.maxHeight) || w * h > limits.maxPixels) {
        SetError(error, "picture of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the size limit");
        return false;
    }
    return true;
}

std::shared_ptr<Texture2D> DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                                     std::string* error) {
    png_image image;
    // libpng's simplified API requires a zeroed struct with the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        SetError(error, std::string("PNG: ") + image.message);
        return nullptr;
    }
    if (!WithinLimits(image.width, image.height, limits, error)) {
        // After a successful begin the image holds libpng's read state, so giving up before the
        // finish call has to release it here.
        png_image_free(&image);
        return nullptr;
    }
    // Asking for RGBA makes libpng convert palette, grey and 16-bit input itself, so the buffer is
    // four bytes per pixel whatever the file holds. The row stride of 0 in the finish call means
    // tightly packed rows from the top.
    image.format = PNG_FORMAT_RGBA;
    auto tex = std::make_shared<Texture2D>(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, tex->pixels.data(), 0, nullptr)) {
        SetError(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return nullptr;
    }
    return tex;
}

// `mgr` must stay the first member: libjpeg only knows a pointer to it, and OnJpegError casts that
// pointer back to the whole struct to reach `jump` and `message`.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. The text is formatted before the
// jump, while the state that describes the error is still in place.
void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings of damaged files are not worth a log line each

// Kept free of C++ objects with destructors: longjmp out of it must skip nothing.
bool DecodeJpegInto(std::span<const std::uint8_t> bytes, const ImageLimits& limits, Texture2D* out, std::string* error,
                    char* message) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // jpeg_std_error fills in every handler, so the two replacements have to be assigned after it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.emit_message = OnJpegMessage;
    err.message[0] = '\0';
    // The jump target has to be set before the first libjpeg call that can fail. A later error
    // lands here a second time with a non-zero value, and the text moves to the caller's buffer.
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!WithinLimits(cinfo.image_width, cinfo.image_height, limits, error)) {
        jpeg_destroy_decompress(&cinfo);
        // An empty message tells DecodeJpeg that WithinLimits has already written the reason, so
        // it is not overwritten.
        message[0] = '\0';
        return false;
    }
    // libjpeg does not convert CMYK to RGB, so those files are read as CMYK and converted below.
    // Both output formats take four bytes per pixel, which lets one stride serve both.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    *out = Texture2D(int(cinfo.output_width), int(cinfo.output_height));
    const std::size_t stride = std::size_t(cinfo.output_width) * 4u;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->pixels.data() + std::size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (cmyk) {
        // Adobe writes CMYK JPEGs inverted; libjpeg hands the stored values through.
        for (std::size_t i = 0; i + 3 < out->pixels.size(); i += 4) {
            // The stored values are inverted, so 255 means no ink and each colour is simply scaled
            // by K: 200 with K 128 gives 200 * 128 / 255 = 100. K is read first because its byte
            // becomes the opaque alpha.
            const unsigned k = out->pixels[i + 3];
            for (int c = 0; c < 3; ++c) out->pixels[i + c] = static_cast<std::uint8_t>(out->pixels[i + c] * k / 255u);
            out->pixels[i + 3] = 255;
        }
    }
    return true;
}

std::shared_ptr<Texture2D> DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                                      std::string* error) {
    auto tex = std::make_shared<Texture2D>();
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpegInto(bytes, limits, tex.get(), error, message)) {
        if (message[0] != '\0') SetError(error, std::string("JPEG: ") + message);
        return nullptr;
    }
    return tex;
}

}  // namespace

ImageDecoder::Format ImageDecoder::Sniff(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= sizeof png && std::memcmp(b.data(), png, sizeof png) == 0) return Format::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
    return Format::Unknown;
}

std::shared_ptr<Texture2D> ImageDecoder::Decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                                                std::string* error) {
    switch (Sniff(bytes)) {
        case Format::Png:
            return DecodePng(bytes, limits, error);
        case Format::Jpeg:
            return DecodeJpeg(bytes, limits, error);
        case Format::Unknown:
            break;
    }
    SetError(error, "not a PNG or JPEG picture");
    return nullptr;
}

std::shared_ptr<Texture2D> ImageDecoder::DecodeFile(const std::filesystem::path& file, const ImageLimits& limits,
                                                    std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open " + file.string());
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tex = Decode(bytes, limits, error);
    // The texture is named after the file without folder or extension: "pics/camel.png" gives
    // "camel".
    if (tex) tex->name = file.stem().string();
    return tex;
}

std::vector<std::uint8_t> ImageDecoder::EncodePng(const Texture2D& texture) {
    if (!texture.IsValid()) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(texture.width);
    image.height = static_cast<png_uint_32>(texture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes into a buffer
    // of that size and sets `size` to the bytes really written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, texture.pixels.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, texture.pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

void ImageDecoder::InstallAsTextureLoader() {
    Resources::SetTextureFileLoader([](const std::filesystem::path& file) { return DecodeFile(file); });
}
