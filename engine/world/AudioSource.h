#pragma once
// AudioSource: whether a sound is playing, which clip, how loud. The desktop backend makes
// it heard; headless runs keep the state so game code and tests can follow it.
//
// A clip with a known length (clipLength > 0) that does not loop stops by itself when it
// has played through; with length 0 (unknown) it plays until Stop.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class AudioSource : public Behaviour {
public:
    std::string clip;      // resource path of the sound
    float clipLength = 0;  // seconds; 0: unknown
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    int timesPlayed() const { return plays_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    bool playing_ = false;
    float time_ = 0;
    int plays_ = 0;
};
