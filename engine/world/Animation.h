#pragma once
// Animation: simple clips that swing an object about its local z axis (dial needles,
// gauges), with an event when a clip reaches its end.
//
// A clip is a list of z angles in degrees, evenly spaced over its length and joined by
// straight lines; angles may run past 360 or below 0 (a needle swinging from -90 to 90
// passes upright). The pose is written to the transform each frame while the clip plays;
// Stop leaves the object where it is, so a stopped needle can be read.
//
// The end event: when a clip with an `endEvent` name reaches its end (each cycle for
// looping clips), `onEvent` is raised and every AnimationEventReceiver on the animated
// object receives it; when that object has none, the nearest ancestor that has one does.
//
// Implemented: Once, Loop, PingPong and ClampForever wrap modes, speed, play on enable.
// Missing: curves other than z rotation, blending, events before the end.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

enum class WrapMode { Once, Loop, PingPong, ClampForever };

struct AnimationClip {
    std::string name;
    float length = 1.0f;         // seconds
    std::vector<float> zAngles;  // degrees, evenly spaced over the length
    WrapMode wrapMode = WrapMode::Once;
    std::string endEvent;  // empty: no event
    // The z angle at `t` seconds into one cycle (0 to length).
    float Sample(float t) const;
    static void Reflect(TypeBuilder<AnimationClip>& t);
};

// Receives animation events; implemented by behaviours next to (or above) an Animation.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view eventName) = 0;
};

class Animation : public Behaviour {
public:
    std::vector<AnimationClip> clips;
    std::string clip;               // the default clip; empty: the first
    bool playAutomatically = true;  // play the default clip whenever enabled
    float speed = 1.0f;
    Event<std::string> onEvent;

    bool Play();                       // the default clip
    bool Play(std::string_view name);  // false (logged) for an unknown clip
    void Stop();
    bool isPlaying() const { return Playing() != nullptr; }
    bool IsPlaying(std::string_view name) const { return Playing() && Playing()->name == name; }
    // Seconds into the playing clip (unwrapped).
    float time() const { return time_; }
    const AnimationClip* GetClip(std::string_view name) const;

    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<Animation>& t);

private:
    void Apply(float z);
    void RaiseEnd(const AnimationClip& c);
    // By index: the clip list may be edited while a clip plays.
    const AnimationClip* Playing() const {
        return playing_ >= 0 && static_cast<std::size_t>(playing_) < clips.size() ? &clips[playing_] : nullptr;
    }
    int playing_ = -1;
    float time_ = 0;
};
