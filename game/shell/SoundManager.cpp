/*
 * Turns the game manager's sound states into audio, stored settings and a quality level. Awake
 * subscribes to the state change, and OnSoundStateChange reads the current state and acts on it.
 * For sound and music the flags in UserPrefs must already hold the new value; vibration and
 * graphics are flipped here.
 */
#include "game/shell/SoundManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/world/AudioSource.h"
#include "game/records/UserPrefs.h"

void SoundManager::Reflect(TypeBuilder<SoundManager>& t) {
    t.Field("gameManager", &SoundManager::gameManager)
        .Field("MusicAudioSource", &SoundManager::MusicAudioSource)
        .Field("buttonClick", &SoundManager::buttonClick)
        .Field("gameStart", &SoundManager::gameStart);
}

void SoundManager::Awake() {
    // Only survives scene loads and does not register itself; Instance() finds this component when
    // first asked.
    KeepAcrossScenes();
    if (!gameManager) gameManager = GameManager::Instance();
    // The handler captures this object, so OnDestroy has to drop the subscription.
    if (GameManager* gm = gameManager.Get())
        subscription_ = gm->OnSoundStateChange.Subscribe([this] { OnSoundStateChange(); });
}

// Adds an audio source on first need, so callers can use the result without a null check.
AudioSource* SoundManager::Effects() {
    if (auto* a = GetComponent<AudioSource>()) return a;
    return gameObject().AddComponent<AudioSource>();
}

void SoundManager::PlayOnce(const std::string& clip) {
    AudioSource* fx = Effects();
    // Effects share one source, so a new effect takes the place of the previous clip.
    fx->clip = clip;
    fx->loop = false;
    fx->Play();
}

void SoundManager::ApplyQuality() { qualityLevel_ = UserPrefs::graphics ? 5 : 0; }

void SoundManager::OnSoundStateChange() {
    GameManager* gm = gameManager.Get();
    if (!gm) return;
    AudioSource* fx = Effects();
    switch (gm->currentSoundState) {
        case GameManager::SoundState::ButtonClick:
            PlayOnce(buttonClick);
            break;
        case GameManager::SoundState::ChangeSound:
            fx->volume = UserPrefs::sound ? 1.0f : 0.0f;
            PlayerPrefs::SetInt(UserPrefs::Keys::Sound, UserPrefs::sound ? 1 : 0);
            break;
        case GameManager::SoundState::ChangeMusic:
            if (MusicAudioSource) MusicAudioSource->volume = UserPrefs::music ? 1.0f : 0.0f;
            PlayerPrefs::SetInt(UserPrefs::Keys::Music, UserPrefs::music ? 1 : 0);
            break;
        case GameManager::SoundState::GameStart:
            PlayOnce(gameStart);
            break;
        case GameManager::SoundState::VibrateOnOff:
            // The flip happens here, so whoever raises this state must not flip the flag too, or
            // the two would cancel out.
            UserPrefs::vibration = !UserPrefs::vibration;
            PlayerPrefs::SetInt(UserPrefs::Keys::Vibration, UserPrefs::vibration ? 1 : 0);
            break;
        case GameManager::SoundState::GraphicsHighLow:
            UserPrefs::graphics = !UserPrefs::graphics;
            PlayerPrefs::SetInt(UserPrefs::Keys::Graphics, UserPrefs::graphics ? 1 : 0);
            ApplyQuality();
            break;
        case GameManager::SoundState::Vibrate:
            if (UserPrefs::vibration) ++vibrations_;
            break;
        case GameManager::SoundState::Start:
            // Applies the flags as they stand and stores nothing, unlike the change states above.
            fx->volume = UserPrefs::sound ? 1.0f : 0.0f;
            if (MusicAudioSource) MusicAudioSource->volume = UserPrefs::music ? 1.0f : 0.0f;
            ApplyQuality();
            break;
        case GameManager::SoundState::None:
            // Stops the effects source only; the music source is not touched.
            fx->Stop();
            break;
    }
}
