#pragma once
// The first scene: plays the title clip, then loads the manager scene. A click, touch,
// key or controller button skips the rest of the clip.

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

class RawImage;
class VideoPlayer;
class AudioSource;

class SplashScene : public Behaviour {
public:
    static constexpr const char* ManagerScene = "InitializingManagers";
    Ref<RawImage> rawImage;
    Ref<VideoPlayer> videoPlayer;
    Ref<AudioSource> audioSource;

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<SplashScene>& t);

private:
    Routine PlayVideo();
    void EndReached(VideoPlayer& vp);
    Subscription endSubscription_;
    bool ended_ = false;
};
