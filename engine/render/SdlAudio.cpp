#include "engine/render/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/render/WavFile.h"
#include "engine/world/AudioSource.h"

namespace {

// Larger files are not sound effects or a menu loop; refusing them keeps a bad file from
// taking the memory of the game.
constexpr std::uintmax_t kMaxClipBytes = 64u << 20;
// What a clip may take once converted to the device's format: some 25 minutes of CD-quality
// stereo, far beyond any sound of the game, and well inside SDL's int byte counts.
constexpr std::size_t kMaxConvertedBytes = std::size_t(256) << 20;

int MixVolume(const AudioSource& s) {
    if (s.mute || !(s.volume > 0.0f)) return 0;
    return static_cast<int>(std::lround(std::min(1.0f, s.volume) * MIX_MAX_VOLUME));
}

}  // namespace

// A clip converted to the device's format. The chunk points into `samples` (QuickLoad),
// so the bytes live exactly as long as the chunk.
struct SdlAudio::Clip {
    std::vector<std::uint8_t> samples;
    Mix_Chunk* chunk = nullptr;
    ~Clip() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

SdlAudio::SdlAudio(const AudioOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::info("audio: no sound ({}); the game runs silent", SDL_GetError());
        return;
    }
    if (Mix_OpenAudioDevice(options.frequency, AUDIO_S16SYS, options.channels, options.bufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        spdlog::info("audio: no sound device ({}); the game runs silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_QuerySpec(&deviceFrequency_, &deviceFormat_, &deviceChannels_);
    owner_.assign(static_cast<std::size_t>(Mix_AllocateChannels(std::max(1, options.mixChannels))), ObjectHandle{});
    open_ = true;
    spdlog::debug("audio: {} Hz, {} channels, driver {}", deviceFrequency_, deviceChannels_,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    StopAll();
    clips_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::StopAll() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(owner_.begin(), owner_.end(), ObjectHandle{});
    for (auto& [h, t] : tracks_) t.channel = -1;
}

bool SdlAudio::Owns(ObjectHandle source, int channel) const {
    return channel >= 0 && static_cast<std::size_t>(channel) < owner_.size() && owner_[channel] == source &&
           Mix_Playing(channel);
}

void SdlAudio::Halt(ObjectHandle source, Track& t) {
    if (Owns(source, t.channel)) {
        Mix_HaltChannel(t.channel);
        owner_[t.channel] = {};
    }
    t.channel = -1;
}

SdlAudio::Clip* SdlAudio::LoadClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    std::unique_ptr<Clip>& slot = clips_[name];  // stays null when the clip fails: reported once
    if (name.empty() || !Resources::IsSafeResourcePath(name)) {
        spdlog::warn("audio: refused clip path '{}' (must be relative, without '..')", name);
        return nullptr;
    }
    const std::filesystem::path file = Resources::assetsRoot() / "audio" / (name + ".wav");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        spdlog::warn("audio: clip '{}' not found at {}; it stays silent", name, file.string());
        return nullptr;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxClipBytes) {
        spdlog::warn("audio: clip {} is unreadable or larger than {} MiB; it stays silent", file.string(),
                     kMaxClipBytes >> 20);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        spdlog::warn("audio: could not read {}; it stays silent", file.string());
        return nullptr;
    }
    std::string why;
    std::optional<WavPcm> pcm = ParseWav(bytes, &why);
    if (!pcm) {
        spdlog::warn("audio: {} is not a WAV file we play: {}; it stays silent", file.string(), why);
        return nullptr;
    }
    SDL_AudioCVT cvt;
    const SDL_AudioFormat format = pcm->bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(pcm->channels), pcm->rate, deviceFormat_,
                          static_cast<Uint8>(deviceChannels_), deviceFrequency_) < 0) {
        spdlog::warn("audio: cannot convert {}: {}", file.string(), SDL_GetError());
        return nullptr;
    }
    // SDL converts in place in a buffer len_mult times the clip (hundreds of times for a
    // low rate played on a fast stereo device) and counts its bytes in an int: a clip that
    // would not fit is refused rather than overflowing that count or the memory.
    const std::size_t convertBytes = pcm->data.size() * static_cast<std::size_t>(std::max(1, cvt.len_mult));
    if (convertBytes > kMaxConvertedBytes) {
        spdlog::warn("audio: {} is too long to convert to the device's format ({} MiB); it stays silent", file.string(),
                     convertBytes >> 20);
        return nullptr;
    }
    auto clip = std::make_unique<Clip>();
    cvt.len = static_cast<int>(pcm->data.size());
    try {
        clip->samples.resize(convertBytes);
    } catch (const std::bad_alloc&) {
        spdlog::warn("audio: no memory to convert {} ({} MiB); it stays silent", file.string(), convertBytes >> 20);
        return nullptr;
    }
    std::memcpy(clip->samples.data(), pcm->data.data(), pcm->data.size());
    cvt.buf = clip->samples.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        spdlog::warn("audio: cannot convert {}: {}", file.string(), SDL_GetError());
        return nullptr;
    }
    clip->samples.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    clip->chunk = Mix_QuickLoad_RAW(clip->samples.data(), static_cast<Uint32>(clip->samples.size()));
    if (!clip->chunk) {
        spdlog::warn("audio: cannot use {}: {}", file.string(), Mix_GetError());
        return nullptr;
    }
    slot = std::move(clip);
    return slot.get();
}

void SdlAudio::Sync() {
    if (!open_) return;
    if (!Engine::Current()) {
        StopAll();
        tracks_.clear();
        return;
    }
    ++syncs_;
    for (AudioSource* src : FindObjectsOfType<AudioSource>()) {
        const ObjectHandle h = src->handle();
        Track& t = tracks_[h];
        t.seen = syncs_;
        // A source marked for destruction falls silent now, not a frame later when it is gone.
        const bool alive = src->isActiveAndEnabled() && !src->IsDestroyMarked() && !src->gameObject().IsDestroyMarked();
        const bool playing = alive && src->isPlaying();
        const int plays = src->timesPlayed();
        const bool start = playing && (!t.wasPlaying || plays != t.lastPlays);
        if (!playing || start) Halt(h, t);
        if (start) {
            if (Clip* clip = LoadClip(src->clip)) {
                // The volume is set on the free channel before it starts, so a muted sound
                // never sounds for the first buffer.
                const int ch = Mix_GroupAvailable(-1);
                if (ch >= 0 && static_cast<std::size_t>(ch) < owner_.size()) {
                    Mix_Volume(ch, MixVolume(*src));
                    if (Mix_PlayChannel(ch, clip->chunk, src->loop ? -1 : 0) == ch) {
                        t.channel = ch;
                        owner_[ch] = h;
                    }
                } else {
                    spdlog::debug("audio: all {} channels busy; '{}' not played", owner_.size(), src->clip);
                }
            }
        }
        if (Owns(h, t.channel)) Mix_Volume(t.channel, MixVolume(*src));
        t.wasPlaying = playing;
        t.lastPlays = plays;
    }
    // Sources not found any more were deleted or their objects deactivated.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.seen == syncs_) {
            ++it;
            continue;
        }
        Halt(it->first, it->second);
        it = tracks_.erase(it);
    }
}

int SdlAudio::playingCount() const {
    int n = 0;
    for (const auto& [h, t] : tracks_) n += Owns(h, t.channel) ? 1 : 0;
    return n;
}

bool SdlAudio::IsSounding(const AudioSource* source) const {
    if (!source || !open_) return false;
    auto it = tracks_.find(source->handle());
    return it != tracks_.end() && Owns(it->first, it->second.channel);
}
