#pragma once
// AssignLogo: the team logo on a camel's saddle cloth. It sits on the camel's logo object
// beside a SpriteRenderer, which the world renderer draws on both flanks of the cloth.
//
//   logo->SetLogos(profile.LogoShape, profile.LogoColor);   // the player's own logo
//   logo->SetRandom();                                      // a computer camel's
//   logo->Clear();                                          // no logo at all
//
// `logos` (shape pictures by shape index) and `colors` (the fourteen colours of the logo
// palette, in order) may be set on the model; left empty they are the game's six shape
// pictures "Logos/0".."Logos/5" and the palette of PlayerLogo.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

struct Sprite;

class AssignLogo : public Behaviour {
public:
    std::vector<std::shared_ptr<Sprite>> logos;
    std::vector<Color> colors;

    // Shape `shape` (0-based) in colour number `color` (1-based). A colour outside the
    // palette is colour 1, black, as the menus draw it; a shape without a picture shows no
    // logo (logged).
    void SetLogos(std::int32_t shape, std::int32_t color);
    // A random logo: a shape from 0 to the shape count minus 2 and a colour from 1 to the
    // colour count minus 1, drawn from Random::Looks (never the race's numbers).
    void SetRandom();
    // Shows no logo.
    void Clear();
    // The logo shown: the shape index, or -1 for none.
    std::int32_t shownShape() const { return shown_; }

    void Awake() override;
    static void Reflect(TypeBuilder<AssignLogo>& t);

private:
    void FillDefaults();
    std::int32_t shown_ = -1;
};
