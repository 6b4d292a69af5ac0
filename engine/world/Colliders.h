#pragma once
// Box and sphere colliders, and the trigger check that raises OnTriggerEnter.
//
// After the agents have moved on each physics step, WorldSystems looks at every pair of
// enabled colliders on alive objects where at least one is a trigger. A pair that overlaps
// now but did not on the previous step "enters": OnTriggerEnter(other) goes to the
// behaviours of both objects (each told about the other's collider). A pair that stays
// inside raises nothing more; one that leaves and comes back enters again.
//
// A sphere against a box is tested exactly, in the box's own frame, so a finish line laid
// across a track at any heading is crossed where it stands. Two boxes are tested by the
// world-aligned boxes around them. Colliders of the same object never trigger each other.
//
// Implemented: the above. Missing: OnTriggerStay/Exit, solid collisions, layers.

#include <vector>

#include "engine/core/Collider.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

struct WorldBounds {
    bool sphere = false;
    Vector3 center;
    Vector3 halfExtents;     // box: the world-aligned box around it
    float radius = 0;        // sphere
    Quaternion rotation;     // box: its own frame
    Vector3 ownHalfExtents;  // box: half size in its own frame
    bool Overlaps(const WorldBounds& o) const;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    BoxCollider();
    ~BoxCollider() override;
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    SphereCollider();
    ~SphereCollider() override;
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

namespace Colliders {
// World-space shape of a box or sphere collider; false for other collider types.
bool BoundsOf(const Collider& c, WorldBounds& out);
// Live box and sphere colliders, in creation order (templates included; callers filter).
const std::vector<Collider*>& All();
}  // namespace Colliders
