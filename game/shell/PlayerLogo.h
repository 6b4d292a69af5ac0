#pragma once
// The player's logo: one of six shapes in one of fourteen colours.

#include <cstdint>

#include "engine/core/Math.h"

namespace PlayerLogo {
inline constexpr std::int32_t ColourCount = 14;
// Colour number 1..14 of the logo palette; any other number is colour 1, black.
Color Colour(std::int32_t number);
}  // namespace PlayerLogo
