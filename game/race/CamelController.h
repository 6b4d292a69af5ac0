#pragma once
// CamelController: the player's camel. It walks its waypoints at the speed the race record
// holds, plays the whip (animation and crack), runs the camera sweep after the start,
// slows to a halt after the finish and opens the result panel when it crosses the line.
//
// Speeds live in UserPrefs::currentRaceInfo (GameplayScript decays them each frame); the
// controller only turns them into agent speed. In an online race the per-frame steps,
// whips and camera work are only for the local player's own camel (`isMine`).

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

class Animator;
class AudioSource;
class NavMeshAgent;
class TextMesh;

class CamelController : public Behaviour {
public:
    // The control panel's path below the scene root, used when none was given at spawn.
    static constexpr const char* kMenuPanelPath = "RaceController/Canvas/MenuPanel";

    Ref<GameObject> cam;  // free-look camera
    Ref<GameObject> MenuPanel;
    std::vector<Ref<GameObject>> playerCam;  // follow cameras, 0 the main one
    Ref<Animator> animatorCamel;
    Ref<Animator> whipController;
    Ref<NavMeshAgent> movementCamel;
    Ref<GameObject> dustParticles;
    Vector3 AfterRaceCameraPosition{-2.5f, 1.3f, 0.0f};
    Vector3 AfterRaceCameraPosition2{-2.0f, 1.3f, 0.75f};
    bool hasRaceStarted = false;
    bool relocateCamera = false;
    bool relocateCamera2 = false;
    std::vector<Ref<Transform>> points;
    int destPoint = 0;
    bool isStopRace = false;
    Ref<AudioSource> whipSound;
    Ref<TextMesh> textMeshNumber;
    // The jockey's whip model; its renderer is switched off and its first child shown when
    // the rider changes to the short stick.
    Ref<GameObject> whipObj;
    // False for a camel that another client owns (online races).
    bool isMine = true;

    void StartRace();
    // A whip: GameplayScript::WhippedSpeed on the race's current speed.
    void IncreaseSpeed();
    void JustWhip();

    // Shared with the computer camels (AIController).
    // The run animation's speed for a camel speed.
    static float RunAnimationSpeed(float speed);
    // After the finish line: brakes 5 a second above speed 2, 2 a second above 0, then
    // stops the agent, the dust and the run animation.
    static void SlowDownAfterFinish(float& speed, float dt, GameObject* dust, NavMeshAgent* agent, Animator* animator);
    void ChangeSpeed();
    void GotoNextPoint();
    Routine CameraLook();
    // Hides the whip model's renderer and shows its first child.
    void SwapWhipModel();

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<CamelController>& t);

private:
    Routine WhipSoundRoutine();
    Routine FinishRoutine();
    void OpenResultPanel();
    bool finishSeen_ = false;
    bool slowMotion_ = false;
};
