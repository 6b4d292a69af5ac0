#pragma once
// The shared instance of a long-lived manager.
//
//   GameManager::Instance()->ChangeState(GameManager::SoundState::ButtonClick);
//
// Instance() returns the registered manager; when none is registered it takes an existing
// component of that type from the loaded scenes, and when there is none it makes a new
// object (kept across scene loads) with one. The handle is a Ref, so a manager that was
// destroyed (its engine torn down between tests) is simply found or made again.

#include <typeinfo>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

template <typename T>
class SingeltonBase : public Behaviour {
public:
    static T* Instance() {
        if (T* t = instance_.Get()) return t;
        if (!Engine::Current()) return nullptr;
        if (T* found = FindObjectOfType<T>(true)) {
            instance_ = found;
            return found;
        }
        GameObject* go = GameObject::Create(T::ObjectName);
        Object::DontDestroyOnLoad(go);
        instance_ = go->template AddComponent<T>();
        return instance_.Get();
    }
    static bool HasInstance() { return instance_.Get() != nullptr; }

protected:
    // The base's start-up step: survive scene loads; the first one registers, a later one
    // removes its own object. Managers that are only found through Instance() replace it
    // with KeepAcrossScenes().
    void SingletonAwake() {
        Object::DontDestroyOnLoad(&gameObject());
        if (T* existing = instance_.Get(); existing && existing != static_cast<T*>(this)) {
            Object::Destroy(&gameObject());
            return;
        }
        instance_ = static_cast<T*>(this);
    }
    void KeepAcrossScenes() { Object::DontDestroyOnLoad(&gameObject()); }

private:
    inline static Ref<T> instance_;
};
