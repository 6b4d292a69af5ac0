#pragma once
// A minimal video player: our own title animation, drawn frame by frame into a texture.
//
// Prepare() takes `prepareFrames` frames (as a decoder would need to fill its buffers);
// Play() then advances the clip by game time times `playbackSpeed`, draws each frame into
// `texture()` and raises `loopPointReached` once when the clip has played through.
// Implemented: the built-in title clip (a fade in and out of the game's colours).
// Missing: decoding video files.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

struct Texture2D;

class VideoPlayer : public Behaviour {
public:
    float clipLength = 2.0f;  // seconds
    float playbackSpeed = 1.0f;
    int prepareFrames = 2;
    bool playOnAwake = false;
    int width = 160;
    int height = 90;

    Event<VideoPlayer&> loopPointReached;

    void Prepare();
    bool isPrepared() const { return prepared_; }
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    double time() const { return time_; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    void Update() override;
    static void Reflect(TypeBuilder<VideoPlayer>& t);

private:
    void DrawFrame();
    std::shared_ptr<Texture2D> texture_;
    int preparing_ = -1;  // frames left; -1: not asked
    bool prepared_ = false;
    bool playing_ = false;
    bool ended_ = false;
    double time_ = 0;
};
