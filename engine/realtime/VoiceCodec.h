#pragma once
// Voice frames for the room service's voice channel: 20 ms of 48 kHz mono speech in, one
// Opus packet out, and back. The room server only relays the packets; each receiver keeps
// one decoder per speaker so a lost frame is concealed rather than heard as a click.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace realtime {

class VoiceEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kFrameSamples = kSampleRate / 50;  // 20 ms

    explicit VoiceEncoder(int bitrate = 24000);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    // One frame of kFrameSamples samples; an empty result when the codec refuses it.
    std::vector<std::uint8_t> Encode(const std::int16_t* pcm);

private:
    OpusEncoder* enc_ = nullptr;
};

class VoiceDecoder {
public:
    VoiceDecoder();
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;

    // The frame's samples, or (for an empty or damaged packet) a concealed frame of the
    // same length, so playback keeps its pace.
    std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& packet);

private:
    OpusDecoder* dec_ = nullptr;
};

}  // namespace realtime
