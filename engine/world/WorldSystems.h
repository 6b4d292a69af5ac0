#pragma once
// WorldSystems: the world's physics step. Once an engine has a navigation agent (or a
// caller asks with Ensure), a hidden object "WorldSystems", kept across scene loads,
// subscribes to the engine's fixed steps and on each one:
//   1. steps every enabled agent, in the order they were enabled;
//   2. runs the trigger check of Colliders.h.
// It lives and dies with the engine's objects, so a new engine gets a fresh one.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

class NavMeshAgent;

class WorldSystems final : public Behaviour {
public:
    // Makes sure the current engine has its WorldSystems object; returns it.
    static WorldSystems& Ensure();
    static void Add(NavMeshAgent& agent);
    static void Remove(NavMeshAgent& agent);

    // One physics step (the engine calls it; tests may too).
    void Step(float dt);
    std::size_t agentCount() const { return agents_.size(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void StepTriggers();
    Subscription stepper_;
    std::vector<ObjectHandle> agents_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> touching_;
};
