#pragma once
// Animator: which named state a model's animation is in, its bool parameters and its
// playback speed. The state and parameters are data that the renderer reads and game code
// and tests inspect; blending between states is the renderer's business.
//
// Implemented: named states (the first listed is the entry state), Play, bool parameters,
// float parameters set from code (a "Speed" the renderer's gait follows on a model that
// moves without a navigation agent), speed, time spent in the current state (scaled by
// speed), a count of plays per state.
// Missing: transitions driven by parameters, layers, triggers, int parameters, float
// parameters in scene files.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

struct AnimatorBool {
    std::string name;
    bool value = false;
    static void Reflect(TypeBuilder<AnimatorBool>& t) {
        t.Field("name", &AnimatorBool::name).Field("value", &AnimatorBool::value);
    }
};

class Animator : public Behaviour {
public:
    std::vector<std::string> states;       // the first is the entry state
    std::vector<AnimatorBool> parameters;  // bool parameters with their start values
    float speed = 1.0f;

    // Enters `stateName` from its start. An unknown name is logged and ignored (an
    // animator without listed states accepts any name).
    void Play(std::string_view stateName);
    const std::string& currentState() const { return current_; }
    bool IsInState(std::string_view stateName) const { return current_ == stateName; }
    // Seconds spent in the current state, scaled by speed.
    float stateTime() const { return stateTime_; }
    int TimesPlayed(std::string_view stateName) const;

    // A parameter that is not listed is added on first set; an unknown one reads false.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // The same for floats; an unknown one reads 0.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    void Awake() override;
    void Update() override;
    static void Reflect(TypeBuilder<Animator>& t);

private:
    std::string current_;
    float stateTime_ = 0;
    std::map<std::string, int, std::less<>> plays_;
    std::map<std::string, float, std::less<>> floats_;
};
