/*
 * Plays the opening clip and then loads the manager scene. Start hooks the clip's end and launches
 * PlayVideo; the end of the clip and any key press in Update both finish in EndReached.
 */
#include "game/shell/SplashScene.h"

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "engine/world/AudioSource.h"
#include "game/shell/VideoPlayer.h"

void SplashScene::Reflect(TypeBuilder<SplashScene>& t) {
    t.Field("rawImage", &SplashScene::rawImage)
        .Field("videoPlayer", &SplashScene::videoPlayer)
        .Field("audioSource", &SplashScene::audioSource);
}

void SplashScene::Start() {
    if (!videoPlayer) {
        // Without a clip there is nothing to wait for.
        SceneManager::LoadScene(ManagerScene);
        return;
    }
    endSubscription_ = videoPlayer->loopPointReached.Subscribe([this](VideoPlayer& vp) { EndReached(vp); });
    StartCoroutine(PlayVideo());
}

Routine SplashScene::PlayVideo() {
    videoPlayer->Prepare();
    // Waits one second at most once, then plays whether or not the clip reports ready.
    if (!videoPlayer->isPrepared()) co_await WaitForSeconds(1);
    // The player may have been destroyed during the wait, so it is checked again before use.
    if (!videoPlayer) co_return;
    if (rawImage) rawImage->texture = videoPlayer->texture();
    videoPlayer->Play();
    if (rawImage) rawImage->texture = videoPlayer->texture();
    if (audioSource) audioSource->Play();
}

void SplashScene::Update() {
    if (Input::anyKeyDown && videoPlayer) EndReached(*videoPlayer);
}

void SplashScene::EndReached(VideoPlayer& vp) {
    if (ended_) return;  // a skip and the clip's own end in one frame load the scene once
    ended_ = true;
    // Slows the clip to a tenth, for example from 1.0 to 0.1; ended_ keeps this from being applied
    // twice.
    vp.playbackSpeed = vp.playbackSpeed / 10.0f;
    if (rawImage) rawImage->gameObject().SetActive(false);
    SceneManager::LoadScene(ManagerScene);
}
