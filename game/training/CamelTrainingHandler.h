#pragma once
// CamelTrainingHandler: the training camel (object "Training Camel(Clone)"). It walks
// forward by itself at the pace the training canvas sets, watches the shared counters,
// and when an exercise is done (or skipped) reports it to the server, which applies the
// improvement and answers with the message shown in the completion dialog. A run the
// server refuses, or whose report gets no answer, ends under "Training Failed" with the
// reason instead: nothing was applied or paid. Its OK, or leaving from the pause dialog,
// tears the practice scene down and shows the training screen again.
//
// The pace fields' start values and ceilings are settings of the camel's asset.

#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Animator;
class Collider;
class Text;
class TrainingManager;

class CamelTrainingHandler : public MenuScreen, public ApiTextReply, public TrainingFailureReply {
public:
    Ref<TrainingManager> trainingManager;
    float SwimingPoolMovmentSpeed = 0, MaxSwimingPoolMovmentSpeed = 3;
    float MovmentSpeed = 1, InitMovmentSpeed = 1, MaxMovmentSpeed = 6;
    std::int32_t NumberOfWhips = 0;
    Ref<Animator> animator;
    Ref<Animator> WhipAnimator;
    Ref<GameObject> MenuPanel;  // the training screen, shown again at the end
    std::string SpeedText = "Speed Increased: +1";
    std::string RhythmText = "Try Again!";
    std::string RhythmText_Success = "Rhythm Training Completed";
    std::string StrengthText = "Strength Increased: +1";
    Ref<GameObject> LoadingScreen;

    // Ends any kind of run and reports it ("skip": it was skipped for gems).
    void strenghtComplete(bool skip);
    void ApiResponse(const std::string& Response) override;
    void TrainingFailed(const std::string& Response) override;
    void rhythmFailed();
    void OkButtonClicked();
    // The pace of the exercise running.
    float& Pace();
    float PaceCeiling() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<CamelTrainingHandler>& t);

private:
    void SetAnimation(float pace);
    bool reported_ = false;  // a run is reported once
};
