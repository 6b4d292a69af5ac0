#pragma once
// MeshRenderer: draws a model on its object while enabled (the desktop backend reads it).
// Hiding a model without hiding its object's children is switching this off.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class MeshRenderer : public Component {
public:
    bool enabled = true;
    std::string mesh;      // resource path of the model
    std::string material;  // resource path of its material or texture
    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.Field("enabled", &MeshRenderer::enabled)
            .Field("mesh", &MeshRenderer::mesh)
            .Field("material", &MeshRenderer::material);
    }
};
