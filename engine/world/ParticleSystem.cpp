/*
 * Runs a play flag and a clock: Play rewinds and starts, Update advances the clock while playing,
 * and a non-looping effect ends at duration.
 */
#include "engine/world/ParticleSystem.h"

#include "engine/core/Time.h"

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0;
}
// Leaves time_ as it is; Play is what rewinds it.
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}
void ParticleSystem::OnDisable() { playing_ = false; }
void ParticleSystem::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime;
    if (!loop && time_ >= duration) playing_ = false;
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("duration", &ParticleSystem::duration);
}
