/*
 * Carries speech between SDL audio devices and the room client. Frames raised by the client's
 * OnVoiceFrame are decoded and summed into mix_, which the next Service clamps and queues for
 * playback. In the other direction, Service cuts captured samples into whole encoder frames and
 * sends them while talking is on. Open must succeed before sound flows, and Service has to be
 * called regularly to drain both sides.
 */
#include "engine/realtime/SdlVoice.h"

#include <SDL.h>

#include <algorithm>

#include <spdlog/spdlog.h>

namespace realtime {

namespace {
constexpr int kFrame = VoiceEncoder::kFrameSamples;
// Playback further behind than this drops the oldest speech rather than lagging on.
constexpr Uint32 kMaxQueuedBytes = VoiceEncoder::kSampleRate / 5 * sizeof(std::int16_t);  // 200 ms
}  // namespace

SdlVoice::SdlVoice(RoomClient& client) : client_(client) {
    heard_ = client_.OnVoiceFrame.Subscribe([this](const VoiceFrameInfo& f) {
        // Each user keeps a decoder, because Opus decoding carries state from one packet to the
        // next.
        auto& dec = decoders_[f.userId];
        if (!dec) dec = std::make_unique<VoiceDecoder>();
        const auto pcm = dec->Decode(f.frame);
        if (mix_.size() < pcm.size()) mix_.resize(pcm.size(), 0);
        // Sums stay wider than 16 bits until Service clamps them: 30000 + 10000 is held as 40000
        // and plays as 32767.
        for (std::size_t i = 0; i < pcm.size(); ++i) mix_[i] += pcm[i];
    });
}

SdlVoice::~SdlVoice() {
    if (capture_) SDL_CloseAudioDevice(capture_);
    if (playback_) SDL_CloseAudioDevice(playback_);
    // Open already shuts the subsystem down when it ends with no device, so this balances only a
    // successful Open.
    if (capture_ || playback_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlVoice::Open() {
    if (IsOpen()) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("voice: no audio ({})", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = VoiceEncoder::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kFrame;
    SDL_AudioSpec got{};
    // Queued devices (no callback): SDL converts to and from what the hardware wants.
    playback_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!playback_) spdlog::warn("voice: no output device ({})", SDL_GetError());
    capture_ = SDL_OpenAudioDevice(nullptr, 1, &want, &got, 0);
    if (!capture_) spdlog::warn("voice: no microphone ({}); listening only", SDL_GetError());
    // SDL opens devices paused; capture stays so until SetTalking(true).
    if (playback_) SDL_PauseAudioDevice(playback_, 0);
    if (!IsOpen()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return IsOpen();
}

void SdlVoice::SetTalking(bool talking) {
    if (talking == talking_) return;
    talking_ = talking;
    // Leftovers from before the switch would otherwise be sent at the start of the next speech.
    pending_.clear();
    if (capture_) {
        SDL_ClearQueuedAudio(capture_);
        SDL_PauseAudioDevice(capture_, talking ? 0 : 1);
    }
}

void SdlVoice::Service() {
    if (capture_ && talking_) {
        std::int16_t buf[kFrame];
        Uint32 n;
        while ((n = SDL_DequeueAudio(capture_, buf, sizeof buf)) > 0)
            pending_.insert(pending_.end(), buf, buf + n / sizeof(std::int16_t));
        std::size_t at = 0;
        // With two and a half frames pending, two are encoded and the half waits for more samples.
        for (; pending_.size() - at >= static_cast<std::size_t>(kFrame); at += kFrame) {
            auto packet = encoder_.Encode(pending_.data() + at);
            if (!packet.empty()) {
                client_.SendVoiceFrame(packet);
                ++sent_;
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (!mix_.empty()) {
        if (playback_) {
            std::vector<std::int16_t> out(mix_.size());
            for (std::size_t i = 0; i < mix_.size(); ++i)
                out[i] = static_cast<std::int16_t>(std::clamp(mix_[i], -32768, 32767));
            // This empties the whole queue, so playback resumes with the newest block.
            if (SDL_GetQueuedAudioSize(playback_) > kMaxQueuedBytes) SDL_ClearQueuedAudio(playback_);
            SDL_QueueAudio(playback_, out.data(), static_cast<Uint32>(out.size() * sizeof(std::int16_t)));
            ++played_;
        }
        mix_.clear();
    }
}

bool SdlVoice::KeyHeld(char letter) {
    if (letter < 'a' || letter > 'z') return false;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // SDL's letter scancodes are consecutive, so 'c' reads SDL_SCANCODE_A + 2, a physical key
    // position whatever the layout.
    return keys && keys[SDL_SCANCODE_A + (letter - 'a')];
}

}  // namespace realtime
