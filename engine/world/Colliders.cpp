/*
 * Keeps a list of live box and sphere colliders, turns each into a world-space shape and tests two
 * such shapes for overlap. Constructors add to the list and destructors remove from it; BoundsOf
 * must fill a WorldBounds before Overlaps can use it.
 */
#include "engine/world/Colliders.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace {
std::vector<Collider*>& Live() {
    // Never freed, so a collider destroyed during program shutdown can still remove itself.
    static std::vector<Collider*>* list = new std::vector<Collider*>;  // outlives every object
    return *list;
}
void Forget(Collider* c) {
    auto& l = Live();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

BoxCollider::BoxCollider() {
    // BoundsOf casts by this tag, so it must match the actual class.
    shape_ = Shape::Box;
    Live().push_back(this);
}
BoxCollider::~BoxCollider() { Forget(this); }
SphereCollider::SphereCollider() {
    shape_ = Shape::Sphere;
    Live().push_back(this);
}
SphereCollider::~SphereCollider() { Forget(this); }

const std::vector<Collider*>& Colliders::All() { return Live(); }

// Leaves `out` untouched when it returns false.
bool Colliders::BoundsOf(const Collider& c, WorldBounds& out) {
    const Transform& t = c.transform();
    if (c.shape() == Collider::Shape::Box) {
        const auto* box = static_cast<const BoxCollider*>(&c);
        // Absolute scale keeps the half size from turning negative on a mirrored object.
        const Vector3 half = Vector3::Scale(box->size * 0.5f, Abs(t.lossyScale()));
        const Quaternion r = t.rotation();
        // The box around the rotated box: each world axis gets the projections of the three
        // rotated half axes.
        const Vector3 ax = Abs(r * Vector3{half.x, 0, 0});
        // For half sizes of 1 and a 45 degree turn about y, the x and z half axes each reach about
        // 0.71 along world x, so the extent there is about 1.41.
        const Vector3 ay = Abs(r * Vector3{0, half.y, 0});
        const Vector3 az = Abs(r * Vector3{0, 0, half.z});
        out.sphere = false;
        out.center = t.TransformPoint(box->center);
        out.halfExtents = ax + ay + az;
        out.rotation = r;
        out.ownHalfExtents = half;
        return true;
    }
    if (c.shape() == Collider::Shape::Sphere) {
        const auto* sph = static_cast<const SphereCollider*>(&c);
        const Vector3 s = Abs(t.lossyScale());
        out.sphere = true;
        out.center = t.TransformPoint(sph->center);
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at
        // scale (1, 2, 3) becomes 1.5.
        out.radius = std::fabs(sph->radius) * std::max({s.x, s.y, s.z});
        return true;
    }
    return false;
}

bool WorldBounds::Overlaps(const WorldBounds& o) const {
    if (sphere && o.sphere) {
        const float r = radius + o.radius;
        // Comparing squares avoids a square root; shapes that just touch count as overlapping.
        return (center - o.center).sqrMagnitude() <= r * r;
    }
    if (!sphere && !o.sphere) {
        return std::fabs(center.x - o.center.x) <= halfExtents.x + o.halfExtents.x &&
               std::fabs(center.y - o.center.y) <= halfExtents.y + o.halfExtents.y &&
               std::fabs(center.z - o.center.z) <= halfExtents.z + o.halfExtents.z;
    }
    // Sorts out which of the two is the sphere, so the result does not depend on the order of the
    // operands.
    const WorldBounds& s = sphere ? *this : o;
    const WorldBounds& b = sphere ? o : *this;
    // The sphere's centre in the box's frame, then the closest point of the box to it.
    const Vector3 local = Quaternion::Inverse(b.rotation) * (s.center - b.center);
    // With half sizes of 1 and a local centre of (3, 0, 0), the closest point is (1, 0, 0), so a
    // radius of 2 just touches. A centre inside the box is its own closest point and always
    // overlaps.
    const Vector3 h = b.ownHalfExtents;
    const Vector3 closest{Mathf::Clamp(local.x, -h.x, h.x), Mathf::Clamp(local.y, -h.y, h.y),
                          Mathf::Clamp(local.z, -h.z, h.z)};
    return (closest - local).sqrMagnitude() <= s.radius * s.radius;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}
