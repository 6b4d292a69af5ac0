// Every shipped scene and prefab loads without a content error, leaves no required
// reference empty, and uses only term keys that both language tables hold. A mistake in a
// screen file is a failing test here rather than a button that quietly does nothing.

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "app/camelrace/GameServices.h"
#include "engine/core/AssetLoader.h"
#include "game/records/Localize.h"

namespace {

namespace fs = std::filesystem;

// Climbs from the object to its root and puts each parent's name in front, giving paths such as
// Canvas/LoginScene, so a reported label can be found in its file.
std::string PathOf(const GameObject& go) {
    std::string path = go.name;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

class ShippedContentTest : public ShellTest {
protected:
    // The base set-up also loads the term tables, which the term check in Check relies on.
    void SetUp() override {
        ShellTest::SetUp();
        RegisterUiComponents();
        InstallGameServices();
    }

    // The problems of one scene or prefab file, one line each.
    static std::vector<std::string> Check(const fs::path& file, bool checkRequired) {
        // An empty list means the file passed. A file that can't be read or built returns its
        // single error straight away, since there are no objects to examine.
        std::vector<std::string> problems;
        std::string text, error;
        if (!AssetLoader::ReadTextFile(file, text, error)) return {error};
        std::vector<std::unique_ptr<GameObject>> roots;
        // Must exist before the build below, because it gathers the errors reported while the
        // objects are being made.
        AssetLoader::ContentErrorCollector errors;
        if (file.filename().string().ends_with(".scene.json")) {
            if (!AssetLoader::BuildScene(text, file.string(), roots, error)) return {error};
        } else {
            std::unique_ptr<GameObject> root = AssetLoader::BuildPrefab(text, file.string(), error);
            if (!root) return {error};
            roots.push_back(std::move(root));
        }
        // This assigns rather than appends, so it has to stay ahead of the loops that add their
        // own lines.
        problems = errors.errors();
        for (const auto& root : roots) {
            if (checkRequired)
                for (const std::string& line : AssetLoader::MissingRequiredReferences(*root))
                    problems.push_back(file.string() + ": " + line);
            // A label without a term is skipped. A term that neither table holds gives two lines,
            // one for each language.
            for (Localize* label : root->GetComponentsInChildren<Localize>(true))
                for (const char* language : {"ENGLISH", "ARABIC VERSE"})
                    if (!label->Term.empty() && !Localization::HasTerm(label->Term, language))
                        problems.push_back(file.string() + ": " + PathOf(label->gameObject()) + ": the term '" +
                                           label->Term + "' is missing from the " + language + " table");
        }
        return problems;
    }

    static std::vector<fs::path> ShippedFiles() {
        std::vector<fs::path> files;
        const fs::path root = Resources::assetsRoot();
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            // Leaves out the top-level tests folder alone, which holds content that is broken on
            // purpose. Without stopping the recursion the iterator would still go down into it.
            if (it->is_directory() && it->path() == root / "tests") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string name = it->path().filename().string();
            if (name.ends_with(".scene.json") || name.ends_with(".prefab.json")) files.push_back(it->path());
        }
        // Directory order is unspecified, so sorting keeps the order of the failures the same from
        // run to run.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Prefabs that some shipped file instances by name: their outside references are the
    // instancing file's to give, so they are checked as part of it.
    static std::set<std::string> InstancedPrefabs(const std::vector<fs::path>& files) {
        std::set<std::string> names;
        // A lambda can't refer to itself by name, so it receives itself as its first argument in
        // order to recurse.
        auto walk = [&](auto& self, const nlohmann::json& j) -> void {
            if (j.is_object()) {
                if (auto it = j.find("prefab"); it != j.end() && it->is_string()) names.insert(it->get<std::string>());
                // Goes on into the object's values even after a prefab name was found, as further
                // instances may be nested there.
                for (const auto& [key, value] : j.items()) self(self, value);
            } else if (j.is_array()) {
                for (const auto& value : j) self(self, value);
            }
        };
        for (const fs::path& file : files) {
            std::string text, error;
            // With exceptions switched off, malformed JSON gives a discarded value, which is
            // neither object nor array, so the walk adds nothing for it.
            if (AssetLoader::ReadTextFile(file, text, error)) walk(walk, nlohmann::json::parse(text, nullptr, false));
        }
        return names;
    }

    // Turns prefabs/Screens/LoginScene.prefab.json under the assets root into Screens/LoginScene,
    // the form in which files name their prefabs. The generic form keeps forward slashes on each
    // platform. The path must end in .prefab.json, because that many characters are cut off
    // unchecked.
    static std::string PrefabName(const fs::path& file) {
        const fs::path rel = fs::relative(file, Resources::assetsRoot() / "prefabs");
        std::string s = rel.generic_string();
        return s.substr(0, s.size() - std::string(".prefab.json").size());
    }
};

TEST_F(ShippedContentTest, EveryShippedSceneAndPrefabLoadsCleanly) {
    const std::vector<fs::path> files = ShippedFiles();
    const std::set<std::string> instanced = InstancedPrefabs(files);
    int scenes = 0, prefabs = 0;
    for (const fs::path& file : files) {
        const bool scene = file.filename().string().ends_with(".scene.json");
        (scene ? scenes : prefabs)++;
        // Scenes are settled by the first half of the condition, so PrefabName is asked about
        // prefab files alone.
        const bool checkRequired = scene || !instanced.count(PrefabName(file));
        std::string all;
        for (const std::string& p : Check(file, checkRequired)) all += "  " + p + "\n";
        EXPECT_TRUE(all.empty()) << file << ":\n" << all;
    }
    // Without these floors a wrong assets root or a broken file search could leave the loop with
    // nothing to check, and the test would pass.
    EXPECT_GE(scenes, 6);
    EXPECT_GE(prefabs, 15);
    EXPECT_TRUE(instanced.count("Screens/LoginScene")) << "the menu scene instances its screens";
}

TEST_F(ShippedContentTest, AMistypedPathAndAnUntranslatedTermFailTheCheck) {
    // The file is named directly because ShippedFiles passes over its folder.
    const std::vector<std::string> problems =
        Check(Resources::assetsRoot() / "tests" / "content" / "MistypedMenu.scene.json", true);
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    for (const char* expected : {
             "no object at path '../LoadingScene2'",
             "Canvas/LoginScene: LoginMenu.loadingScreen is required but empty",
             "the term 'No such term anywhere' is missing from the ENGLISH table",
             "the term 'No such term anywhere' is missing from the ARABIC VERSE table",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << "expected '" << expected << "' in:\n" << all;
    // The exact count catches false alarms as well: one bad path, one empty reference, and one
    // unknown term reported for two tables make four.
    EXPECT_EQ(problems.size(), 4u) << all;
}

}  // namespace
