#pragma once
// Pictures the server hands out: uploaded photos, decoded and re-encoded so nothing but
// plain pixels is ever stored or served, and the catalogue and billboard pictures, which
// the server draws itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Decodes a PNG. nullopt for anything that is not a well-formed PNG within the bounds
// (either side above maxSide, or more encoded bytes than maxBytes).
std::optional<Rgba> DecodePng(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes, int maxSide);
std::vector<std::uint8_t> EncodePng(const Rgba& image);

// A small picture for a catalogue entry: a badge whose colour and pattern follow from the
// category and id, so every item looks different and the same item always looks the same.
std::vector<std::uint8_t> DrawItemPicture(const std::string& category, std::int64_t id, int size = 128);

}  // namespace gameserver
