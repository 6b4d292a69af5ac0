/*
 * Records which state is current, how long it has run and how often each was played. Play changes
 * the state and Update only advances its clock, while the bools and floats are stored for others
 * to read and never change the state here.
 */
#include "engine/world/Animator.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

// Keeps a state that was already entered by Play. Entering the first state this way does not count
// as a play.
void Animator::Awake() {
    if (current_.empty() && !states.empty()) current_ = states.front();
}

void Animator::Update() { stateTime_ += Time::deltaTime * speed; }

void Animator::Play(std::string_view stateName) {
    if (!states.empty() && std::find(states.begin(), states.end(), stateName) == states.end()) {
        spdlog::warn("Animator on '{}': no state named '{}'; staying in '{}'", gameObject().name, stateName, current_);
        return;
    }
    // Playing the current state again also restarts its clock and adds to its count.
    current_ = std::string(stateName);
    stateTime_ = 0;
    ++plays_[current_];
}

int Animator::TimesPlayed(std::string_view stateName) const {
    // Looks up without inserting, so asking about a state never played leaves the map unchanged.
    auto it = plays_.find(stateName);
    return it == plays_.end() ? 0 : it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
    for (AnimatorBool& p : parameters)
        if (p.name == name) {
            p.value = value;
            return;
        }
    parameters.push_back(AnimatorBool{std::string(name), value});
}

bool Animator::GetBool(std::string_view name) const {
    for (const AnimatorBool& p : parameters)
        if (p.name == name) return p.value;
    return false;
}

void Animator::SetFloat(std::string_view name, float value) {
    // Searches by view first, so a string is built only for a new name.
    if (auto it = floats_.find(name); it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(name), value);
}

float Animator::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states).Field("parameters", &Animator::parameters).Field("speed", &Animator::speed);
}
