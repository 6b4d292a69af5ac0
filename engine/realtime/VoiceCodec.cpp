/*
 * Wraps an Opus encoder and decoder for mono frames of 960 samples, each codec owned by its object
 * from constructor to destructor. Both carry state from one call to the next, so every stream
 * needs its own object and its frames in order. A codec that cannot start throws, while a bad
 * frame yields an empty packet or concealed samples.
 */
#include "engine/realtime/VoiceCodec.h"

#include <opus/opus.h>

#include <stdexcept>

#include "engine/realtime/Protocol.h"

namespace realtime {

VoiceEncoder::VoiceEncoder(int bitrate) {
    int err = 0;
    enc_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &err);
    if (err != OPUS_OK || !enc_) throw std::runtime_error("the voice encoder could not start");
    opus_encoder_ctl(enc_, OPUS_SET_BITRATE(bitrate));
    // Frames travel unreliably: let the decoder rebuild a lost one from the next.
    opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(10));
}

VoiceEncoder::~VoiceEncoder() {
    if (enc_) opus_encoder_destroy(enc_);
}

std::vector<std::uint8_t> VoiceEncoder::Encode(const std::int16_t* pcm) {
    std::vector<std::uint8_t> out(Limits::kMaxVoiceFrameBytes);
    // Reads exactly kFrameSamples samples from pcm. The buffer size also caps the packet at
    // kMaxVoiceFrameBytes, and the result is the byte count used.
    const int n = opus_encode(enc_, pcm, kFrameSamples, out.data(), static_cast<opus_int32>(out.size()));
    if (n < 0) return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

VoiceDecoder::VoiceDecoder() {
    int err = 0;
    dec_ = opus_decoder_create(VoiceEncoder::kSampleRate, 1, &err);
    if (err != OPUS_OK || !dec_) throw std::runtime_error("the voice decoder could not start");
}

VoiceDecoder::~VoiceDecoder() {
    if (dec_) opus_decoder_destroy(dec_);
}

std::vector<std::int16_t> VoiceDecoder::Decode(const std::vector<std::uint8_t>& packet) {
    std::vector<std::int16_t> pcm(VoiceEncoder::kFrameSamples);
    // An empty packet is marked invalid without a call, which leads it to the same concealment as
    // a damaged one.
    int n = packet.empty() ? OPUS_INVALID_PACKET
                           : opus_decode(dec_, packet.data(), static_cast<opus_int32>(packet.size()), pcm.data(),
                                         VoiceEncoder::kFrameSamples, 0);
    // Null data tells Opus the packet was lost; it extrapolates 960 samples from its state.
    if (n < 0) n = opus_decode(dec_, nullptr, 0, pcm.data(), VoiceEncoder::kFrameSamples, 0);
    // If concealment fails too, the full buffer length is still returned.
    pcm.resize(n < 0 ? VoiceEncoder::kFrameSamples : static_cast<std::size_t>(n));
    return pcm;
}

}  // namespace realtime
