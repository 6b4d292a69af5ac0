/*
 * Shows a player's logo by activating the one child whose name is the profile's shape number and
 * tinting it with the profile's colour.
 */
#include "game/shell/PlayerLogo.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/records/UserPrefs.h"

namespace PlayerLogo {

Color Colour(std::int32_t n) {
    static constexpr unsigned char kRgb[ColourCount][3] = {
        {0, 0, 0},       {245, 242, 140}, {67, 79, 255}, {255, 255, 255}, {186, 74, 0},  {255, 0, 30},  {255, 59, 229},
        {200, 200, 200}, {90, 84, 56},    {25, 142, 0},  {121, 247, 255}, {239, 181, 0}, {140, 0, 238}, {174, 255, 0},
    };
    // Colours count from 1, and a number out of range falls back to the first, black. Colour 2
    // reads row 1, {245, 242, 140}, giving about 0.96, 0.95, 0.55.
    if (n < 1 || n > ColourCount) n = 1;
    const unsigned char* c = kRgb[n - 1];
    return Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

std::string ShapeSprite(std::int32_t shape) { return "Logos/" + std::to_string(shape); }

void Show(GameObject* shapes, const PlayerProfileBO& p, const char* screen) {
    if (!shapes) return;
    Transform& t = shapes->transform();
    // Hiding all shapes first clears the previous choice; an unknown number then leaves the logo
    // blank.
    for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(false);
    Transform* shape = t.Find(std::to_string(p.LogoShape));
    if (!shape) {
        spdlog::warn("{}: the logo has no shape \"{}\"", screen, p.LogoShape);
        return;
    }
    shape->gameObject().SetActive(true);
    if (auto* img = shape->gameObject().GetComponent<Image>()) img->color = Colour(p.LogoColor);
}

}  // namespace PlayerLogo
