#pragma once
// SpriteRenderer: a flat picture on a model (a decal), tinted by `color`. The renderer reads
// it; where it lands depends on what it is part of (a SpriteRenderer under a camel's
// "Saddle" is the emblem on both flanks of the saddle cloth). Switching it off, or leaving
// `sprite` empty, shows nothing.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sprite.h"

class SpriteRenderer : public Component {
public:
    bool enabled = true;
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    static void Reflect(TypeBuilder<SpriteRenderer>& t) {
        t.Field("enabled", &SpriteRenderer::enabled)
            .Field("sprite", &SpriteRenderer::sprite)
            .Field("color", &SpriteRenderer::color);
    }
};
