#pragma once
// A picture in memory: width, height and RGBA8 pixels, rows from the top.
//
// Decoding and encoding files (PNG) lives in the platform layer, which registers a file
// loader with Resources; the engine itself only holds pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct Texture2D {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    Texture2D() = default;
    Texture2D(int w, int h)
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(std::size_t(width) * std::size_t(height) * 4u, 0) {}

    bool IsValid() const {
        return width > 0 && height > 0 && pixels.size() == std::size_t(width) * std::size_t(height) * 4u;
    }
    // Out-of-range reads give clear; out-of-range writes are ignored.
    Color GetPixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) return Color::clear();
        const std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4u];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    void SetPixel(int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) return;
        std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4u];
        auto to8 = [](float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
        p[0] = to8(c.r);
        p[1] = to8(c.g);
        p[2] = to8(c.b);
        p[3] = to8(c.a);
    }
};
