#pragma once
// Components: what a GameObject is made of.
//
// `Component` is data on an object (a Transform, a collider); `Behaviour` (Behaviour.h)
// adds the enabled flag and the lifecycle hooks.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

class GameObject;
class Transform;
template <typename T>
class TypeBuilder;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

private:
    friend class GameObject;
    friend class EngineWorld;
    friend class Transform;
    GameObject* gameObject_ = nullptr;
};
