#pragma once
// PlayableDirector: plays a timeline of `duration` seconds of game time: objects shown
// for a stretch of it (activation tracks) and objects moved along key poses (motion
// tracks, local position and Euler angles joined by straight lines). When the timeline
// reaches its end the last poses hold and `stopped` is raised once.
//
//   director->stopped.Subscribe([this] { EndCutScene(); });
//   director->Play();   // or playOnAwake, each time the object is enabled
//
// Implemented: play, stop, time, activation and motion tracks, play on enable.
// Missing: looping, blending between clips, audio and animation tracks, signals.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class PlayableDirector : public Behaviour {
public:
    enum class PlayState { Paused, Playing };

    struct ActivationTrack {
        Ref<GameObject> target;
        float start = 0;  // active from start (inclusive) to end (exclusive)
        float end = 0;
        static void Reflect(TypeBuilder<ActivationTrack>& t);
    };
    struct MotionKey {
        float time = 0;
        Vector3 position;
        Vector3 euler;  // degrees
        static void Reflect(TypeBuilder<MotionKey>& t);
    };
    struct MotionTrack {
        Ref<GameObject> target;
        std::vector<MotionKey> keys;  // in time order
        static void Reflect(TypeBuilder<MotionTrack>& t);
    };

    float duration = 0;
    bool playOnAwake = true;
    std::vector<ActivationTrack> activations;
    std::vector<MotionTrack> motions;
    Event<> stopped;

    void Play();
    // Stops where it is; raises `stopped` when it was playing.
    void Stop();
    PlayState state() const { return state_; }
    double time() const { return time_; }
    // Poses every track at `t` seconds.
    void Evaluate(double t);

    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<PlayableDirector>& t);

private:
    PlayState state_ = PlayState::Paused;
    double time_ = 0;
};
