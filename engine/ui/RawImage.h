#pragma once
// A texture drawn as is (photos, video frames, downloaded pictures).

#include <memory>

#include "engine/ui/Graphic.h"

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
    static void Reflect(TypeBuilder<RawImage>& t);
};
