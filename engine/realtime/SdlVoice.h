#pragma once
// The desktop's voice chat: captures the default microphone through SDL2 while
// push-to-talk is held, sends 20 ms Opus frames to the room client's voice room, and plays
// what the others say on the default output, one decoder per speaker, mixed.
//
// Headless runs and tests do without it and send generated frames (VoiceEncoder).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/realtime/RoomClient.h"
#include "engine/realtime/VoiceCodec.h"

namespace realtime {

class SdlVoice {
public:
    explicit SdlVoice(RoomClient& client);
    ~SdlVoice();
    SdlVoice(const SdlVoice&) = delete;
    SdlVoice& operator=(const SdlVoice&) = delete;

    // Opens the devices; false (with the reason logged) when there is no audio.
    bool Open();
    bool IsOpen() const { return capture_ != 0 || playback_ != 0; }
    // Push-to-talk: frames are sent only while it is held.
    void SetTalking(bool talking);
    // Whether the keyboard's key of that letter ('a' to 'z') is held in the focused window.
    static bool KeyHeld(char letter);
    bool Talking() const { return talking_; }
    // Once a frame: sends what was captured, plays what was received.
    void Service();
    std::uint64_t FramesSent() const { return sent_; }
    std::uint64_t FramesPlayed() const { return played_; }

private:
    RoomClient& client_;
    std::uint32_t capture_ = 0, playback_ = 0;
    bool talking_ = false;
    VoiceEncoder encoder_;
    std::map<std::string, std::unique_ptr<VoiceDecoder>> decoders_;
    std::vector<std::int16_t> pending_;  // captured samples not yet a whole frame
    std::vector<std::int32_t> mix_;      // received speech of this Service, summed
    Subscription heard_;
    std::uint64_t sent_ = 0, played_ = 0;
};

}  // namespace realtime
