#pragma once
// GameObject: a named node of a scene with a Transform, components and children.
//
//   GameObject* panel = GameObject::Create("Panel");          // root of the active scene
//   auto* btn = panel->AddComponent<Button>();
//   panel->SetActive(false);                                     // hides the whole subtree
//   GameObject* lbl = GameObject::Find("LoadingScene_2/Lbl");    // active objects only
//
// Objects are owned by their parent (roots by their scene); hold a `Ref<GameObject>` to keep
// one across frames. An object is "alive" (receives lifecycle calls) while it and all its
// ancestors are active and its root is in a loaded scene; prefab templates are never alive.
//
// Search order everywhere is scene load order, then the scene of objects kept across
// loads, each walked depth first in child order.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class Scene;
class Collider;

class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    ~GameObject() override;

    // A new active object at the end of the active scene's roots, or under `parent`.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    Transform& transform() const { return *transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object and its subtree. Showing wakes and enables what becomes
    // alive; hiding disables it (children first) and ends its routines.
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    Scene scene() const;

    template <typename T>
    T* AddComponent();
    // By registered type name (see ComponentRegistry); null and logged when unknown.
    Component* AddComponent(std::string_view typeName);
    template <typename T>
    T* GetComponent() const;
    Component* GetComponent(std::string_view typeName) const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

    std::size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(std::size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

    // First active object named `name`. A name with '/' is a path: "A/B/C" finds an active
    // object named A with a child path B/C; "/A/B" requires A to be a root.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Calls OnTriggerEnter(other) on this object's enabled behaviours (the world layer's
    // trigger check calls this).
    void SendTriggerEnter(Collider& other);

    // Every object of the loaded scenes in search order (alive ones only unless asked).
    static std::vector<GameObject*> AllObjects(bool includeInactive);

private:
    friend class Transform;
    friend class EngineWorld;
    friend class Object;
    explicit GameObject(std::string objectName);
    static std::unique_ptr<GameObject> CreateDetached(std::string objectName);

    Component* AttachComponent(std::unique_ptr<Component> c);
    void ReplaceTransform(std::unique_ptr<Transform> t);
    template <typename T>
    static void CollectInChildren(const GameObject& go, bool includeInactive, std::vector<T*>& out, bool firstOnly);

    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    GameObject* parent_ = nullptr;
    int sceneHandle_ = 0;  // roots only: the scene that owns them (0: detached, e.g. a template)
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
};

// ---- templates ---------------------------------------------------------------------------

template <typename T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must be a Component");
    if constexpr (std::is_base_of_v<Transform, T>) {
        if (auto* existing = dynamic_cast<T*>(transform_)) return existing;
        auto t = std::make_unique<T>();
        T* p = t.get();
        ReplaceTransform(std::move(t));
        return p;
    } else {
        return static_cast<T*>(AttachComponent(std::make_unique<T>()));
    }
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}

template <typename T>
void GameObject::CollectInChildren(const GameObject& go, bool includeInactive, std::vector<T*>& out, bool firstOnly) {
    if (!includeInactive && !go.activeInHierarchy_) return;
    for (const auto& c : go.components_) {
        if (auto* p = dynamic_cast<T*>(c.get())) {
            out.push_back(p);
            if (firstOnly) return;
        }
    }
    for (const auto& child : go.children_) {
        CollectInChildren(*child, includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(*this, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(*this, includeInactive, out, false);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* go = this; go; go = go->parent_) {
        if (!includeInactive && !go->activeInHierarchy_) continue;
        if (T* p = go->GetComponent<T>()) return p;
    }
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}
inline Transform& Component::transform() const { return gameObject_->transform(); }
inline const std::string& Component::name() const { return gameObject_->name; }
inline const std::string& Component::tag() const { return gameObject_->tag; }
inline bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

// First component of type T on an alive object (or any object of a loaded scene).
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    for (GameObject* go : GameObject::AllObjects(includeInactive))
        if (T* p = go->GetComponent<T>()) return p;
    return nullptr;
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (GameObject* go : GameObject::AllObjects(includeInactive))
        for (T* p : go->GetComponents<T>()) out.push_back(p);
    return out;
}
