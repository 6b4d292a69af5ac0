#include "engine/core/Transform.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/EngineWorld.h"
#include "engine/core/GameObject.h"

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 worldPosition) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(worldPosition) : worldPosition);
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::SetRotation(Quaternion worldRotation) {
    const Transform* p = parent();
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * worldRotation : worldRotation);
}

Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 v = localRotation_ * Vector3::Scale(localScale_, local) + localPosition();
    const Transform* p = parent();
    return p ? p->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Transform* p = parent();
    const Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    const Vector3 v = Quaternion::Inverse(localRotation_) * (inParent - localPosition());
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    const Vector3 dir = worldTarget - position();
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
    GameObject* p = gameObject().parent_;
    return p ? &p->transform() : nullptr;
}

Transform& Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform&>(*t);
}

int Transform::childCount() const { return static_cast<int>(gameObject().children_.size()); }

Transform* Transform::GetChild(int index) const {
    const auto& children = gameObject().children_;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return &children[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        if (part == "..") {
            next = cur->parent();
        } else {
            for (const auto& child : cur->gameObject().children_)
                if (child->name == part) {
                    next = &child->transform();
                    break;
                }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    GameObject& go = gameObject();
    const std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (go.parent_)
        list = &go.parent_->children_;
    else if (EngineWorld::current)
        if (SceneData* s = EngineWorld::current->FindScene(go.sceneHandle_)) list = &s->roots;
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &go) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject& go = gameObject();
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (go.parent_)
        list = &go.parent_->children_;
    else if (EngineWorld::current)
        if (SceneData* s = EngineWorld::current->FindScene(go.sceneHandle_)) list = &s->roots;
    if (!list || list->empty()) return;
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    std::unique_ptr<GameObject> moving = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(moving));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& go = gameObject();
    if (newParent == parent()) return;
    if (newParent && newParent->IsChildOf(*this)) {
        spdlog::error("SetParent: '{}' cannot become a child of its own descendant '{}'", go.name,
                      newParent->gameObject().name);
        return;
    }
    if (go.IsDestroyMarked()) {
        spdlog::error("SetParent: '{}' is being destroyed", go.name);
        return;
    }
    EngineWorld* w = EngineWorld::current;
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    // A detached object (a prefab template's part) has no owner list to leave.
    int sceneHandle = 0;
    if (w) {
        if (SceneData* s = w->SceneOf(go)) sceneHandle = s->handle;
    }
    std::unique_ptr<GameObject> owned = w ? w->DetachFromOwner(go) : nullptr;
    if (!owned) {
        spdlog::error("SetParent: '{}' is not part of a scene or object tree", go.name);
        return;
    }
    if (newParent) {
        go.parent_ = &newParent->gameObject();
        newParent->gameObject().children_.push_back(std::move(owned));
    } else {
        SceneData* s = sceneHandle ? w->FindScene(sceneHandle) : nullptr;
        if (!s) s = &w->ActiveScene();
        go.parent_ = nullptr;
        go.sceneHandle_ = s->handle;
        s->roots.push_back(std::move(owned));
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    if (w) w->RefreshActive(go);
}

void Transform::CopyFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}
