// The written form of scene and prefab files, and that every shipped file is in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/AssetFormat.h"
#include "engine/core/AssetLoader.h"

namespace {

// A failed Format marks the test as failed but does not stop it; the caller then gets whatever was
// written to the output.
std::string Formatted(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(AssetFormat::Format(text, out, error)) << error;
    return out;
}

TEST(AssetFormatTest, ShortValuesStayOnOneLineAndLongOnesBreakOneItemALine) {
    // A hundred letters are too long for one line by themselves, so whatever holds this text has
    // to break.
    const std::string longText(100, 'x');
    const std::string arabic = "\xd8\xa7\xd9\x84\xd8\xb3\xd8\xa8\xd8\xa7\xd9\x82";  // six letters, twelve bytes
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"a short entry is one line, keys in their order",
         R"({ "name":"Lbl","transform" : {"anchoredPosition":[0,  60.5]}, "a": []})",
         "{\"name\": \"Lbl\", \"transform\": {\"anchoredPosition\": [0, 60.5]}, \"a\": []}\n"},
        {"a long entry breaks, its short values stay whole",
         R"({"name": ")" + longText + R"(", "sizeDelta": [320, 64], "children": [{"name": "A"}, {}]})",
         "{\n  \"name\": \"" + longText +
             "\",\n  \"sizeDelta\": [320, 64],\n  \"children\": [{\"name\": \"A\"}, {}]\n}\n"},
        {"an array that does not fit goes one element a line", R"({"k": [")" + longText + R"(", [1, 2, 3]]})",
         "{\n  \"k\": [\n    \"" + longText + "\",\n    [1, 2, 3]\n  ]\n}\n"},
        {"text is kept as UTF-8 and measured in letters", R"({"text": ")" + arabic + R"("})",
         "{\"text\": \"" + arabic + "\"}\n"},
        {"numbers keep their value", R"([1.0, 0.30000000000000004, -2, 1e3, 9000000000])",
         "[1.0, 0.30000000000000004, -2, 1000.0, 9000000000]\n"},
    };
    for (const Case& c : cases) {
        const std::string once = Formatted(c.in);
        EXPECT_EQ(once, c.out) << c.name;
        // Formatting its own output must change nothing; the test of the shipped files depends on
        // this when it compares a file with its formatted text.
        EXPECT_EQ(Formatted(once), once) << c.name << ": formatting is stable";
    }
    std::string out, error;
    // The object is cut off after its key, so Format must return false and say why.
    EXPECT_FALSE(AssetFormat::Format("{\"a\": ", out, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST(AssetFormatTest, EveryShippedSceneAndPrefabIsInTheWrittenForm) {
    const std::filesystem::path root = CAMELRACE_ASSETS_DIR;
    int files = 0;
    // The iterator is written out because skipping a folder needs a call on the iterator itself,
    // which a range-for would hide.
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
        if (it->is_directory() && it->path() == root / "tests") {
            it.disable_recursion_pending();  // test fixtures, some malformed on purpose
            continue;
        }
        const std::string name = it->path().filename().string();
        if (!name.ends_with(".scene.json") && !name.ends_with(".prefab.json")) continue;
        ++files;
        std::string text, formatted, error;
        // A file that cannot be read or parsed ends the test here, while one that is merely laid
        // out differently is reported below and the walk goes on.
        ASSERT_TRUE(AssetLoader::ReadTextFile(it->path(), text, error)) << error;
        ASSERT_TRUE(AssetFormat::Format(text, formatted, error)) << it->path() << ": " << error;
        // Comparing inside EXPECT_TRUE keeps a failure to the path, where EXPECT_EQ would print
        // both texts.
        EXPECT_TRUE(formatted == text) << it->path() << " is not in the written form: run ./dev.sh format";
    }
    // With a wrong root that holds no such files, the loop would check nothing and pass; this
    // count catches that.
    EXPECT_GT(files, 10);
}

}  // namespace
