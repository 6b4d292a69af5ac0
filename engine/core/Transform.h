#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy.
//
// Every object has exactly one Transform (a RectTransform for UI objects). The hierarchy
// (parent, ordered children) is held by the objects themselves; the Transform is the way to
// walk and change it, so code reads `transform().Find("Track-8/Spot1")`.
//
// Implemented: local and world position/rotation/scale (scale composes per axis, rotation
// of a scaled parent is not sheared), Euler accessors, LookAt, Translate/Rotate in local
// space, path Find (inactive children included), sibling order.
//
// World position, rotation and scale are cached and marked dirty (with the whole subtree)
// when a local value or the hierarchy changes, so a read is a load, not a walk up the
// parent chain. A RectTransform's local position follows its parent's rectangle and its
// public layout fields, which change unseen, so it and everything below it are computed
// on each read instead.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Transform : public Component {
public:
    Transform() = default;

    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 p) {
        // Setting the same value again changes nothing, so the cache stays.
        if (SameBits(p, localPosition_)) return;
        localPosition_ = p;
        InvalidateWorld(Dirt::Translation);
    }
    Quaternion localRotation() const {
        SettleSpins();
        return localRotation_;
    }
    void SetLocalRotation(Quaternion q) {
        spins_.clear();  // overwritten: the turns still owed would have been lost the same way
        q = q.normalized();
        if (SameBits(q, localRotation_)) return;
        localRotation_ = q;
        InvalidateWorld();
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        if (SameBits(s, localScale_)) return;
        localScale_ = s;
        InvalidateWorld();
    }
    Vector3 localEulerAngles() const { return localRotation().eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) {
        spins_.clear();
        localRotation_ = Quaternion::Euler(e);
        InvalidateWorld();
    }
    // Turns the object by `step` in local space, as SetLocalRotation(localRotation() * step)
    // would, but only when the rotation is next read: an object turned every frame that
    // nothing looks at (a wheel in a headless race) costs a counter. Every read gives the
    // value, to the bit, that turning at once each time would have given.
    void Spin(Quaternion step) {
        if (spins_.empty() || !SameBits(step, spins_.back().step) || spins_.back().count == UINT32_MAX)
            NewSpinRun(step);
        ++spins_.back().count;
        InvalidateWorld();
    }

    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    Quaternion rotation() const;
    void SetRotation(Quaternion worldRotation);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }

    void Translate(Vector3 localDelta) { SetLocalPosition(localPosition() + localRotation() * localDelta); }
    void Rotate(Vector3 eulerDeg) { SetLocalRotation(localRotation() * Quaternion::Euler(eulerDeg)); }
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    Transform* parent() const;
    // Re-parents the object (null: to its scene's root list). With worldPositionStays the
    // object keeps its world position, rotation and scale; otherwise its local values.
    // Refused (logged) if `newParent` is this object or below it.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform& root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Child path "a/b/c" below this transform, matching names exactly, inactive objects
    // included; the first child of a name wins. Null when any step is missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    static void Reflect(TypeBuilder<Transform>& t);

    // Takes over another transform's local values (and, between RectTransforms, their
    // layout): used when a RectTransform replaces a Transform and by Instantiate.
    virtual void CopyFrom(const Transform& other);

protected:
    friend class GameObject;
    friend class EngineWorld;

    // For RectTransform, whose world values are never cached.
    explicit Transform(bool cachesWorld) : cachesWorld_(cachesWorld) {}

    // How much of the cached world values is stale: a move alone leaves the world rotation,
    // scale and the matrix's linear part as they were, below the object too.
    enum class Dirt : std::uint8_t { Clean, Translation, All };

    // Marks this transform's world values and its whole subtree's stale. A descendant is
    // always at least as stale as its ancestors, so the walk stops at one already marked.
    void InvalidateWorld(Dirt level = Dirt::All);
    void InvalidateChildren(Dirt level = Dirt::All);

    Vector3 localPosition_;
    mutable Quaternion localRotation_;  // owed spins are settled into it on read
    Vector3 localScale_{1, 1, 1};

private:
    template <typename T>
    static bool SameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    void SettleSpins() const {
        if (!spins_.empty()) SettleSpinRuns(spins_.size());
    }
    // Applies the first `runs` runs of owed turns, in order.
    void SettleSpinRuns(std::size_t runs) const;
    void NewSpinRun(Quaternion step);

    // True when the cached world values hold; refreshes them first if they can be cached.
    bool WorldCached() const {
        if (dirt_ != Dirt::Clean && cachesWorld_) RefreshWorld();
        return dirt_ == Dirt::Clean;
    }
    void RefreshWorld() const;

    // A point map v -> m v + t (m row by row), the whole parent chain in one step.
    struct Affine {
        float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        Vector3 t;
        Vector3 Apply(Vector3 v) const {
            return {m[0] * v.x + m[1] * v.y + m[2] * v.z + t.x, m[3] * v.x + m[4] * v.y + m[5] * v.z + t.y,
                    m[6] * v.x + m[7] * v.y + m[8] * v.z + t.z};
        }
    };

    bool cachesWorld_ = true;
    mutable Dirt dirt_ = Dirt::All;
    // Turns owed by Spin, oldest first: runs of the same step (a frame rate change, a slow
    // motion, starts a new run). Empty for nearly every object.
    struct SpinRun {
        Quaternion step;
        std::uint32_t count = 0;
    };
    mutable std::vector<SpinRun> spins_;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_{1, 1, 1};
    mutable Affine toWorld_;  // local point -> world point
    mutable Affine toLocal_;  // world point -> local point (a zero scale maps its axis to 0)
    mutable bool toLocalDirty_ = true;
    // The world-to-local map, made on first need after a refresh (most moving objects are
    // placed and turned every step but never asked where a world point is for them).
    const Affine& ToLocal() const;
};
