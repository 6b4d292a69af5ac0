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

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Transform : public Component {
public:
    Transform() = default;

    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        InvalidateWorld();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q.normalized();
        InvalidateWorld();
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        InvalidateWorld();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) {
        localRotation_ = Quaternion::Euler(e);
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

    void Translate(Vector3 localDelta) { SetLocalPosition(localPosition() + localRotation_ * localDelta); }
    void Rotate(Vector3 eulerDeg) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }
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

    // Marks this transform's world values and its whole subtree's stale. A stale
    // transform's descendants are all stale, so the walk stops at one already marked.
    void InvalidateWorld();
    void InvalidateChildren();

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};

private:
    // True when the cached world values hold; refreshes them first if they can be cached.
    bool WorldCached() const {
        if (worldDirty_ && cachesWorld_) RefreshWorld();
        return !worldDirty_;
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
    mutable bool worldDirty_ = true;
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
