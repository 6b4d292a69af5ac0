// The picture generator run into a temporary folder: the skin tables keep the lengths the
// game indexes by, every file decodes, a second run gives the same pixels, and the
// pictures committed under assets/textures are exactly what the generator draws today.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "engine/platform/ImageDecoder.h"
#include "tools/artgen/ArtGen.h"

namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, which the callers then see as a failed parse or a mismatch.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Draws and writes all pictures once for the whole suite, because the tests only read them. A test
// that changed `pictures` or the folder would affect those that run after it.
class ArtGenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        pictures = new std::vector<artgen::Picture>(artgen::MakeAll());
        std::string error;
        // A failed write is recorded in `written`, so the tests that need the files stop at their
        // first line, while those that look only at pictures in memory still run.
        written = artgen::WriteAll(*pictures, dir->path(), error);
        EXPECT_TRUE(written) << error;
    }
    static void TearDownTestSuite() {
        delete pictures;
        delete dir;
    }
    // Gives the picture drawn for a path without extension, or null when there is none. The
    // pointer leads into the shared vector and holds until the suite is torn down.
    static const artgen::Picture* Find(const std::string& path) {
        for (const artgen::Picture& p : *pictures)
            if (p.path == path) return &p;
        return nullptr;
    }
    static inline TempDir* dir = nullptr;
    static inline std::vector<artgen::Picture>* pictures = nullptr;
    static inline bool written = false;
};

TEST_F(ArtGenTest, SkinTablesHaveTheLengthsTheGameIndexesBy) {
    ASSERT_TRUE(written);
    // With exceptions turned off, text that does not parse gives a discarded value, which is no
    // object and fails the next check instead of throwing.
    const nlohmann::json manifest =
        nlohmann::json::parse(ReadText(dir->path() / "Skins" / "tables.json"), nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    const std::map<std::string, std::size_t> lengths = {
        {"CamelsTxt", 18},  {"ReinsTxt", 16},        {"JockiesTxt", 19},     {"WhipsTxt", 17},
        {"SaddlesTxt", 19}, {"WallsTexturesTxt", 9}, {"WallsHangingTxt", 7}, {"PotsTxt", 7},
    };
    // Equal counts, together with the lookup of each name below, mean that the manifest holds no
    // table beyond these eight.
    EXPECT_EQ(manifest.size(), lengths.size());
    for (const auto& [field, length] : lengths) {
        ASSERT_TRUE(manifest.contains(field)) << field;
        ASSERT_EQ(manifest[field].size(), length) << field;
        for (const auto& entry : manifest[field]) {
            const std::string path = entry.get<std::string>();
            // An entry must be both drawn in this run and present on disk, since the table stores
            // only the path and ".png" is added by the reader.
            EXPECT_TRUE(Find(path)) << field << ": " << path << " is not drawn";
            EXPECT_TRUE(std::filesystem::is_regular_file(dir->path() / (path + ".png"))) << path;
        }
    }
}

TEST_F(ArtGenTest, EveryPictureTheGameNamesIsWrittenAndDecodes) {
    ASSERT_TRUE(written);
    std::vector<std::string> named = {"Characters/Char1", "Characters/Char2", "Characters/Char3", "Characters/Char4",
                                      "UI/Button",        "UI/Panel",         "UI/InputField",    "UI/Background",
                                      "UI/Logo",          "Icons/Coin",       "Icons/Gem",        "Icons/Trophy",
                                      "Icons/Settings",   "Icons/Back"};
    for (const std::string& country : artgen::FlagNames()) named.push_back("Countries/" + country);
    for (const std::string& path : named) EXPECT_TRUE(Find(path)) << path;
    // The loop above accepts a list of any length, so this keeps flags from vanishing unnoticed.
    EXPECT_GE(artgen::FlagNames().size(), 25u);

    for (const artgen::Picture& p : *pictures) {
        std::string error;
        // Decoding the written file must give back the size and pixels held in memory, so encoding
        // may lose nothing.
        const auto tex = ImageDecoder::DecodeFile(dir->path() / (p.path + ".png"), {}, &error);
        ASSERT_NE(tex, nullptr) << p.path << ": " << error;
        EXPECT_EQ(tex->width, p.texture.width) << p.path;
        EXPECT_EQ(tex->height, p.texture.height) << p.path;
        EXPECT_EQ(tex->pixels, p.texture.pixels) << p.path;
        // Sliced pictures carry a border that leaves a middle to stretch.
        if (p.border) {
            // Entries 0 and 2 take from the width, 1 and 3 from the height. The comparison is
            // strict: borders of 5 and 5 in a picture 10 wide would leave no middle and fail.
            const auto& b = *p.border;
            EXPECT_LT(b[0] + b[2], p.texture.width) << p.path;
            EXPECT_LT(b[1] + b[3], p.texture.height) << p.path;
            const auto sidecar =
                nlohmann::json::parse(ReadText(dir->path() / (p.path + ".sprite.json")), nullptr, false);
            ASSERT_TRUE(sidecar.is_object()) << p.path;
            EXPECT_EQ(sidecar["border"], nlohmann::json(b)) << p.path;
        }
    }
    // The loop checks only borders that exist; this fails if one of these pictures loses its
    // border altogether.
    for (const char* sliced : {"UI/Button", "UI/Panel", "UI/InputField"}) EXPECT_TRUE(Find(sliced)->border) << sliced;
}

TEST_F(ArtGenTest, CutOutPicturesHaveClearCorners) {
    // Characters, pots and icons sit on other pictures: their corners must be see-through.
    for (const artgen::Picture& p : *pictures) {
        // The family is the part before the first slash. Pots lie under "Farm", which is too
        // broad, so they are picked by their longer prefix.
        const std::string family = p.path.substr(0, p.path.find('/'));
        if (family != "Characters" && family != "Icons" && p.path.rfind("Farm/Pots", 0) != 0) continue;
        const Texture2D& t = p.texture;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{t.width - 1, 0}, std::pair{0, t.height - 1}})
            EXPECT_EQ(t.GetPixel(x, y).a, 0.0f) << p.path << " at " << x << "," << y;
    }
}

