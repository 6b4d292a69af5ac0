#pragma once
// A region of a texture drawn as a UI picture.
//
// `border` holds the 9-slice insets (left, bottom, right, top, in texture pixels) that a
// sliced Image keeps unstretched; all zero means the sprite has none.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

struct Sprite {
    std::string name;
    std::shared_ptr<Texture2D> texture;
    Rect rect;                  // in texture pixels, y from the bottom
    Vector2 pivot{0.5f, 0.5f};  // fraction of rect
    float pixelsPerUnit = 100.0f;
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
        bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
        friend bool operator==(const Border&, const Border&) = default;
    } border;

    // A sprite covering a whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> tex, std::string spriteName = {}) {
        auto s = std::make_shared<Sprite>();
        s->name = spriteName.empty() && tex ? tex->name : std::move(spriteName);
        if (tex) s->rect = Rect(0, 0, float(tex->width), float(tex->height));
        s->texture = std::move(tex);
        return s;
    }
};
