#pragma once
// Reading the sound clips of the game: RIFF/WAVE files of plain PCM. Internal to
// engine/render; the SDL backend converts what this gives to its device's format.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Interleaved little-endian samples as they are in the file: unsigned 8-bit or signed
// 16-bit, one or two channels; `data` holds whole frames only and is never empty.
struct WavPcm {
    int bitsPerSample = 0;  // 8 or 16
    int channels = 0;       // 1 or 2
    int rate = 0;           // samples per second per channel, 4000..192000
    std::vector<std::uint8_t> data;
};

// Reads `bytes` strictly: every chunk must lie inside them and the format must be one we
// play. Nothing (with the reason in `why`) for anything else.
std::optional<WavPcm> ParseWav(std::span<const std::uint8_t> bytes, std::string* why);
