#pragma once
// Behaviour: a component with an enabled flag, lifecycle hooks, routines and Invoke.
//
// The engine calls the hooks in this order:
//
//   Awake             once, when its object first becomes active in a loaded scene (even if
//                     the behaviour is disabled). When a tree of objects comes alive at
//                     once (a scene load, Instantiate, SetActive(true)), every Awake of the
//                     tree runs before any OnEnable of it, parents before children, and the
//                     call that brought the tree alive returns only after all of it.
//   OnEnable          each time it becomes enabled and active.
//   Start             once, before its first FixedUpdate or Update.
//   FixedUpdate       each fixed step (Time::fixedDeltaTime of game time).
//   Update            each frame.
//   LateUpdate        each frame, after every Update and the frame's routines.
//   OnDisable         each time it stops being enabled and active (disable, deactivation,
//                     destruction, scene unload). Its routines and Invokes end first.
//   OnDestroy         once, when deleted, if it was ever awoken.
//   OnTriggerEnter    when a trigger collider reports another collider entering.
//   OnApplicationPause(paused), OnApplicationQuit: sent to every enabled, active behaviour.
//
// Teardown runs in the reverse of the wake order: children before parents, later
// components before earlier ones. Constructors run before the component is attached:
// do set-up that needs the object in Awake.

#include <functional>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class Collider;

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, and its object active in a loaded scene.
    bool isActiveAndEnabled() const;
    // Start has run.
    bool hasStarted() const { return started_; }

    // Runs the routine now up to its first wait; it then resumes once a frame as its waits
    // allow. Refused (logged, empty handle) when the behaviour is disabled or inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();

    // Calls `fn` after `seconds` of game time (at the earliest the next frame). The
    // member-function forms can be cancelled or queried by the same member.
    void Invoke(std::function<void()> fn, float seconds) { InvokeKeyed({}, std::move(fn), seconds, -1.0f); }
    void InvokeRepeating(std::function<void()> fn, float seconds, float repeatRate) {
        InvokeKeyed({}, std::move(fn), seconds, repeatRate);
    }
    template <typename T>
    void Invoke(void (T::*method)(), float seconds) {
        T* self = static_cast<T*>(this);
        InvokeKeyed(
            KeyOf(method), [self, method] { (self->*method)(); }, seconds, -1.0f);
    }
    template <typename T>
    void InvokeRepeating(void (T::*method)(), float seconds, float repeatRate) {
        T* self = static_cast<T*>(this);
        InvokeKeyed(
            KeyOf(method), [self, method] { (self->*method)(); }, seconds, repeatRate);
    }
    void CancelInvoke();
    template <typename T>
    void CancelInvoke(void (T::*method)()) {
        CancelInvokeKey(KeyOf(method));
    }
    bool IsInvoking() const;
    template <typename T>
    bool IsInvoking(void (T::*method)()) const {
        return IsInvokingKey(KeyOf(method));
    }

    // Lifecycle hooks (see the top of this file for when each runs).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults note that the class leaves them empty, so the frame loop stops calling
    // them (a race has a hundred behaviours, most with one hook or none).
    virtual void FixedUpdate() { MarkEmpty(FixedUpdateHook); }
    virtual void Update() { MarkEmpty(UpdateHook); }
    virtual void LateUpdate() { MarkEmpty(LateUpdateHook); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    static void Reflect(TypeBuilder<Behaviour>& t);

    enum FrameHook : std::uint8_t { FixedUpdateHook = 1, UpdateHook = 2, LateUpdateHook = 4 };
    // True once the hook has been called and found to be the empty default.
    bool leavesEmpty(FrameHook hook) const { return (emptyHooks_ & hook) != 0; }
    // Counts the hooks so found, process-wide: lists that skip them know when to look again.
    static std::uint64_t emptyHooksFound() { return emptyHooksFound_; }

private:
    friend class EngineWorld;
    template <typename T>
    static std::string KeyOf(void (T::*method)()) {
        std::string key(typeid(T).name());
        key.push_back('#');
        key.append(reinterpret_cast<const char*>(&method), sizeof(method));
        return key;
    }
    void InvokeKeyed(std::string key, std::function<void()> fn, float seconds, float repeatRate);
    void CancelInvokeKey(const std::string& key);
    bool IsInvokingKey(const std::string& key) const;

    bool enabled_ = true;
    // Engine bookkeeping.
    bool awoken_ = false;
    bool enabledState_ = false;  // OnEnable delivered and not yet undone by OnDisable
    bool started_ = false;
    std::uint8_t emptyHooks_ = 0;
    inline static std::uint64_t emptyHooksFound_ = 0;
    void MarkEmpty(FrameHook hook) {
        if (emptyHooks_ & hook) return;
        emptyHooks_ |= hook;
        ++emptyHooksFound_;
    }
    std::int32_t updateSlot_ = -1;
};
