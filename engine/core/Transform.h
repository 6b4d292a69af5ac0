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

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Transform : public Component {
public:
    Transform() = default;

    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q.normalized(); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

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

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
};
