/*
 * Gates a training run by age, then coins; ages 7 and 15 and the exact price pass.
 */
#include "game/training/TrainingRules.h"

namespace TrainingRules {

Gate Check(std::int32_t age, std::int64_t coins) {
    if (age > MaxAge) return Gate::TooOld;
    if (age < MinAge) return Gate::TooYoung;
    if (coins < Cost(age)) return Gate::Coins;
    return Gate::Passed;
}

}  // namespace TrainingRules
