#pragma once
// AIController: a computer camel. It starts at a speed drawn near the player's base speed,
// decays, and after a few seconds settles into a behaviour: cruising at a fixed speed just
// under the player's base speed, whipping itself back up at random moments, or changing
// between the two every 10 to 14 seconds. It reads the race record, never writes it.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

class Animator;
class NavMeshAgent;
class TextMesh;

class AIController : public Behaviour {
public:
    Ref<Animator> animatorCamel;
    Ref<NavMeshAgent> movementCamel;
    Ref<Animator> whipController;
    float currentSpeed = 0;
    float defaultCamelSpeed = 0;  // its own start speed, also its whip cap
    float numberOfWhips = 0;
    int AICase = 0;
    bool RemainsConstantSpeed = false;
    bool isStopRace = false;
    Ref<GameObject> dustParticles;
    Ref<TextMesh> textMeshNumber;
    std::vector<Ref<Transform>> points;
    int destPoint = 0;

    // The slowest a decaying computer camel runs.
    static constexpr float kFloorSpeed = 5.0f;

    void StartRace(float setSpeed);
    void ApplyRandomAICase();
    void SetInitialSpeed(float speed);
    void IncreaseSpeed();
    void ChangeSpeed();
    void GotoNextPoint();
    Routine RandomWhipAction();
    Routine AllCaseChanger();
    // Whips this camel has used in the race.
    int whipsUsed() const { return whipsUsed_; }

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<AIController>& t);

private:
    int whipsUsed_ = 0;
};
