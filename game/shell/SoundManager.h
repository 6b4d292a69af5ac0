#pragma once
// Sound, music, vibration and graphics settings, driven by GameManager's sound state.
// Effects play on this object's AudioSource; music on MusicAudioSource.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/records/SingeltonBase.h"
#include "game/shell/GameManager.h"

class AudioSource;

class SoundManager : public SingeltonBase<SoundManager> {
public:
    static constexpr const char* ObjectName = "SoundManager";

    Ref<GameManager> gameManager;
    Ref<AudioSource> MusicAudioSource;
    std::string buttonClick = "Sounds/ButtonClick";
    std::string gameStart = "Sounds/GameStart";

    // The graphics quality the renderer reads: 5 high, 0 low.
    static int qualityLevel() { return qualityLevel_; }
    // How often the device was asked to vibrate (there is no motor on a desktop).
    int vibrations() const { return vibrations_; }

    void Awake() override;
    void OnDestroy() override { subscription_.Reset(); }
    static void Reflect(TypeBuilder<SoundManager>& t);

private:
    void OnSoundStateChange();
    void PlayOnce(const std::string& clip);
    void ApplyQuality();
    AudioSource* Effects();
    Subscription subscription_;
    int vibrations_ = 0;
    inline static int qualityLevel_ = 5;
};
