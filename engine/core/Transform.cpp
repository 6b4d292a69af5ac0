/*
 * Keeps local position, rotation and scale, derives world values from them on demand, and edits
 * the object tree. A change marks the transform and its descendants dirty; the next read refreshes
 * the parent first, then this one, and caches the result. Where WorldCached() is false, the same
 * answers come from walking up the parents. The tree itself lives in the owning lists of
 * GameObject and SceneData, so reparenting and reordering move unique_ptrs between or within those
 * lists.
 */
#include "engine/core/Transform.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/EngineWorld.h"
#include "engine/core/GameObject.h"

// Levels are ordered, and a higher one covers a lower one. Stopping early is right because a child
// is refreshed only after its parent, so below a dirty transform the descendants are already
// marked at least as dirty.
void Transform::InvalidateWorld(Dirt level) {
    if (dirt_ >= level) return;
    dirt_ = level;
    InvalidateChildren(level);
}

void Transform::InvalidateChildren(Dirt level) {
    if (!gameObject_) return;
    for (const auto& child : gameObject_->children_) child->transform().InvalidateWorld(level);
}

namespace {

// The rotation matrix of a unit quaternion, row by row.
void RotationRows(Quaternion q, float r[9]) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0] = 1 - 2 * (yy + zz), r[1] = 2 * (xy - wz), r[2] = 2 * (xz + wy);
    r[3] = 2 * (xy + wz), r[4] = 1 - 2 * (xx + zz), r[5] = 2 * (yz - wx);
    r[6] = 2 * (xz - wy), r[7] = 2 * (yz + wx), r[8] = 1 - 2 * (xx + yy);
}

