#pragma once
// TrainingManager: the training screen (object "Training"), opened from the main menu. The
// player picks strength, speed or rhythm training for the camel in use; a camel of racing
// age (7 to 15) whose owner has its age × 100 coins gets a practice scene built in place:
// an arena, the training camel in the player's skins, and the training canvas with the
// exercise's controls (TrainingInputManager). The server charges and improves the camel
// when the run is reported; the screen itself charges nothing. `CamelLbl` names the camel
// that trains, its age and what a run costs it.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

class Text;

class TrainingManager : public MenuScreen {
public:
    Ref<GameObject> SpawnedCamel, SpawnedCanvas, SpawnedEnviorment;
    bool isSpeedTraining = false, isStrengthTraining = false, isRhythmTraining = false;
    Ref<Button> SpeedTrainingBtn, RythmTrainingBtn, StrengthTrainingBtn, BackBtn;
    Ref<Text> CamelLbl;
    std::int32_t CamelAge = 0;

    // The gates and the start of one kind: "Speed", "Strength" or "Rythem".
    void StartTraining(std::string_view training);
    // Builds the practice scene for the kind chosen.
    void StartTraining();
    void SpawnTraningModule() { StartTraining(); }
    void SpawnEnviornment();
    // Destroys the canvas, the arena and the camel.
    void TrainingDone();
    // The server's name of the kind running: "speed", "rhythm", "strength" ("" for none).
    std::string KindName() const;
    // Where the run's dialogs go: this screen's parent.
    Transform& DialogRoot() { return DialogParent(); }

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<TrainingManager>& t);

private:
    void LookUpCamel();
    Ref<GameObject> genericButtons_, mainMenu_;
};
