/*
 * Plays one clip at a time by index: Play picks the clip and zeroes the clock, Update moves the
 * clock, maps it into the clip by wrap mode and writes the sampled angle. RaiseEnd then tells
 * listeners and receivers that an end was reached. An index of -1 means nothing plays, and Update
 * then leaves the transform alone.
 */
#include "engine/world/Animation.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

// Scales t to a fractional index into the angles and interpolates between its neighbours. With
// length 2 and angles 0, 90, 0, t = 0.5 gives u = 0.5, so the result is halfway from 0 to 90: 45.
float AnimationClip::Sample(float t) const {
    if (zAngles.empty()) return 0.0f;
    // A single angle needs no interpolation, and a length that is not positive would make the
    // division below meaningless.
    if (zAngles.size() == 1 || !(length > 0.0f)) return zAngles.front();
    const float u = Mathf::Clamp01(t / length) * static_cast<float>(zAngles.size() - 1);
    const auto i = static_cast<std::size_t>(std::floor(u));
    // At t = length, u is the last index and has no right-hand neighbour to read.
    if (i + 1 >= zAngles.size()) return zAngles.back();
    return Mathf::LerpUnclamped(zAngles[i], zAngles[i + 1], u - static_cast<float>(i));
}

void AnimationClip::Reflect(TypeBuilder<AnimationClip>& t) {
    DefineEnum<WrapMode>({{"Once", WrapMode::Once},
                          {"Loop", WrapMode::Loop},
                          {"PingPong", WrapMode::PingPong},
                          {"ClampForever", WrapMode::ClampForever}});
    t.Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("zAngles", &AnimationClip::zAngles)
        .Field("wrapMode", &AnimationClip::wrapMode)
        .Field("endEvent", &AnimationClip::endEvent);
}

// The first of several clips with the same name wins. The pointer aims into `clips`, so it holds
// only until that list changes.
const AnimationClip* Animation::GetClip(std::string_view name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play() {
    if (clips.empty()) return false;
    return Play(clip.empty() ? std::string_view(clips.front().name) : std::string_view(clip));
}

bool Animation::Play(std::string_view name) {
    const AnimationClip* c = GetClip(name);
    if (!c) {
        spdlog::warn("Animation on '{}': no clip named '{}'", gameObject().name, name);
        return false;
    }
    if (Playing() == c) return true;  // already playing: carries on, as a second press should
    playing_ = static_cast<int>(c - clips.data());
    time_ = 0;
    // Poses the object at once, without waiting for the next Update.
    Apply(c->Sample(0));
    return true;
}

// The clock keeps its value and no end event is raised; a later Play starts from zero.
void Animation::Stop() { playing_ = -1; }

void Animation::OnEnable() {
    if (playAutomatically && !Playing()) Play();
}

void Animation::Update() {
    if (!Playing()) return;
    const AnimationClip c = *Playing();  // a copy: the end event may edit the clip list
    const float before = time_;
    time_ += Time::deltaTime * speed;
    const float len = c.length > 0.0f ? c.length : 0.0f;
    switch (c.wrapMode) {
        case WrapMode::Once:
            // Sampling at len lands exactly on the final angle however far the frame overshot.
            // Playback is cleared before the event so that a handler can start another clip
            // without having it cancelled here.
            if (time_ >= len) {
                Apply(c.Sample(len));
                playing_ = -1;
                RaiseEnd(c);
                return;
            }
            Apply(c.Sample(time_));
            return;
        case WrapMode::ClampForever:
            Apply(c.Sample(std::min(time_, len)));
            // The clip keeps playing and holds its last angle, so only the frame that crosses the
            // end raises the event.
            if (before < len && time_ >= len) RaiseEnd(c);
            return;
        case WrapMode::Loop:
        case WrapMode::PingPong: {
            if (!(len > 0.0f)) {
                Apply(c.Sample(0));
                return;
            }
            const float local = c.wrapMode == WrapMode::Loop ? Mathf::Repeat(time_, len) : Mathf::PingPong(time_, len);
            Apply(c.Sample(local));
            // Compares whole lengths completed before and after the step: with len 2, going from
            // 1.9 to 2.1 takes the count from 0 to 1 and raises once. A step across several
            // lengths still raises once, and PingPong raises at both turning points.
            if (std::floor(time_ / len) > std::floor(before / len)) RaiseEnd(c);
            return;
        }
    }
}

void Animation::Apply(float z) {
    Transform& t = transform();
    const Vector3 e = t.localEulerAngles();
    t.SetLocalEulerAngles({e.x, e.y, z});
}

void Animation::RaiseEnd(const AnimationClip& c) {
    if (c.endEvent.empty()) return;
    const std::string name = c.endEvent;
    const ObjectHandle self = handle();
    onEvent.Invoke(name);
    // A listener may have destroyed this object, so its handle is resolved again before any member
    // is touched.
    if (!Object::Resolve(self)) return;
    // Nearest object (this one, then its ancestors) that has receivers.
    for (Transform* t = &transform(); t; t = t->parent()) {
        // Handles are collected before any call, because a receiver may destroy or disable the
        // others; each is checked again just before its turn. Disabled receivers do not count, so
        // the search moves on to the parent.
        std::vector<ObjectHandle> targets;
        for (Behaviour* b : t->gameObject().GetComponents<Behaviour>())
            if (dynamic_cast<AnimationEventReceiver*>(b) && b->isActiveAndEnabled()) targets.push_back(b->handle());
        if (targets.empty()) continue;
        for (ObjectHandle h : targets)
            if (auto* b = static_cast<Behaviour*>(Object::Resolve(h)); b && b->isActiveAndEnabled())
                dynamic_cast<AnimationEventReceiver*>(b)->OnAnimationEvent(name);
        return;
    }
}

void Animation::Reflect(TypeBuilder<Animation>& t) {
    t.Field("clips", &Animation::clips)
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("speed", &Animation::speed);
}
