/*
 * Turns enable changes, coroutines and delayed calls on a behaviour into work for the current
 * EngineWorld. Delayed calls are themselves routines, flagged as invokes and carrying a string
 * key, so both kinds sit in one list and the flag keeps their stop and query calls apart. Starting
 * either kind needs an enabled behaviour on an active object; stopping or querying does nothing
 * when there is no world.
 */
#include "engine/core/Behaviour.h"

#include <spdlog/spdlog.h>

#include "engine/core/EngineWorld.h"
#include "engine/core/GameObject.h"

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    EngineWorld* w = EngineWorld::current;
    // The flag is already stored, so a change made while inactive is kept without running any
    // hook.
    if (!w || !gameObject().activeInHierarchy()) return;
    if (value && !enabledState_) {
        if (!awoken_) {
            // Set before the hook so that a SetEnabled call inside Awake cannot run Awake again.
            awoken_ = true;
            CallHook(*this, "Awake", [this] { Awake(); });
        }
        // Awake may have disabled the behaviour, deactivated its object or already enabled it, so
        // all three are checked again.
        if (enabled_ && !enabledState_ && gameObject().activeInHierarchy()) w->Enable(*this);
    } else if (!value && enabledState_) {
        w->Disable(*this);
    }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }

Coroutine Behaviour::StartCoroutine(Routine routine) {
    if (!isActiveAndEnabled()) {
        spdlog::warn("StartCoroutine: '{}' is {}; the routine is not started", gameObject().name,
                     enabled_ ? "inactive" : "disabled");
        return Coroutine();
    }
    return Coroutine(EngineWorld::Get().StartRoutine(*this, std::move(routine), false, {}));
}

void Behaviour::StopCoroutine(Coroutine c) {
    EngineWorld* w = EngineWorld::current;
    if (!w || !c) return;
    // An id belonging to another behaviour, or to an Invoke, is ignored.
    if (RoutineEntry* e = w->FindRoutine(c.id()); e && e->owner == this && !e->isInvoke) w->StopRoutine(*e);
}

void Behaviour::StopAllCoroutines() {
    if (EngineWorld* w = EngineWorld::current) w->StopRoutinesOf(*this, true, false);
}

namespace {
// Takes `fn` by value so the coroutine frame owns it across waits. With seconds 2 and repeatRate
// 0.5 it calls at about 2, 2.5 and 3; a rate of -1 ends it after the first call.
Routine InvokeBody(std::function<void()> fn, float seconds, float repeatRate) {
    co_await WaitForSeconds(seconds);
    fn();
    if (repeatRate > 0.0f) {
        for (;;) {
            co_await WaitForSeconds(repeatRate);
            fn();
        }
    }
}
}  // namespace

void Behaviour::InvokeKeyed(std::string key, std::function<void()> fn, float seconds, float repeatRate) {
    if (!fn) return;
    if (!isActiveAndEnabled()) {
        spdlog::warn("Invoke: '{}' is {}; the call is not scheduled", gameObject().name,
                     enabled_ ? "inactive" : "disabled");
        return;
    }
    if (repeatRate == 0.0f) {
        // Every frame forever would be an easy mistake to make and a hard one to notice.
        spdlog::error("InvokeRepeating on '{}': the repeat rate must be above 0; called once instead",
                      gameObject().name);
        repeatRate = -1.0f;
    }
    EngineWorld::Get().StartRoutine(*this, InvokeBody(std::move(fn), seconds, repeatRate), true, std::move(key));
}

void Behaviour::CancelInvoke() {
    if (EngineWorld* w = EngineWorld::current) w->StopRoutinesOf(*this, false, true);
}

void Behaviour::CancelInvokeKey(const std::string& key) {
    if (EngineWorld* w = EngineWorld::current) w->StopRoutinesOf(*this, false, true, &key);
}

bool Behaviour::IsInvoking() const {
    EngineWorld* w = EngineWorld::current;
    if (!w) return false;
    // The handle is compared as well as the address, since an address can be reused after
    // deletion.
    for (const auto& e : w->routines)
        if (!e->finished && e->isInvoke && e->owner == this && e->ownerHandle == handle()) return true;
    return false;
}

bool Behaviour::IsInvokingKey(const std::string& key) const {
    EngineWorld* w = EngineWorld::current;
    if (!w) return false;
    for (const auto& e : w->routines)
        if (!e->finished && e->isInvoke && e->owner == this && e->ownerHandle == handle() && e->key == key) return true;
    return false;
}
