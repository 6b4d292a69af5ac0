// Feeds arbitrary bytes to the sound clip reader. A clip it accepts must be one the mixer
// can take as it is: a format we play and whole frames copied from inside the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string why;
    const auto pcm = ParseWav(bytes, &why);
    if (!pcm) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (pcm->channels != 1 && pcm->channels != 2) __builtin_trap();
    if (pcm->bitsPerSample != 8 && pcm->bitsPerSample != 16) __builtin_trap();
    if (pcm->rate < 4000 || pcm->rate > 192000) __builtin_trap();
    const std::size_t frame = static_cast<std::size_t>(pcm->channels * pcm->bitsPerSample / 8);
    if (pcm->data.empty() || pcm->data.size() % frame != 0) __builtin_trap();
    // RIFF header (12), format chunk (8 + 16) and the data chunk's header (8) come with it.
    if (pcm->data.size() + 44 > size) __builtin_trap();
    if (std::search(bytes.begin(), bytes.end(), pcm->data.begin(), pcm->data.end()) == bytes.end()) __builtin_trap();
    return 0;
}
