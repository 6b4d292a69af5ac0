#pragma once
// Frames to PNG files.
//
// The file is written next to its final name and renamed into place, so a reader never
// sees half a picture. Parent folders are not created: the caller names a place that exists.

#include <filesystem>
#include <string>

#include "engine/core/Math.h"

class Renderer;
struct Texture2D;

namespace Screenshot {
bool SavePng(const Texture2D& pixels, const std::filesystem::path& file, std::string* error = nullptr);
// The frame drawn so far (before Present) to `file`; false with a reason when the backend
// keeps no pixels or the file cannot be written.
bool Capture(Renderer& renderer, const std::filesystem::path& file, std::string* error = nullptr);
// Draws the loaded scenes as they stand (every active canvas) into a new in-memory frame of
// `size` with the software renderer and writes it to `file`: what a headless run (a game
// script's `screenshot FILE`) calls. Needs no window and no video driver.
bool CaptureScene(const std::filesystem::path& file, Vector2 size = {1280, 720},
                  const std::filesystem::path& fontsDir = {}, std::string* error = nullptr);
}  // namespace Screenshot