TEST_F(ArtGenTest, RunsAreDeterministic) {
    // This second drawing runs in the same process as the suite's first, so state carried over
    // from one to the next would show as differing pixels or a changed order.
    const std::vector<artgen::Picture> again = artgen::MakeAll();
    ASSERT_EQ(again.size(), pictures->size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].path, (*pictures)[i].path);
        EXPECT_EQ(again[i].texture.pixels, (*pictures)[i].texture.pixels) << again[i].path;
    }
}

TEST_F(ArtGenTest, CommittedArtMatchesTheGenerator) {
    ASSERT_TRUE(written);
    const std::filesystem::path committed = CAMELRACE_ASSETS_DIR "/textures";
    for (const artgen::Picture& p : *pictures) {
        std::string error;
        const auto tex = ImageDecoder::DecodeFile(committed / (p.path + ".png"), {}, &error);
        ASSERT_NE(tex, nullptr) << p.path << " is not committed (re-run camelrace-artgen assets/textures): " << error;
        EXPECT_EQ(tex->width, p.texture.width) << p.path;
        EXPECT_EQ(tex->height, p.texture.height) << p.path;
        // Compared as a plain condition, so a mismatch prints the path and the remedy and not the
        // pixel values.
        EXPECT_TRUE(tex->pixels == p.texture.pixels)
            << p.path << " differs from the generator (re-run camelrace-artgen)";
        if (p.border) {
            // Sidecars are compared as text, so a change of formatting alone also calls for a new
            // run of the generator.
            EXPECT_EQ(ReadText(committed / (p.path + ".sprite.json")),
                      ReadText(dir->path() / (p.path + ".sprite.json")))
                << p.path;
        }
    }
    EXPECT_EQ(ReadText(committed / "Skins" / "tables.json"), artgen::TablesJson());
}

}  // namespace
