#pragma once
// NavMeshAgent: moves its object toward a destination at a set speed, one physics step at a
// time (WorldSystems steps every enabled agent after FixedUpdate).
//
// The ground is open: an agent walks the straight line to its destination, turning to
// face where it goes. `pathPending` is true from SetDestination until the next physics
// step has planned the path; `remainingDistance` is the distance still to walk, and
// infinity while the agent has no destination (unknown), so "close enough" checks never
// fire before a first destination is given.
//
// With autoBraking the agent slows down over its last stretch so it stops at the
// destination; without it, it keeps full speed up to the destination (what waypoint
// walkers want, since they set the next destination before arriving).
//
// Implemented: the above, isStopped, Warp, velocity, stopping distance.
// Missing: obstacles, avoidance between agents, acceleration (speed changes are instant).

#include <limits>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class NavMeshAgent : public Behaviour {
public:
    float speed = 3.5f;
    float angularSpeed = 720.0f;  // degrees per second the agent turns toward its way
    float acceleration = 8.0f;    // only shapes the braking distance
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    bool isStopped = false;
    bool updateRotation = true;

    bool SetDestination(Vector3 target);
    Vector3 destination() const { return destination_; }
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return pathPending_; }
    float remainingDistance() const;
    // Halts the agent where it is until Resume (its path is kept).
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    void ResetPath();
    // Moves the agent at once, without walking.
    void Warp(Vector3 position);
    Vector3 velocity() const { return velocity_; }

    // One physics step of `dt` seconds.
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<NavMeshAgent>& t);

private:
    Vector3 destination_;
    Vector3 velocity_;
    bool hasPath_ = false;
    bool pathPending_ = false;

    // The last turn worked out, and what it left in the transform: an agent on a straight
    // leg asks the same question every step and gets, to the bit, the same answer.
    struct Turn {
        bool known = false;
        Vector3 flat;          // the way, flattened
        Quaternion from;       // the rotation before the step
        float maxDegrees = 0;  // angularSpeed * dt
        Quaternion to;         // the world rotation it chose
        bool parented = false;
        Quaternion parent;  // the parent's world rotation then
        Quaternion local;   // the local rotation that came of it
    };
    Turn turn_;
    void TurnToward(Vector3 flat, Quaternion from, float dt);
};
