#pragma once
// The sound backend (SDL2_mixer): makes the mixer follow the AudioSources of the loaded
// scenes. Once a frame, after Engine::Tick:
//
//   SdlAudio audio;                               // opens the default device, or stays silent
//   auto hook = engine.AddEndOfFrameHook([&] { audio.Sync(); });
//
// What Sync does for each AudioSource on an alive object (the kept scene included):
//   starts         when it starts playing, or is played again (timesPlayed moved on) while
//                  playing: its clip from the start, on a free channel, looping if `loop`;
//   stops          when it stops playing, is disabled, its object is deactivated, or it is
//                  destroyed (sources are tracked by handle, so a deleted one is noticed);
//   volume         volume x (mute ? 0 : 1), every frame, so turning sound off silences
//                  what already plays.
// Clips are files `<assets>/audio/<clip>.wav` (Resources::assetsRoot()), loaded once and
// kept. A clip path that is unsafe, missing or not a WAV we read is logged once and the
// source stays silent. WAV files are parsed here, strictly, before SDL sees a sample: PCM
// 8 or 16 bit, 1 or 2 channels, chunks within the file; anything else is refused.
//
// With no audio device (a server, a container, SDL_AUDIODRIVER unset on a headless box)
// the constructor logs one line and every call is a silent no-op.
//
// Implemented: the above, 32 channels, conversion to the device's format.
// Missing: pitch (played at 1), 3D position and panning, streaming (clips are held in
// memory whole), compressed formats.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

class AudioSource;

struct AudioOptions {
    int frequency = 44100;
    int channels = 2;  // output channels of the device
    int bufferFrames = 1024;
    int mixChannels = 32;  // sounds that can play at once
};

class SdlAudio {
public:
    explicit SdlAudio(const AudioOptions& options = {});
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when no device could be opened (everything is then a no-op).
    bool available() const { return open_; }
    // Brings the mixer in line with the sources; call once a frame.
    void Sync();
    // Silences every channel now (also done by the destructor). Sources that still play stay
    // silent until they are played again.
    void StopAll();

    // How many sources have a channel playing their clip right now.
    int playingCount() const;
    // Whether the clip of `source` is sounding on a channel.
    bool IsSounding(const AudioSource* source) const;

private:
    struct Clip;
    struct Track {
        int channel = -1;
        int lastPlays = -1;  // timesPlayed at the last Sync; -1: never seen
        bool wasPlaying = false;
        std::uint64_t seen = 0;  // the Sync that last found it
    };
    struct HandleLess {
        bool operator()(ObjectHandle a, ObjectHandle b) const {
            return a.index != b.index ? a.index < b.index : a.generation < b.generation;
        }
    };

    Clip* LoadClip(const std::string& clip);
    bool Owns(ObjectHandle source, int channel) const;
    void Halt(ObjectHandle source, Track& t);

    bool open_ = false;
    std::uint64_t syncs_ = 0;
    std::map<ObjectHandle, Track, HandleLess> tracks_;
    std::vector<ObjectHandle> owner_;                     // per mixer channel: the source it was started for
    std::map<std::string, std::unique_ptr<Clip>> clips_;  // null entry: failed, reported
    int deviceFrequency_ = 0;
    std::uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 0;
};