void Multiply(const float a[9], const float b[9], float out[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

Vector3 Apply(const float m[9], Vector3 v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

float SafeInverse(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }

}  // namespace

// Rebuilds the cached world values from the parent's cache and the local values. Returning early
// leaves dirt_ set, so readers keep using the walk up the parents.
void Transform::RefreshWorld() const {
    const Transform* p = parent();
    // Below a transform that cannot cache (a RectTransform) this one cannot either.
    if (p && !p->WorldCached()) return;
    const Vector3 lp = localPosition();
    // The inverse is only flagged here and is built by ToLocal when someone asks for it.
    toLocalDirty_ = true;
    if (dirt_ == Dirt::Translation) {
        // Only the offset moved: the rest is what the last full refresh made of the same values.
        toWorld_.t = p ? p->toWorld_.Apply(lp) : lp;
        worldPosition_ = toWorld_.t;
        dirt_ = Dirt::Clean;
        return;
    }
    // Pending turns must be folded in first, since the code below reads localRotation_ directly.
    SettleSpins();
    float r[9];
    RotationRows(localRotation_, r);
    // Local map: rotate the scaled point, then offset.
    float local[9];
    const float s[3] = {localScale_.x, localScale_.y, localScale_.z};
    // i % 3 is the column, so each column is multiplied by its axis scale; that makes the map
    // scale first and rotate second.
    for (int i = 0; i < 9; ++i) local[i] = r[i] * s[i % 3];
    if (!p) {
        worldPosition_ = lp;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        std::copy(local, local + 9, toWorld_.m);
        toWorld_.t = lp;
    } else {
        Multiply(p->toWorld_.m, local, toWorld_.m);
        toWorld_.t = p->toWorld_.Apply(lp);
        worldPosition_ = toWorld_.t;
        worldRotation_ = (p->worldRotation_ * localRotation_).normalized();
        // A per-axis product that ignores rotation. Under a parent scaled (2, 1, 1), a child of
        // scale 1 turned 90 degrees about z still reports (2, 1, 1), although its own y axis is
        // the one stretched. toWorld_.m holds the exact map.
        worldScale_ = Vector3::Scale(p->worldScale_, localScale_);
    }
    dirt_ = Dirt::Clean;
}

// Applies the oldest runs, which must not exceed spins_.size(). Order matters because turns about
// different axes do not commute, and each step is multiplied and normalized singly, as if it had
// been applied when it was recorded.
void Transform::SettleSpinRuns(std::size_t runs) const {
    for (std::size_t i = 0; i < runs; ++i)
        for (std::uint32_t n = 0; n < spins_[i].count; ++n)
            localRotation_ = (localRotation_ * spins_[i].step).normalized();
    spins_.erase(spins_.begin(), spins_.begin() + static_cast<std::ptrdiff_t>(runs));
}

void Transform::NewSpinRun(Quaternion step) {
    // A few runs cover a race (its pace, a slow motion, back); beyond that the oldest is
    // applied now, so an object turned at ever new rates nobody reads stays small.
    constexpr std::size_t kMaxRuns = 8;
    if (spins_.size() == kMaxRuns) SettleSpinRuns(1);
    // The run starts at count 0 and turns nothing until its count is raised. With 8 runs held, one
    // was settled above, so the list is back at 8 here.
    spins_.push_back({step, 0});
}

// Valid only while the world cache is clean, because toLocalDirty_ is set by RefreshWorld and not
// by InvalidateWorld; callers check WorldCached() first. A clean child implies a clean parent, so
// the recursion is covered too.
const Transform::Affine& Transform::ToLocal() const {
    if (!toLocalDirty_) return toLocal_;
    // Undo the offset, rotate back (the transpose), divide by the scale; from the world,
    // through the parent's local space first.
    const Vector3 lp = localPosition();
    float r[9], localInv[9];
    RotationRows(localRotation(), r);
    // A zero scale inverts to 0 and not to infinity, so that axis maps every world point to local
    // 0.
    const float inv[3] = {SafeInverse(localScale_.x), SafeInverse(localScale_.y), SafeInverse(localScale_.z)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) localInv[i * 3 + j] = r[j * 3 + i] * inv[i];
    if (const Transform* p = parent()) {
        const Affine& up = p->ToLocal();
        Multiply(localInv, up.m, toLocal_.m);
        toLocal_.t = Apply(localInv, up.t - lp);
    } else {
        std::copy(localInv, localInv + 9, toLocal_.m);
        // For a root at x = 10 with scale 2 the factor is 0.5 and the offset -5, so world 16 gives
        // 8 - 5 = 3.
        toLocal_.t = Apply(localInv, Vector3{} - lp);
    }
    toLocalDirty_ = false;
    return toLocal_;
}

Vector3 Transform::position() const {
    if (WorldCached()) return worldPosition_;
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 worldPosition) {
    const Transform* p = parent();
    // The local position lives in the parent's space, so the parent's inverse is applied, not this
    // transform's own.
    SetLocalPosition(p ? p->InverseTransformPoint(worldPosition) : worldPosition);
}

Quaternion Transform::rotation() const {
    if (WorldCached()) return worldRotation_;
    const Transform* p = parent();
    return p ? (p->rotation() * localRotation()).normalized() : localRotation();
}

void Transform::SetRotation(Quaternion worldRotation) {
    const Transform* p = parent();
    // Undoes rotation(), which is parent * local: multiplying by the parent's inverse on the left
    // leaves the local part.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * worldRotation : worldRotation);
}

Vector3 Transform::lossyScale() const {
    if (WorldCached()) return worldScale_;
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    if (WorldCached()) return toWorld_.Apply(local);
    Vector3 v = localRotation() * Vector3::Scale(localScale_, local) + localPosition();
    const Transform* p = parent();
    return p ? p->TransformPoint(v) : v;
}

// The steps of TransformPoint in reverse: the recursion goes through the topmost ancestor first,
// then each level subtracts the offset, rotates back and divides by the scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    if (WorldCached()) return ToLocal().Apply(world);
    const Transform* p = parent();
    const Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    const Vector3 v = Quaternion::Inverse(localRotation()) * (inParent - localPosition());
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    const Vector3 dir = worldTarget - position();
    // A target closer than about a millionth of a unit gives no usable direction, so the rotation
    // is kept.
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

// Walks one path part at a time, direct children only, and takes the first child of that name.
// "Arm/../Leg" goes to Arm, back up, then to Leg. Empty parts are skipped, an empty path returns
// this transform, and ".." above a root gives null.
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

// A transform counts as a child of itself; SetParent relies on that to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &ancestor) return true;
    return false;
}

// 0 is also the answer when no owning list is found, so it does not prove that the object is
// first.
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
    // The target is the index after the move. In [A, B, C], moving A to 2 erases it to give [B,
    // C], then inserts at 2 for [B, C, A]. The clamp needs the non-empty list checked above.
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    std::unique_ptr<GameObject> moving = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(moving));
}

// The huge index is clamped to the last position.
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
    // World values and the scene are read before detaching, while the old parent chain still
    // defines them.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    // A detached object (a prefab template's part) has no owner list to leave.
    int sceneHandle = 0;
    if (w) {
        if (SceneData* s = w->SceneOf(go)) sceneHandle = s->handle;
    }
    // Ownership is held here between the two lists; a null result, also given when there is no
    // world, ends the call before parent_ changes.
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
        // A new root stays in the scene it came from, or goes to the active one if none was found.
        // w cannot be null here, since owned came from it.
        if (!s) s = &w->ActiveScene();
        go.parent_ = nullptr;
        go.sceneHandle_ = s->handle;
        s->roots.push_back(std::move(owned));
    }
    // The parent changed under the local values.
    InvalidateWorld();
    // Without this the local values are kept and the object moves with its new parent's space.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // World scale 6 under a parent of scale 2 becomes local 3. Under a zero scale no local
        // value could restore it, so the world value is stored unchanged.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    // Last, once the parent, the owning list and the local values agree.
    if (w) w->RefreshActive(go);
}

void Transform::CopyFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    // Read through localRotation() and not the field, so turns still pending in the source are
    // included. The own pending runs are then dropped, or they would turn the copied rotation
    // further.
    localRotation_ = other.localRotation();
    spins_.clear();
    localScale_ = other.localScale_;
    InvalidateWorld();
}
