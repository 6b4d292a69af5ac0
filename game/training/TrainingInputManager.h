#pragma once
// TrainingInputManager: the controls of a training run, on the training canvas (one per
// run). It shows the controls of the chosen exercise, turns the player's input into the
// training camel's pace, and counts progress in three shared counters that the training
// camel watches and resets when they complete the run:
//
//   strength  tap repeatedly: each tap fills the gauge by 0.025 and pushes the swimming
//             pace up; a full gauge completes the run
//   speed     stop the swinging whip needle in the green zone; the camel's number of good
//             whips in a row completes it, any other whip starts the count again
//   rhythm    press the one button lit, each time one lights; ten correct presses before
//             the camel reaches the end point complete it
//
// The pause button opens a dialog to resume, leave without a report (nothing is charged),
// or skip the exercise for the camel's age × 8 gems.
//
// Layout the component reads: `StrengthInput` (with the tap button `StrengthBtn` and the
// gauge `strenght_slider`), `RhythmRoot` (its children are the rhythm buttons; the last is
// never lit), `SpeedRoot` (with `whipBtn`, the bar `whipBar` whose child "bar" swings by
// its clip "WhipBarAnim" and whose "Red", "Yellow", "Green" light the zone, its stop
// button `whipOnBtn`, and the progress `WhipStatus`), and `pauseBtn`.

#include <cstdint>

#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/shell/MenuScreen.h"

class CamelTrainingHandler;
class Slider;
class Text;

class TrainingInputManager : public MenuScreen {
public:
    bool isClicking = false;
    Ref<GameObject> StrengthInput, RhythmRoot, SpeedRoot, whipBar, loadingScreen;
    bool isInCourtine = false;
    bool StopIteration = false;
    bool isComplete = false;
    std::int32_t RandomButton = 0;
    bool isWhipped = false;
    Ref<Text> WhipStatus;
    Ref<Button> whipBtn, whipOnBtn, pauseBtn, StrengthBtn;
    Ref<CamelTrainingHandler> CamelTrainingHandler_;
    Ref<Slider> strenght_slider;
    std::int32_t camelAge = 0;

    // The shared counters, one set for the whole program.
    inline static std::int32_t WhipNumber = 0;
    inline static bool strenghtTrainingComplete = false;
    inline static std::int32_t rhythmCounter = 0;
    // Puts the three back to their start (each run starts from them).
    static void ResetCounters();

    void StrengthOnClick();
    void RhythmOnClick();
    Routine WhipToggle();
    Routine isWhippedStates(float yTemp);
    Routine StrenghtTrainingClick(float temp);
    Routine TrainingClick(float temp);
    Routine RandomButtonEnabler();
    void SetCamelTrainingHandler(CamelTrainingHandler* temp);
    void OnPause();
    void SkipButtonClicked();
    void ExitButtonClicked();
    void Temp_ResumeClickEvent();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<TrainingInputManager>& t);

private:
    // The input group of the exercise running (null: none chosen).
    GameObject* RunningInput();
    void ShowNeedle();
    std::vector<Button*> RhythmButtons();
    bool firstGreen_ = true;  // the first good whip of the run swaps the jockey's whip
};
