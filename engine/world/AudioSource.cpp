/*
 * Tracks playback as a flag, a clock and a play count, without producing sound. Play restarts the
 * clock even when already playing, and Update advances it by pitch until the clip ends or wraps.
 */
#include "engine/world/AudioSource.h"

#include "engine/core/Time.h"

void AudioSource::Play() {
    playing_ = true;
    time_ = 0;
    ++plays_;
}

void AudioSource::Stop() {
    playing_ = false;
    time_ = 0;
}

// Disabling clears the flag, so with playOnAwake each later enable starts the clip again from
// zero.
void AudioSource::OnEnable() {
    if (playOnAwake && !playing_) Play();
}

// A disabled source falls silent, as a hidden speaker would.
void AudioSource::OnDisable() { playing_ = false; }

void AudioSource::Update() {
    if (!playing_) return;
    // A pitch of zero or below holds the clock still.
    time_ += Time::deltaTime * (pitch > 0.0f ? pitch : 0.0f);
    if (clipLength > 0.0f && time_ >= clipLength) {
        // Removes all completed passes at once: with clipLength 2, a time of 5 becomes 5 - 2 * 2 =
        // 1.
        if (loop)
            time_ -= clipLength * static_cast<float>(static_cast<int>(time_ / clipLength));
        else
            Stop();
    }
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("clipLength", &AudioSource::clipLength)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake);
}
