#pragma once
// The rules of a training run that do not depend on the screens: who may train, what it
// costs, and how the exercises count. The screens (TrainingManager, the training camel and
// the training canvas) apply them.

#include <cstdint>

namespace TrainingRules {

inline constexpr std::int32_t MinAge = 7;
inline constexpr std::int32_t MaxAge = 15;
inline constexpr std::int64_t CoinsPerYear = 100;
inline constexpr std::int64_t SkipGemsPerYear = 8;
// Correct presses that complete rhythm training, and the strength gauge's step per tap.
inline constexpr std::int32_t RhythmPresses = 10;
inline constexpr float StrengthStep = 0.025f;

enum class Gate { Passed, TooOld, TooYoung, Coins };

// The first gate a camel of `age` fails with `coins`, ages checked first.
Gate Check(std::int32_t age, std::int64_t coins);
// A run's price: age × 100 coins.
inline std::int64_t Cost(std::int32_t age) { return std::int64_t{age} * CoinsPerYear; }
// The paid skip: age × 8 gems.
inline std::int64_t SkipGems(std::int32_t age) { return std::int64_t{age} * SkipGemsPerYear; }
// Good whips in a row that complete speed training: age − 5 (2 to 10 for racing ages).
inline std::int32_t WhipsNeeded(std::int32_t age) { return age - 5; }

}  // namespace TrainingRules
