#pragma once
// The small components of a race scene:
//
//   CutSceneHandler        the intro cut-scene: plays its timeline, then shows the race's
//                          canvas. Online and event races (tier and level 0) have none.
//   SetStatesFromRaceInfo  keeps a track-specific decoration only on its own track.
//   AnimateArrow           bobs the marker over the player's camel.
//   AnimateCommentator     slides the commentator's banner in and out again.
//   CameraFollow           keeps an object on another's position each physics tick.

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/records/CurrentRaceBO.h"

class Button;
class PlayableDirector;

class CutSceneHandler : public Behaviour {
public:
    Ref<PlayableDirector> director;  // found among the children when not set
    Ref<GameObject> GameCanvas;
    Ref<Button> skipButton;  // a tap on the cut-scene ends it

    // Ends the cut-scene now: the player tapped it away.
    void EndCutScene();
    // Ends every cut-scene that is playing (tests and tools that go straight to the race).
    static void SkipAll();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<CutSceneHandler>& t);

private:
    Subscription stopped_;
    Subscription skip_;
};

class SetStatesFromRaceInfo : public Behaviour {
public:
    CurrentRaceBO::Track currentTack = CurrentRaceBO::Track::None;
    void Start() override;
    static void Reflect(TypeBuilder<SetStatesFromRaceInfo>& t);
};

class AnimateArrow : public Behaviour {
public:
    float speed = 6;
    float height = 0.1f;
    void Update() override;
    static void Reflect(TypeBuilder<AnimateArrow>& t);
};

class AnimateCommentator : public Behaviour {
public:
    void Start() override;
    static void Reflect(TypeBuilder<AnimateCommentator>&) {}
};

class CameraFollow : public Behaviour {
public:
    Ref<GameObject> camel;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<CameraFollow>& t);
};
