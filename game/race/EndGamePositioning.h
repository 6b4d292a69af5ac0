#pragma once
// EndGamePositioning: the finish line (a trigger volume). Each camel that crosses it is
// entered in the race controller's RaceEndRank in arrival order with the race clock's
// time, told to slow down, and its agent is stopped a second later.
//
// A camel is entered once: one that comes back over the line (a computer camel going round
// its waypoints, or a camel pushed back) keeps its first place and time.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class GameplayScript;

class EndGamePositioning : public Behaviour {
public:
    Ref<GameplayScript> GPS;

    // Who crossed, in order, with the race clock at that moment (the list's times are text).
    struct Arrival {
        ObjectHandle camel;
        float time = 0;
    };
    const std::vector<Arrival>& arrivals() const { return arrivals_; }

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<EndGamePositioning>& t);

private:
    std::vector<Arrival> arrivals_;
};
