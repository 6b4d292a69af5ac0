/*
 * Draws a logo by giving the SpriteRenderer on the same object a shape picture and a tint.
 * SetRandom picks two numbers and passes them to SetLogos, which checks them, and Clear hides the
 * renderer and drops the picture. shown_ follows the last change that reached the renderer.
 */
#include "game/shell/AssignLogo.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/world/SpriteRenderer.h"
#include "game/shell/PlayerLogo.h"

void AssignLogo::Awake() { FillDefaults(); }

// Only an empty list is filled, so values set on the model stay. SetLogos and SetRandom call this
// too, since they may run before Awake.
void AssignLogo::FillDefaults() {
    if (logos.empty())
        for (std::int32_t i = 0; i < PlayerLogo::ShapeCount; ++i)
            logos.push_back(Resources::LoadSprite(PlayerLogo::ShapeSprite(i)));
    if (colors.empty())
        for (std::int32_t n = 1; n <= PlayerLogo::ColourCount; ++n) colors.push_back(PlayerLogo::Colour(n));
}

void AssignLogo::SetLogos(std::int32_t shape, std::int32_t color) {
    FillDefaults();
    auto* renderer = gameObject().GetComponent<SpriteRenderer>();
    if (!renderer) {
        spdlog::warn("AssignLogo on '{}': no SpriteRenderer to draw the logo with; give the object one", name());
        return;
    }
    if (shape < 0 || static_cast<std::size_t>(shape) >= logos.size() || !logos[static_cast<std::size_t>(shape)]) {
        spdlog::warn("AssignLogo on '{}': no picture for logo shape {}; the camel shows no logo", name(), shape);
        Clear();
        return;
    }
    renderer->sprite = logos[static_cast<std::size_t>(shape)];
    // Colour numbers start at 1 and the list at 0, so colour 3 reads colors[2]. Numbers outside
    // the list fall back to the first entry.
    if (color >= 1 && static_cast<std::size_t>(color) <= colors.size())
        renderer->color = colors[static_cast<std::size_t>(color) - 1];
    else
        renderer->color = colors.empty() ? PlayerLogo::Colour(1) : colors[0];
    renderer->enabled = true;
    shown_ = shape;
}

void AssignLogo::SetRandom() {
    FillDefaults();
    Random& looks = Random::Looks();
    // Six shapes give 0 to 4 and fourteen colours 1 to 13, so the last of each is never drawn. The
    // max calls keep the ranges valid for very short lists.
    const int lastShape = std::max(0, static_cast<int>(logos.size()) - 2);
    const int lastColour = std::max(1, static_cast<int>(colors.size()) - 1);
    const int shape = looks.RangeInclusive(0, lastShape);
    const int colour = looks.RangeInclusive(1, lastColour);
    SetLogos(shape, colour);
}

void AssignLogo::Clear() {
    if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) {
        renderer->enabled = false;
        renderer->sprite.reset();
    }
    shown_ = -1;
}

void AssignLogo::Reflect(TypeBuilder<AssignLogo>& t) {
    t.Field("logos", &AssignLogo::logos).Field("colors", &AssignLogo::colors);
}
