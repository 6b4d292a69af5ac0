/*
 * Walks the chunks of a WAV held in memory, noting the format fields and where the samples lie,
 * and judges them only after the walk, so the two chunks may come in either order. Other chunks
 * are skipped by their size, and samples are copied out once every check has passed.
 */
#include "engine/render/WavFile.h"

#include <cstring>

namespace {
// Built byte by byte, so host byte order and alignment do not matter. The top byte is widened to
// unsigned first, because 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::optional<WavPcm> ParseWav(std::span<const std::uint8_t> b, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    bool haveFmt = false;
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    // pos never exceeds b.size() here, or the unsigned subtraction would wrap. Fewer than 8
    // trailing bytes are ignored.
    while (b.size() - pos >= 8) {
        const std::uint8_t* chunk = b.data() + pos;
        const std::size_t size = U32(chunk + 4);
        const std::size_t left = b.size() - pos - 8;
        if (size > left) return fail("a chunk runs past the end of the file");
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("the format chunk is too short");
            tag = U16(body);
            channels = U16(body + 2);
            rate = U32(body + 4);
            blockAlign = U16(body + 12);
            bits = U16(body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its
            // sub-format GUID.
            if (tag == 0xFFFE && size >= 26) tag = U16(body + 24);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            // Only the first data chunk counts; this pointer borrows from the input until the copy
            // at the end.
            data = body;
            dataSize = size;
        }
        // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
        if (pos > b.size()) break;  // the pad byte of the last chunk may be missing
    }
    if (!haveFmt) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    if (tag != 1) return fail("not PCM (compressed or floating-point samples)");
    if (channels < 1 || channels > 2) return fail("only mono and stereo are played");
    if (bits != 8 && bits != 16) return fail("only 8- and 16-bit samples are played");
    if (rate < 4000 || rate > 192000) return fail("the sample rate is out of range");
    // 16-bit stereo needs 2 * 16 / 8 = 4. Passing this also means blockAlign is not zero for the
    // remainder below.
    if (blockAlign != channels * bits / 8) return fail("the block size does not match the format");
    // Drops a partial last frame: 10 bytes in blocks of 4 become 8.
    dataSize -= dataSize % blockAlign;
    if (dataSize == 0) return fail("no samples");
    WavPcm pcm;
    pcm.bitsPerSample = bits;
    pcm.channels = channels;
    pcm.rate = static_cast<int>(rate);
    pcm.data.assign(data, data + dataSize);
    return pcm;
}
