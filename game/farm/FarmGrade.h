#pragma once
// FarmGrade: shows the farm of the player's grade. Each grade from "Basic" up to
// "Unlimited" stands one more stall in the farm: the first N children of `stalls` are
// shown for the N-th grade, the rest hidden. The farm screen calls Show after an upgrade.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class FarmGrade : public Behaviour {
public:
    Ref<GameObject> stalls;

    // 1 for "Basic" up to 5 for "Unlimited"; 1 for a grade name it does not know.
    static int StallsOf(std::string_view grade);
    void Show();

    void OnEnable() override { Show(); }
    static void Reflect(TypeBuilder<FarmGrade>& t) { t.Field("stalls", &FarmGrade::stalls, Required); }
};
