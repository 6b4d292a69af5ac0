/*
 * Runs a clock over activation and motion tracks. Play rewinds it and poses the first frame at
 * once, Update advances it and calls Evaluate, and reaching duration ends in Stop. Evaluate
 * depends only on the time it is given, not on time_ or the play state.
 */
#include "engine/world/PlayableDirector.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void PlayableDirector::Play() {
    time_ = 0;
    state_ = PlayState::Playing;
    Evaluate(0);
}

void PlayableDirector::Stop() {
    if (state_ != PlayState::Playing) return;
    // Set before the event is raised, so a handler that calls Stop again returns early instead of
    // raising it twice.
    state_ = PlayState::Paused;
    stopped.Invoke();
}

void PlayableDirector::OnEnable() {
    if (playOnAwake) Play();
}

void PlayableDirector::Update() {
    if (state_ != PlayState::Playing) return;
    time_ += Time::deltaTime;
    if (time_ < duration) {
        Evaluate(time_);
        return;
    }
    // Drops any overshoot so the final pose is taken at exactly duration; an activation track
    // ending there is switched off.
    time_ = duration;
    Evaluate(time_);
    Stop();
}

void PlayableDirector::Evaluate(double t) {
    for (const ActivationTrack& a : activations)
        if (GameObject* g = a.target.Get()) {
            const bool on = t >= a.start && t < a.end;
            if (g->activeSelf() != on) g->SetActive(on);
        }
    for (const MotionTrack& m : motions) {
        GameObject* g = m.target.Get();
        if (!g || m.keys.empty()) continue;
        const MotionKey* a = &m.keys.front();
        const MotionKey* b = a;
        // Finds the keys around t. With keys at 0, 2 and 5, t = 3 gives a = 2, b = 5 and p = 1/3.
        // Before the first key or after the last, a and b are the same key, so span is 0 and that
        // pose holds.
        for (const MotionKey& k : m.keys) {
            b = &k;
            if (k.time >= t) break;
            a = &k;
        }
        const float span = b->time - a->time;
        const float p = span > 0 ? Mathf::Clamp01(static_cast<float>((t - a->time) / span)) : 1.0f;
        g->transform().SetLocalPosition(Vector3::Lerp(a->position, b->position, p));
        g->transform().SetLocalEulerAngles(Vector3::Lerp(a->euler, b->euler, p));
    }
}

void PlayableDirector::ActivationTrack::Reflect(TypeBuilder<ActivationTrack>& t) {
    t.Field("target", &ActivationTrack::target)
        .Field("start", &ActivationTrack::start)
        .Field("end", &ActivationTrack::end);
}
void PlayableDirector::MotionKey::Reflect(TypeBuilder<MotionKey>& t) {
    t.Field("time", &MotionKey::time).Field("position", &MotionKey::position).Field("euler", &MotionKey::euler);
}
void PlayableDirector::MotionTrack::Reflect(TypeBuilder<MotionTrack>& t) {
    t.Field("target", &MotionTrack::target).Field("keys", &MotionTrack::keys);
}
void PlayableDirector::Reflect(TypeBuilder<PlayableDirector>& t) {
    t.Field("duration", &PlayableDirector::duration)
        .Field("playOnAwake", &PlayableDirector::playOnAwake)
        .Field("activations", &PlayableDirector::activations)
        .Field("motions", &PlayableDirector::motions);
}
