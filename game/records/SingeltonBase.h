#pragma once
// The shared instance of a long-lived manager (GameManager, SoundManager, MenuManager,
// NetworkManager, ParseManager): the one way the game reaches them.
//
//   class MyManager : public SingeltonBase<MyManager> {
//   public:
//       static constexpr const char* ObjectName = "MyManager";  // the object Instance() makes
//       void Awake() override { SingletonAwake(); }               // or KeepAcrossScenes()
//   };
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
    // Returns false for a later one (its object is on its way out).
    bool SingletonAwake() {
        Object::DontDestroyOnLoad(&gameObject());
        if (T* existing = instance_.Get(); existing && existing != static_cast<T*>(this)) {
            Object::Destroy(&gameObject());
            return false;
        }
        instance_ = static_cast<T*>(this);
        return true;
    }
    void KeepAcrossScenes() { Object::DontDestroyOnLoad(&gameObject()); }
    // KeepAcrossScenes, and become the shared instance when there is none yet.
    void KeepAcrossScenesAndRegister() {
        KeepAcrossScenes();
        if (!instance_.Get()) instance_ = static_cast<T*>(this);
    }

private:
    inline static Ref<T> instance_;
};
