/*
 * Gathers the pictures of all the generators into one list and writes them to disk as PNGs, with a
 * JSON sidecar for each one that has a border. MakeAll builds everything in memory first, and
 * WriteAll then encodes and saves it. The skin tables take a separate path: Tables lists resource
 * paths from fixed counts, without looking at the pictures, and TablesJson turns them into the
 * manifest that WriteAll saves last.
 */
#include "tools/artgen/ArtGen.h"

#include <cstdio>
#include <fstream>

#include "engine/platform/ImageDecoder.h"

namespace artgen {

// Pads to two digits, so 7 becomes "07"; the generators' paths and the table entries have to agree
// on this form.
std::string Indexed(const std::string& folder, int i) {
    char num[8];
    std::snprintf(num, sizeof num, "%02d", i);
    return folder + "/" + num;
}

std::vector<Table> Tables() {
    // The game indexes these by position, so their lengths and order are fixed.
    const std::pair<const char*, std::pair<const char*, int>> tables[] = {
        {"CamelsTxt", {"Skins/Camels", 18}},       {"ReinsTxt", {"Skins/Reins", 16}},
        {"JockiesTxt", {"Skins/Jockeys", 19}},     {"WhipsTxt", {"Skins/Whips", 17}},
        {"SaddlesTxt", {"Skins/Saddles", 19}},     {"WallsTexturesTxt", {"Farm/Walls", 9}},
        {"WallsHangingTxt", {"Farm/Hangings", 7}}, {"PotsTxt", {"Farm/Pots", 7}},
    };
    std::vector<Table> out;
    for (const auto& [field, folder] : tables) {
        Table t{field, {}};
        for (int i = 0; i < folder.second; ++i) t.paths.push_back(Indexed(folder.first, i));
        out.push_back(std::move(t));
    }
    return out;
}

std::string TablesJson() {
    std::string s = "{\n";
    const std::vector<Table> tables = Tables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        s += "  \"" + tables[i].field + "\": [";
        // The first entry opens with a quote alone and later ones with a comma before it, so no
        // trailing comma breaks the JSON.
        for (std::size_t j = 0; j < tables[i].paths.size(); ++j) s += (j ? ", \"" : "\"") + tables[i].paths[j] + "\"";
        s += i + 1 < tables.size() ? "],\n" : "]\n";
    }
    return s + "}\n";
}

std::vector<Picture> MakeAll() {
    std::vector<Picture> out;
    MakeSkins(out);
    MakeFarm(out);
    MakeCharacters(out);
    MakeFlags(out);
    MakeUi(out);
    MakeTraining(out);
    MakeLogos(out);
    return out;
}

namespace {
bool WriteFile(const std::filesystem::path& file, const void* data, std::size_t size, std::string& error) {
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the file fails and is
    // reported below.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        error = "cannot write '" + file.string() + "'";
        return false;
    }
    return true;
}
}  // namespace

// Stops at the first failure and leaves the files already written in place.
bool WriteAll(const std::vector<Picture>& pictures, const std::filesystem::path& outDir, std::string& error) {
    for (const Picture& p : pictures) {
        const std::vector<std::uint8_t> png = ImageDecoder::EncodePng(p.texture);
        if (png.empty()) {
            error = "'" + p.path + "' could not be encoded";
            return false;
        }
        if (!WriteFile(outDir / (p.path + ".png"), png.data(), png.size(), error)) return false;
        if (p.border) {
            const auto& b = *p.border;
            const std::string json = "{\"border\": [" + std::to_string(b[0]) + ", " + std::to_string(b[1]) + ", " +
                                     std::to_string(b[2]) + ", " + std::to_string(b[3]) +
                                     "], \"pixelsPerUnit\": 100}\n";
            if (!WriteFile(outDir / (p.path + ".sprite.json"), json.data(), json.size(), error)) return false;
        }
    }
    const std::string manifest = TablesJson();
    return WriteFile(outDir / "Skins" / "tables.json", manifest.data(), manifest.size(), error);
}

}  // namespace artgen
