#pragma once
// CarAIController: an escort or camera car. It follows its own path at a little more than
// the speed of the camel it escorts, spinning its wheels, and stops at the path's end. A
// car whose camel is not assigned stays put.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

class NavMeshAgent;

class CarAIController : public Behaviour {
public:
    Ref<Transform> FollowingPlayer;
    Ref<Transform> CarPath;
    std::vector<Ref<Transform>> FollowingPath;
    Ref<NavMeshAgent> CarAgent;
    int CurrentPoint = 0;

    // Called by the race after placing the car: takes the agent and reads the path.
    void CallStart();
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<CarAIController>& t);

private:
    void SetWheels(bool on);
    bool wheelsRemoved_ = false;
    int wheelsOn_ = -1;  // the state last given to the wheels (-1: none yet)
    // The escorted camel's agent, looked up again only when the camel changes.
    const Transform* agentOwner_ = nullptr;
    Ref<NavMeshAgent> camelAgent_;
};
