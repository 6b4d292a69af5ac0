#pragma once
// The player's logo: one of six shapes in one of fourteen colours.

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/records/PlayerProfileBO.h"

class GameObject;

namespace PlayerLogo {
inline constexpr std::int32_t ColourCount = PlayerProfileBO::LogoColors;
inline constexpr std::int32_t ShapeCount = PlayerProfileBO::LogoShapes;
// The picture of shape 0..5 ("Logos/3"), a near-white shape that a colour tints.
std::string ShapeSprite(std::int32_t shape);
// Colour number 1..14 of the logo palette; any other number is colour 1, black.
Color Colour(std::int32_t number);
// Shows the profile's shape among the children of `shapes` (each named by its number) in
// the profile's colour, hiding the others; `screen` names the caller in the warning given
// when no child has that number.
void Show(GameObject* shapes, const PlayerProfileBO& profile, const char* screen);
}  // namespace PlayerLogo
