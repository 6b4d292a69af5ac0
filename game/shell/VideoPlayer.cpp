/*
 * Plays a drawn clip by advancing a clock on each update and repainting one texture from it.
 * Prepare starts a countdown that Update works off, while Play skips any wait and draws at once.
 * Reaching the clip's length raises the end event but leaves the player playing, so the last frame
 * goes on being drawn until Stop.
 */
#include "game/shell/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Core.h"

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
    t.Field("clipLength", &VideoPlayer::clipLength)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Field("prepareFrames", &VideoPlayer::prepareFrames)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("width", &VideoPlayer::width)
        .Field("height", &VideoPlayer::height);
}

void VideoPlayer::Prepare() {
    // A second call while the countdown runs, or after it has finished, must not start it again.
    if (prepared_ || preparing_ >= 0) return;
    preparing_ = std::max(0, prepareFrames);
    if (preparing_ == 0) prepared_ = true;
}

void VideoPlayer::Play() {
    if (!prepared_) {
        // Playing an unprepared clip prepares it at once, as a player that blocks would.
        preparing_ = 0;
        prepared_ = true;
    }
    // The texture is made on the first Play and reused, so a later change of width or height has
    // no effect on it.
    if (!texture_) texture_ = std::make_shared<Texture2D>(std::clamp(width, 1, 1920), std::clamp(height, 1, 1080));
    texture_->name = "VideoFrame";
    playing_ = true;
    DrawFrame();
}

void VideoPlayer::Stop() {
    playing_ = false;
    time_ = 0;
    // Clearing this lets the next Play raise the end event again. The clip stays prepared.
    ended_ = false;
}

void VideoPlayer::Update() {
    if (preparing_ > 0 && --preparing_ == 0) prepared_ = true;
    if (!playing_) return;
    time_ += static_cast<double>(Time::deltaTime) * playbackSpeed;
    DrawFrame();
    if (!ended_ && time_ >= clipLength) {
        // Set before the event, so a handler that calls Stop can clear it and have that last.
        ended_ = true;
        loopPointReached.Invoke(*this);
    }
}

void VideoPlayer::DrawFrame() {
    if (!texture_ || !texture_->IsValid()) return;
    // Sand colour fading in and out, with a band that sweeps across like a rising sun.
    const double len = std::max(0.01, static_cast<double>(clipLength));
    const double t = std::clamp(time_ / len, 0.0, 1.0);
    // At a quarter of the clip the fade is about 0.71. In a texture 160 wide the band is then
    // centred on column 40 and covers columns 30 to 50.
    const float fade = static_cast<float>(std::sin(t * 3.14159265358979));
    const int band = static_cast<int>(t * texture_->width);
    for (int y = 0; y < texture_->height; ++y)
        for (int x = 0; x < texture_->width; ++x) {
            const bool inBand = std::abs(x - band) < texture_->width / 16 + 1;
            const Color c = inBand ? Color{1.0f, 0.85f, 0.4f, 1} : Color{0.76f, 0.6f, 0.42f, 1};
            texture_->SetPixel(x, y, {c.r * fade, c.g * fade, c.b * fade, 1});
        }
}
