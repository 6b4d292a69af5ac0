/*
 * Builds and destroys scene objects, switches them on and off, attaches components, and searches
 * the world by name, path or tag. Ownership sits in each object's child and component lists, while
 * waking, sleeping and scene lookup are handed to the current EngineWorld. Searches by tag filter
 * the flat list from AllObjects; Find walks the trees itself so that it can stop at the first
 * match. Without a world, searches come back empty and SetActive only stores its flag, but Create
 * needs a live world.
 */
#include "engine/core/GameObject.h"

#include <spdlog/spdlog.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Collider.h"
#include "engine/core/EngineWorld.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneManager.h"

// The Transform goes in first, so components_[0] is the transform; ReplaceTransform relies on that
// slot.
GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components from last to first; no lifecycle calls here (the
    // teardown before deletion delivered them).
    while (!children_.empty()) children_.pop_back();
    while (!components_.empty()) components_.pop_back();
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string objectName) {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<GameObject>(new GameObject(std::move(objectName)));
}

GameObject* GameObject::Create(std::string objectName, Transform* parent) {
    return EngineWorld::Get().Adopt(CreateDetached(std::move(objectName)), parent);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // The flag is stored before the refresh, because RefreshActive recomputes aliveness from it.
    activeSelf_ = value;
    if (EngineWorld::current) EngineWorld::current->RefreshActive(*this);
}

Scene GameObject::scene() const {
    if (!EngineWorld::current) return Scene();
    SceneData* s = EngineWorld::current->SceneOf(*this);
    return s ? Scene(s->handle) : Scene();
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    // Ownership is taken before the wake call, so hooks run on a component that is already
    // attached. On an object that is not alive, no hooks are delivered here.
    components_.push_back(std::move(c));
    if (activeInHierarchy_ && EngineWorld::current) EngineWorld::current->DeliverAwakeAndEnable(*raw);
    return raw;
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    t->gameObject_ = this;
    // Values must be copied before the slot is overwritten below, since that assignment destroys
    // the old transform. Pointers to the old one dangle afterwards.
    t->CopyFrom(*transform_);
    transform_ = t.get();
    components_[0] = std::move(t);
    // The children's cached world values were made against the transform just replaced.
    transform_->InvalidateChildren();
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = ComponentRegistry::Find(typeName);
    if (!info) {
        spdlog::error("AddComponent: no component type named '{}' is registered", typeName);
        return nullptr;
    }
    if (!info->add) {
        spdlog::error("AddComponent: '{}' is abstract", typeName);
        return nullptr;
    }
    return info->add(*this);
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* info = ComponentRegistry::Find(typeName);
    if (!info) return nullptr;
    for (const auto& c : components_)
        if (info->isInstance(c.get())) return c.get();
    return nullptr;
}

namespace {
void Walk(GameObject& go, bool includeInactive, std::vector<GameObject*>& out) {
    // An inactive object cuts off its whole subtree, so nothing beneath it is visited.
    if (!includeInactive && !go.activeInHierarchy()) return;
    out.push_back(&go);
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) Walk(t.GetChild(i)->gameObject(), includeInactive, out);
}

GameObject* FindFirst(GameObject& go, const std::function<bool(GameObject&)>& pred) {
    if (!go.activeInHierarchy()) return nullptr;
    if (pred(go)) return &go;
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (GameObject* f = FindFirst(t.GetChild(i)->gameObject(), pred)) return f;
    return nullptr;
}
}  // namespace

std::vector<GameObject*> GameObject::AllObjects(bool includeInactive) {
    std::vector<GameObject*> out;
    if (!EngineWorld::current) return out;
    for (SceneData* s : EngineWorld::current->SearchOrder())
        for (auto& r : s->roots) Walk(*r, includeInactive, out);
    return out;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (!EngineWorld::current || nameOrPath.empty()) return nullptr;
    const bool rootOnly = nameOrPath.front() == '/';
    if (rootOnly) nameOrPath.remove_prefix(1);
    const std::size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    // For "/A/B/C", rootOnly is true, first is "A" and rest is "B/C". A trailing slash, as in
    // "A/", leaves rest empty and acts like plain "A".
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    auto matches = [&](GameObject& go) {
        if (go.name != first) return false;
        if (rest.empty()) return true;
        // The child path is part of the match, so an A without an active B/C is passed over and
        // the search continues to the next A. It also means resolve can dereference its own
        // lookup.
        Transform* t = go.transform().Find(rest);
        return t && t->gameObject().activeInHierarchy();
    };
    auto resolve = [&](GameObject* go) -> GameObject* {
        if (!go || rest.empty()) return go;
        return &go->transform().Find(rest)->gameObject();
    };
    for (SceneData* s : EngineWorld::current->SearchOrder()) {
        for (auto& r : s->roots) {
            if (rootOnly) {
                if (r->activeInHierarchy() && matches(*r)) return resolve(r.get());
            } else if (GameObject* f = FindFirst(*r, matches)) {
                return resolve(f);
            }
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    for (GameObject* go : AllObjects(false))
        if (go->tag == t) return go;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    std::vector<GameObject*> out;
    for (GameObject* go : AllObjects(false))
        if (go->tag == t) out.push_back(go);
    return out;
}

void GameObject::SendTriggerEnter(Collider& other) {
    // Handles are collected first because a handler may add or destroy components, or disable a
    // later target. Each one is resolved and checked again just before its call.
    std::vector<ObjectHandle> targets;
    for (auto& c : components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled()) targets.push_back(b->handle());
    for (ObjectHandle h : targets)
        if (auto* b = static_cast<Behaviour*>(Object::Resolve(h)); b && b->isActiveAndEnabled())
            CallHook(*b, "OnTriggerEnter", [b, &other] { b->OnTriggerEnter(other); });
}
