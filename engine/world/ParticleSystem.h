#pragma once
// ParticleSystem: whether an effect (dust, sparks) is emitting. The desktop backend draws
// the particles; here is the state it reads. Deactivating the object stops the effect.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class ParticleSystem : public Behaviour {
public:
    bool playOnAwake = true;
    bool loop = true;
    float emissionRate = 10.0f;  // particles per second
    float duration = 5.0f;       // seconds, for effects that do not loop

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(TypeBuilder<ParticleSystem>& t);

private:
    bool playing_ = false;
    float time_ = 0;
};
