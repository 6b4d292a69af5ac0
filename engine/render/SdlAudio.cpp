#include "engine/render/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/world/AudioSource.h"

namespace {

// Larger files are not sound effects or a menu loop; refusing them keeps a bad file from
// taking the memory of the game.
constexpr std::uintmax_t kMaxClipBytes = 64u << 20;

struct Pcm {
    std::uint16_t format = 0;  // AUDIO_U8 or AUDIO_S16LSB
    int channels = 0;
    int rate = 0;
    std::vector<std::uint8_t> data;
};

std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A RIFF/WAVE file of plain PCM, read strictly: every chunk must lie inside the file and
// the format must be one we convert. `why` says what was wrong.
std::optional<Pcm> ParseWav(const std::vector<std::uint8_t>& b, std::string* why) {
    auto fail = [&](const char* reason) {
        *why = reason;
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
            data = body;
            dataSize = size;
        }
        pos += 8 + size + (size & 1);
        if (pos > b.size()) break;  // the pad byte of the last chunk may be missing
    }
    if (!haveFmt) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    if (tag != 1) return fail("not PCM (compressed or floating-point samples)");
    if (channels < 1 || channels > 2) return fail("only mono and stereo are played");
    if (bits != 8 && bits != 16) return fail("only 8- and 16-bit samples are played");
    if (rate < 4000 || rate > 192000) return fail("the sample rate is out of range");
    if (blockAlign != channels * bits / 8) return fail("the block size does not match the format");
    dataSize -= dataSize % blockAlign;
    if (dataSize == 0) return fail("no samples");
    Pcm pcm;
    pcm.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    pcm.channels = channels;
    pcm.rate = static_cast<int>(rate);
    pcm.data.assign(data, data + dataSize);
    return pcm;
}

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
    std::optional<Pcm> pcm = ParseWav(bytes, &why);
    if (!pcm) {
        spdlog::warn("audio: {} is not a WAV file we play: {}; it stays silent", file.string(), why);
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, pcm->format, static_cast<Uint8>(pcm->channels), pcm->rate, deviceFormat_,
                          static_cast<Uint8>(deviceChannels_), deviceFrequency_) < 0) {
        spdlog::warn("audio: cannot convert {}: {}", file.string(), SDL_GetError());
        return nullptr;
    }
    auto clip = std::make_unique<Clip>();
    cvt.len = static_cast<int>(pcm->data.size());
    clip->samples.resize(pcm->data.size() * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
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
