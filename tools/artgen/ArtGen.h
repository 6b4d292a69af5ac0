#pragma once
// The game's generated pictures: every texture the menus, dialogs, farm and skin tables
// show, drawn from code with fixed seeds so that a run always gives the same files.
//
//   std::vector<artgen::Picture> all = artgen::MakeAll();
//   std::string error;
//   artgen::WriteAll(all, "assets/textures", error);   // PNGs, sidecars, Skins/tables.json
//
// A picture's path is its resource path ("UI/Button" is written as UI/Button.png); the
// sliced ones carry a border that becomes a `.sprite.json` sidecar.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Texture2D.h"

namespace artgen {

class Canvas;
struct P;

struct Picture {
    std::string path;
    Texture2D texture;
    std::optional<std::array<int, 4>> border;  // left, bottom, right, top
};

// A skin table: the game's field name and its entries in index order.
struct Table {
    std::string field;
    std::vector<std::string> paths;
};

std::vector<Picture> MakeAll();
std::vector<Table> Tables();
// The manifest text of the skin tables.
std::string TablesJson();
// Writes every picture (and sidecar, and the manifest) under `outDir`; false with `error`
// when a file cannot be written.
bool WriteAll(const std::vector<Picture>& pictures, const std::filesystem::path& outDir, std::string& error);

// The country flags the game can show, by the name the server sends.
const std::vector<std::string>& FlagNames();
// Draws a flag (or the racing team emblem "ZofiraRacing") into the box; false for an
// unknown name.
bool DrawFlag(Canvas& c, const std::string& name, float x, float y, float w, float h);

// The generators, one per family (ArtSkins.cpp, ArtFarm.cpp, ArtCharacters.cpp, ArtUi.cpp,
// ArtFlags.cpp, ArtTraining.cpp, ArtLogos.cpp).
void MakeSkins(std::vector<Picture>& out);
void MakeFarm(std::vector<Picture>& out);
void MakeCharacters(std::vector<Picture>& out);
void MakeUi(std::vector<Picture>& out);
void MakeFlags(std::vector<Picture>& out);
void MakeTraining(std::vector<Picture>& out);
void MakeLogos(std::vector<Picture>& out);  // ArtLogos.cpp

// A camel walking to the right as one distance (negative inside), its body's middle at `o`,
// `s` times its own size of about 100 by 82 pixels (the title emblem, the camel logo).
float CamelSilhouette(P p, P o, float s);

// "Skins/Camels/07" style paths.
std::string Indexed(const std::string& folder, int i);

}  // namespace artgen
