// Scenes by build index and name, objects kept across loads, scene and prefab files with
// references written as paths, Instantiate, malformed files and resources.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <tuple>

#include "EngineTestSupport.h"
#include "engine/core/AssetLoader.h"
#ifdef CAMELRACE_HAVE_UI
#include "engine/ui/UI.h"
#endif

namespace {

// Written by name in scene and prefab files, through the table defined in Links::Reflect.
enum class Mood { Calm, Angry };

// A plain struct, not a component, that describes its fields the same way. Links holds a vector of
// these, which covers objects nested inside an array, each with a reference to resolve.
struct Option {
    std::string text;
    int weight = 0;
    Ref<GameObject> target;
    static void Reflect(TypeBuilder<Option>& t) {
        t.Field("text", &Option::text).Field("weight", &Option::weight).Field("target", &Option::target);
    }
};

// Test component with a field of each kind the file reader is tried on here: references, vectors,
// an enum, numbers, text and nested structs. The defaults matter, since a field that cannot be
// read keeps its default.
class Links : public Behaviour {
public:
    Ref<GameObject> target;
    Ref<Recorder> recorder;
    std::vector<Ref<Transform>> points;
    Mood mood = Mood::Calm;
    Vector3 offset;
    Color tint;
    std::string label;
    int count = 0;
    std::int64_t coins = 0;
    float speed = 0;
    std::vector<std::string> names;
    std::vector<Option> options;
    Ref<GameObject> prefab;
    // Left out of Reflect on purpose: files cannot set it and Instantiate does not copy it.
    std::string notReflected = "default";

    static void Reflect(TypeBuilder<Links>& t) {
        // Gives the names that files may use for the enum. A name not in this table, such as
        // "Sleepy" in a later test, is a content error.
        DefineEnum<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
        t.Field("target", &Links::target)
            .Field("recorder", &Links::recorder)
            .Field("points", &Links::points)
            .Field("mood", &Links::mood)
            .Field("offset", &Links::offset)
            .Field("tint", &Links::tint)
            .Field("label", &Links::label)
            .Field("count", &Links::count)
            .Field("coins", &Links::coins)
            .Field("speed", &Links::speed)
            .Field("names", &Links::names)
            .Field("options", &Links::options)
            .Field("prefab", &Links::prefab);
    }
};

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The name given here is what "$type" refers to in the files. It must be registered before
        // a scene or prefab that uses Links is read, or the component is skipped as unknown.
        ComponentRegistry::Register<Links, Behaviour>("Links");
    }
    // LoadScene only queues the load; the tick is what carries it out, at the end of the frame.
    void LoadAndSettle(int index) {
        SceneManager::LoadScene(index);
        engine->Tick(0.01f);
    }
};

TEST_F(SceneTest, LoadHappensAfterTheFrameAndRaisesSceneLoaded) {
    std::vector<std::pair<std::string, int>> loaded;
    Subscription sub = SceneManager::sceneLoaded.Subscribe(
        [&](Scene s, LoadSceneMode) { loaded.emplace_back(s.name(), s.buildIndex()); });
    SceneManager::LoadScene(1);
    EXPECT_TRUE(SceneManager::isLoadPending());
    EXPECT_EQ(GameObject::Find("Lobby"), nullptr) << "nothing loads before the frame ends";
    engine->Tick(0.01f);
    EXPECT_FALSE(SceneManager::isLoadPending());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    ASSERT_NE(GameObject::Find("Lobby"), nullptr);
    EXPECT_EQ(Take(), (Lines{"Lobby.Awake", "Lobby.OnEnable"})) << "Start waits for the next frame";
    // The event was raised exactly once, and by then the scene already had its name and build
    // index.
    EXPECT_EQ(loaded, (std::vector<std::pair<std::string, int>>{{"Second", 1}}));

    // This scene has no place in the build order, so its index reads as -1.
    SceneManager::LoadScene("ByNameOnly");
    engine->Tick(0.01f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "ByNameOnly");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), -1);
    // The old scene still gets a whole frame (Start, Update, LateUpdate) before it is torn down.
    // Only after that does the new scene's Lobby wake.
    EXPECT_EQ(Take(), (Lines{"Lobby.Start", "Lobby.Update", "Lobby.LateUpdate", "Lobby.OnDisable", "Lobby.OnDestroy",
                             "Lobby.Awake", "Lobby.OnEnable"}));
}

TEST_F(SceneTest, KeptObjectsSurviveLoadsAndTheRestIsTornDown) {
    GameObject* manager = GameObject::Create("GameManager");
    manager->AddComponent<Recorder>();
    GameObject* child = GameObject::Create("Child", &manager->transform());
    Object::DontDestroyOnLoad(child);  // a child keeps its whole root
    GameObject* screen = GameObject::Create("Screen");
    screen->AddComponent<Recorder>();
    // References, not raw pointers, because screen is destroyed by the first load and must be seen
    // to be stale.
    Ref<GameObject> keep = manager, gone = screen;
    Take();

    // Two loads in a row: the first tears down Screen, the second shows that the manager is kept
    // for good and not just for one load.
    LoadAndSettle(0);
    LoadAndSettle(1);
    EXPECT_TRUE(keep);
    EXPECT_TRUE(gone.IsStale());
    EXPECT_EQ(GameObject::Find("GameManager"), manager);
    // Kept objects move to a scene of their own, which is why replacing the active scene does not
    // reach them.
    EXPECT_EQ(manager->scene().name(), "DontDestroyOnLoad");
    const Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Screen.OnDestroy"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GameManager.OnDestroy"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GameManager.OnDisable"), 0);
    EXPECT_GE(std::count(lines.begin(), lines.end(), "GameManager.Update"), 2) << "kept objects keep running";
}

TEST_F(SceneTest, BadLoadsLeaveTheCurrentScene) {
    LoadAndSettle(1);
    // Scene 1 contains Lobby, so the same scene handle together with a Lobby that can still be
    // found shows that a failed load tore nothing down.
    const Scene before = SceneManager::GetActiveScene();
    struct Case {
        std::function<void()> load;
        const char* what;
    };
    const Case cases[] = {
        {[] { SceneManager::LoadScene(42); }, "unknown index"},
        {[] { SceneManager::LoadScene("Nowhere"); }, "unknown name"},
        {[] { SceneManager::LoadScene(3); }, "file missing"},
        {[] { SceneManager::LoadScene(2); }, "malformed file"},
        {[] { SceneManager::LoadScene("Escape"); }, "file outside the assets root (refused when the table is read)"},
    };
    for (const Case& c : cases) {
        c.load();
        // The failure may come to light only when the queued load runs, so the state is checked
        // after a tick.
        engine->Tick(0.01f);
        EXPECT_EQ(SceneManager::GetActiveScene(), before) << c.what;
        EXPECT_NE(GameObject::Find("Lobby"), nullptr) << c.what;
    }
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 4) << "the repeated index is skipped";
}

TEST_F(SceneTest, SceneFileFieldsAndPathReferencesResolve) {
    LoadAndSettle(0);
    Links* links = GameObject::Find("Linker")->GetComponent<Links>();
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->target.Get(), GameObject::Find("Track/Spot1"));
    EXPECT_EQ(links->recorder.Get(), GameObject::Find("Track/Spot2")->GetComponent<Recorder>());
    // The component is disabled in the file, and the reference still found it.
    EXPECT_FALSE(links->recorder->enabled());
    ASSERT_EQ(links->points.size(), 2u);
    EXPECT_EQ(links->points[0]->gameObject().name, "P1");
    EXPECT_EQ(links->points[1]->gameObject().name, "P2") << "paths reach inactive objects";
    EXPECT_EQ(links->mood, Mood::Angry);
    EXPECT_EQ(links->offset, Vector3(0.5f, 1.5f, -2));
    // A channel stored as the byte 128 becomes 128 / 255, about 0.502, hence the tolerance rather
    // than an exact comparison.
    EXPECT_NEAR(links->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(links->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(links->label, "Al Marmoom");
    EXPECT_EQ(links->count, 6);
    // Above the 32-bit limit of 2147483647, so the value must be read as a 64-bit integer all the
    // way.
    EXPECT_EQ(links->coins, 9000000000);
    EXPECT_FLOAT_EQ(links->speed, 15.5f);
    EXPECT_EQ(links->names, (Lines{"a", "b"}));
    ASSERT_EQ(links->options.size(), 2u);
    EXPECT_EQ(links->options[0].weight, 4);
    EXPECT_EQ(links->options[0].target.Get(), GameObject::Find("Track/Path"));
    EXPECT_EQ(links->options[1].text, "6 km");
    ASSERT_TRUE(links->prefab);
    // A prefab field holds the cached template itself and not a copy, so it can be handed straight
    // to Instantiate.
    EXPECT_EQ(links->prefab.Get(), Resources::Load<GameObject>("Widget"));

    Transform& spot = GameObject::Find("Track/Spot1")->transform();
    EXPECT_EQ(spot.localPosition(), Vector3(1, 0, 2));
    EXPECT_NEAR(spot.localEulerAngles().y, 305, 1e-3);
    EXPECT_EQ(GameObject::FindWithTag("GateParent"), &links->gameObject());

    // A nested prefab entry: a copy of the prefab with the entry's name and placement.
    GameObject* box = GameObject::Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transform().localPosition(), Vector3(0, 3, 0));
    // The target was written relative to the prefab, so in the copy it points at the copy's own
    // Lbl.
    EXPECT_EQ(box->GetComponent<Links>()->target.Get(), GameObject::Find("Box/Lbl"));
}

TEST_F(SceneTest, InstantiatedPrefabIsNamedCloneAndPointsIntoItself) {
    GameObject* prefab = Resources::Load<GameObject>("Widget");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("Widget"), prefab) << "cached by path";
    EXPECT_EQ(GameObject::Find("Widget"), nullptr) << "templates are not in any scene";
    EXPECT_FALSE(prefab->activeInHierarchy());
    EXPECT_TRUE(Take().empty()) << "templates never wake";
    EXPECT_EQ(Resources::Load<Links>("Widget"), prefab->GetComponent<Links>());

    GameObject* parent = GameObject::Create("Canvas");
    // Instantiated under a parent, the copy can be found by path below Canvas. The second copy is
    // made without a parent.
    GameObject* a = Object::Instantiate(prefab, &parent->transform());
    GameObject* b = Object::Instantiate(prefab);
    EXPECT_EQ(a->name, "Widget(Clone)");
    EXPECT_EQ(GameObject::Find("Canvas/Widget(Clone)"), a);
    // Within one copy both Awakes come before both OnEnables, parent before child, and the first
    // copy is finished before the second one starts.
    EXPECT_EQ(Take(), (Lines{"Widget(Clone).Awake", "Lbl.Awake", "Widget(Clone).OnEnable", "Lbl.OnEnable",
                             "Widget(Clone).Awake", "Lbl.Awake", "Widget(Clone).OnEnable", "Lbl.OnEnable"}));
    Links* la = a->GetComponent<Links>();
    EXPECT_EQ(la->target.Get(), &a->transform().Find("Lbl")->gameObject());
    EXPECT_EQ(la->recorder.Get(), a->GetComponent<Recorder>());
    // A reference to the prefab's own root is turned into one to the copy's root, just like
    // references to its children.
    EXPECT_EQ(la->points[1].Get(), &a->transform());
    EXPECT_EQ(la->label, "template");
    EXPECT_EQ(la->notReflected, "default") << "only listed fields are copied";
    // Two copies must not share targets; each has its own Lbl.
    EXPECT_NE(b->GetComponent<Links>()->target.Get(), la->target.Get());

    // A copy of a live object is named the same way and its outside references stay.
    la->prefab = prefab;
    GameObject* c = Object::Instantiate(a);
    EXPECT_EQ(c->name, "Widget(Clone)(Clone)");
    // The prefab is not part of the copied object, so this reference is kept as it is, while
    // target below is moved over to the new copy.
    EXPECT_EQ(c->GetComponent<Links>()->prefab.Get(), prefab);
    EXPECT_EQ(c->GetComponent<Links>()->target.Get(), &c->transform().Find("Lbl")->gameObject());
}

// Widget prefabs as a screen file uses them: a button whose label is itself an instance.
class InstanceTest : public SceneTest {
protected:
    // Registers two prefabs from text, without files. The button contains an instance of the label
    // and overrides its text, so a button is already an instance inside a prefab before a screen
    // adds another level.
    void SetUp() override {
        SceneTest::SetUp();
        Resources::RegisterPrefabText("Kit/Label",
                                      R"({"name": "Label", "components": [{"$type": "Links", "label": "text"}]})");
        Resources::RegisterPrefabText("Kit/Button", R"({"name": "Button",
            "components": [{"$type": "Links", "label": "button", "target": "Lbl", "count": 1}],
            "children": [{"name": "Lbl", "prefab": "Kit/Label", "overrides": {".": {"Links": {"label": "caption"}}}}]})");
    }
    // Gives null both when the path finds no object and when the object has no Links, so callers
    // that follow the pointer rely on the path being right.
    Links* LinksAt(GameObject* root, const char* path) {
        Transform* t = root->transform().Find(path);
        return t ? t->gameObject().GetComponent<Links>() : nullptr;
    }
};

TEST_F(InstanceTest, InstancesOverrideTheirObjectsAddPartsAndPointFromThemselves) {
    // Covers three levels: a scene places Screen, Screen places two Buttons, and each Button
    // places a Label. Both "" and "." as override keys mean the instance's own root, while other
    // keys are paths below it.
    Resources::RegisterPrefabText("Kit/Screen", R"({"name": "Screen",
        "components": [{"$type": "Links", "target": "Ok/Lbl", "points": ["Ok", "Back"]}],
        "children": [
          {"name": "Ok", "prefab": "Kit/Button",
           "overrides": {"": {"Links": {"count": 2}}, "Lbl": {"Links": {"label": "OK", "target": "."}}}},
          {"name": "Back", "prefab": "Kit/Button", "active": false,
           "components": [{"$type": "Recorder"}], "children": [{"name": "Icon"}],
           "overrides": {".": {"Links": {"target": "Icon", "recorder": "."}},
                         "Lbl": {"active": false, "children": [{"name": "Badge"}], "components": [{"$type": "Recorder"}]}}}]})");
    // The scene places the screen and hands it an object beside it.
    AssetLoader::ContentErrorCollector errors;
    // Owns what BuildScene creates. The raw pointers taken below stay valid only while this vector
    // does.
    std::vector<std::unique_ptr<GameObject>> roots;
    std::string error;
    ASSERT_TRUE(AssetLoader::BuildScene(R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Overlay"},
        {"prefab": "Kit/Screen", "overrides": {".": {"Links": {"prefab": "../Overlay"}}}}]}]})",
                                        "menu.scene.json", roots, error))
        << error;
    // Mistakes inside entries do not make BuildScene fail, so the true result alone is not enough;
    // the collected list must be empty too.
    EXPECT_EQ(errors.errors(), std::vector<std::string>{});
    GameObject* canvas = roots.at(0).get();
    GameObject* screen = &canvas->transform().Find("Screen")->gameObject();  // the prefab's name stands
    Links* top = screen->GetComponent<Links>();
    // The path runs through an instance to an object that comes from the Button prefab, so it can
    // only resolve once nested instances are built.
    EXPECT_EQ(top->target.Get(), &screen->transform().Find("Ok/Lbl")->gameObject());
    ASSERT_EQ(top->points.size(), 2u);
    // Back is inactive and is still reached by path.
    EXPECT_EQ(top->points[1].Get(), screen->transform().Find("Back"));
    EXPECT_EQ(top->prefab.Get(), &canvas->transform().Find("Overlay")->gameObject())
        << "'../' climbs from the instance";

    GameObject* ok = &screen->transform().Find("Ok")->gameObject();
    // The prefab says 1 and the override says 2; the override wins.
    EXPECT_EQ(LinksAt(screen, "Ok")->count, 2);
    EXPECT_EQ(LinksAt(screen, "Ok")->label, "button") << "fields not overridden keep the prefab's values";
    EXPECT_EQ(LinksAt(screen, "Ok")->target.Get(), &ok->transform().Find("Lbl")->gameObject());
    EXPECT_EQ(LinksAt(screen, "Ok/Lbl")->label, "OK");
    EXPECT_EQ(LinksAt(screen, "Ok/Lbl")->target.Get(), ok) << "values in overrides start at the instance too";

    GameObject* back = &screen->transform().Find("Back")->gameObject();
    EXPECT_FALSE(back->activeSelf());
    EXPECT_NE(back->GetComponent<Recorder>(), nullptr);
    // Icon is added by the same entry whose override refers to it, so references have to be
    // resolved after the added children exist.
    EXPECT_EQ(LinksAt(screen, "Back")->target.Get(), &back->transform().Find("Icon")->gameObject());
    // The same holds for added components: "." finds the Recorder that the entry itself added to
    // the button.
    EXPECT_EQ(LinksAt(screen, "Back")->recorder.Get(), back->GetComponent<Recorder>());
    EXPECT_EQ(LinksAt(screen, "Back/Lbl")->label, "caption") << "the nested instance's own override stands";
    GameObject* backLbl = &back->transform().Find("Lbl")->gameObject();
    // An override may do more than set fields: here it switches off an object inside the instance
    // and gives it a child and a component.
    EXPECT_FALSE(backLbl->activeSelf());
    EXPECT_NE(backLbl->transform().Find("Badge"), nullptr);
    EXPECT_NE(backLbl->GetComponent<Recorder>(), nullptr);

    // The templates are untouched by what their instances changed.
    GameObject* button = Resources::Load<GameObject>("Kit/Button");
    // An instance set this field to 2 and the template still says 1, so overrides were applied to
    // the copy.
    EXPECT_EQ(button->GetComponent<Links>()->count, 1);
    EXPECT_EQ(LinksAt(button, "Lbl")->label, "caption");
    EXPECT_EQ(button->transform().Find("Lbl/Badge"), nullptr);
}

// Each entry has one mistake, such as a wrong path, component, field name, value type or prefab
// name. The message has to name the faulty part so that an author can find it in the file.
TEST_F(InstanceTest, MistakesInInstancesAreNamedContentErrors) {
    struct Case {
        const char* entry;
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"prefab": "Kit/Button", "overrides": {"Lbel": {"Links": {"label": "x"}}}})", "no object at 'Lbel'"},
        {R"({"prefab": "Kit/Button", "overrides": {"Lbl": {"Recorder": {"label": "x"}}}})",
         "has no Recorder to override"},
        {R"({"prefab": "Kit/Button", "overrides": {"Lbl": {"Linkz": {}}}})", "unknown component type 'Linkz'"},
        {R"({"prefab": "Kit/Button", "overrides": {"Lbl": {"Links": {"lable": "x"}}}})", "has no field 'lable'"},
        {R"({"prefab": "Kit/Button", "overrides": {"Lbl": {"Links": {"count": "two"}}}})", "expected a whole number"},
        {R"({"prefab": "Kit/Button", "overrides": {".": {"Links": {"target": "Lbl/Nothing"}}}})",
         "no object at path 'Lbl/Nothing'"},
        {R"({"prefab": "Kit/Button", "overrides": {".": {"Links": {"target": "../../Above"}}}})",
         "no object at path '../../Above'"},
        {R"({"prefab": "Kit/Buton"})", "no prefab 'Kit/Buton'"},
        {R"({"name": "Plain", "overrides": {}})", "apply only to an entry that names a \"prefab\""},
        {R"({"prefab": "Loop"})", "no prefab 'Loop'"},  // a prefab that instances itself
    };
    for (const Case& c : cases) {
        AssetLoader::ContentErrorCollector errors;
        std::string error;
        // Places the entry as the only child of a sound root, so the build has something to return
        // even if the entry itself is dropped.
        const std::string text = std::string(R"({"name": "Root", "children": [)") + c.entry + "]}";
        // The build must still succeed: these mistakes go to the collector, not to error.
        ASSERT_NE(AssetLoader::BuildPrefab(text, "case.prefab.json", error), nullptr) << c.entry << ": " << error;
        std::string all;
        // Joined into one text, because a mistake may be reported among other messages and only
        // one of them has to match.
        for (const std::string& e : errors.errors()) all += e + "\n";
        EXPECT_NE(all.find(c.mentions), std::string::npos) << c.entry << " ->\n" << all;
    }
    std::string error;
    // A value of the wrong shape, here a number where an override object belongs, is different:
    // the whole build is refused and the reason comes back in error.
    EXPECT_EQ(AssetLoader::BuildPrefab(R"({"prefab": "Kit/Button", "overrides": {"Lbl": 5}})", "bad", error), nullptr);
    EXPECT_NE(error.find("an override must be a JSON object"), std::string::npos) << error;
}

// Structural mistakes, in contrast to content errors, make the build return null. The message must
// give both the reason and the name of the file.
TEST_F(SceneTest, MalformedFilesAreRefusedWithAClearMessage) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"name\": \"A\", ", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"name": 5})", "\"name\" must be a string"},
        {R"({"name": "A", "children": {}})", "\"children\" must be an array"},
        {R"({"name": "A", "children": [7]})", "A/[0]: an object entry must be a JSON object"},
        {R"({"name": "A", "components": [{"type": "Recorder"}]})", "\"$type\""},
        {R"({"name": "A", "active": "yes"})", "\"active\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AssetLoader::BuildPrefab(c.text, "case.prefab.json", error), nullptr) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(error.find("case.prefab.json"), std::string::npos) << error;
    }
    std::vector<std::unique_ptr<GameObject>> roots;
    std::string error;
    // Here "objects" is a JSON object where an array is needed.
    EXPECT_FALSE(AssetLoader::BuildScene(R"({"objects": {}})", "s.scene.json", roots, error));
    EXPECT_NE(error.find("\"objects\" array"), std::string::npos) << error;

    // Deep nesting is refused, not a stack overflow.
    std::string deep;
    // Builds 400 objects, one inside the other, with an empty one at the centre. The text is valid
    // JSON, so the refusal must come from a limit on depth.
    for (int i = 0; i < 400; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 400; ++i) deep += "]}";
    EXPECT_EQ(AssetLoader::BuildPrefab(deep, "deep", error), nullptr);
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

// Scenes loaded again reuse their parsed text; what is built must still follow the text of
// each load, and never what an earlier load's objects became.
TEST_F(SceneTest, ASceneLoadedAgainIsBuiltFromTheTextOfThatLoad) {
    const std::string first = R"({"objects": [{"name": "Track", "children": [{"name": "Gate"}]}]})";
    const std::string edited = R"({"objects": [{"name": "Track", "children": [{"name": "Finish"}]}]})";
    // Builds one scene and hands its roots to the caller, so several builds can be alive at once.
    // It uses EXPECT because ASSERT returns without a value, which a function with a result does
    // not allow.
    auto build = [](const std::string& text, const std::string& name) {
        std::vector<std::unique_ptr<GameObject>> roots;
        std::string error;
        EXPECT_TRUE(AssetLoader::BuildScene(text, name, roots, error)) << error;
        return roots;
    };
    auto once = build(first, "venue.scene.json");
    ASSERT_EQ(once.size(), 1u);
    // Changes an object of the first build. If a later build shared or copied these objects, it
    // would show "Renamed" in place of "Gate".
    once[0]->transform().GetChild(0)->gameObject().name = "Renamed";
    // The same text and name, then an edited text under the same name, then the first text under
    // another name, and last the first text again after the edit. Parsed text kept by name alone
    // would give "Gate" where "Finish" is expected.
    for (const auto& [text, name, child] :
         {std::tuple{first, "venue.scene.json", "Gate"}, std::tuple{edited, "venue.scene.json", "Finish"},
          std::tuple{first, "other.scene.json", "Gate"}, std::tuple{first, "venue.scene.json", "Gate"}}) {
        auto again = build(text, name);
        ASSERT_EQ(again.size(), 1u);
        ASSERT_EQ(again[0]->transform().childCount(), 1);
        EXPECT_EQ(again[0]->transform().GetChild(0)->gameObject().name, child) << name;
        // The first build is still alive, so its address cannot have been reused and a different
        // address means a different object.
        EXPECT_NE(again[0].get(), once[0].get());
    }
}

TEST_F(SceneTest, ContentErrorsAreSkippedAndTheRestLoads) {
    // Mixes one good value, speed, with many bad ones. It is sound JSON with the right structure,
    // so the object is built and each bad part is skipped by itself.
    const char* text = R"({
        "name": "A",
        "components": [
            {"$type": "NoSuchComponent"},
            {"$type": "Transform"},
            {"$type": "Links", "count": "six", "speed": 2, "bogus": 1, "mood": "Sleepy", "target": "Nope",
             "recorder": ".", "coins": 1.5, "names": "x", "offset": [1]}
        ],
        "extra": true
    })";
    std::string error;
    std::unique_ptr<GameObject> go = AssetLoader::BuildPrefab(text, "content.prefab.json", error);
    ASSERT_NE(go, nullptr) << error;
    // The eleven are the unknown component, the Transform entry, the fields count, bogus, mood,
    // target, recorder, coins, names and offset, and the unknown key "extra".
    EXPECT_EQ(AssetLoader::LastContentErrorCount(), 11);
    Links* links = go->GetComponent<Links>();
    ASSERT_NE(links, nullptr);
    // A whole number is accepted for a float field, so the 2 counts as good even though its
    // neighbours failed.
    EXPECT_FLOAT_EQ(links->speed, 2.0f);
    // A value that cannot be read leaves the default in place, which is 0.
    EXPECT_EQ(links->count, 0);
    EXPECT_FALSE(links->target);
    EXPECT_FALSE(links->recorder) << "the root has no Recorder";
}

TEST_F(SceneTest, ResourcePathsStayInsideTheAssetsRootAndPicturesCanBeRegistered) {
    // Refuses parent steps, absolute paths, backslashes and the empty path.
    for (const char* bad : {"../secret", "a/../../b", "/etc/passwd", "C:\\x", "a\\b", ""})
        EXPECT_FALSE(Resources::IsSafeResourcePath(bad)) << bad;
    // A name that merely begins with two dots, like "..b", is not a parent step and is allowed.
    for (const char* good : {"DialogueBox", "Camels/Camel-User", "a/..b/c"})
        EXPECT_TRUE(Resources::IsSafeResourcePath(good)) << good;
    EXPECT_EQ(Resources::Load<GameObject>("../scenes/Menu"), nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("NoSuchPrefab"), nullptr);

    auto tex = std::make_shared<Texture2D>(2, 2);
    tex->SetPixel(1, 0, Color::red());
    Resources::Register("Billboards/One", tex);
    EXPECT_EQ(Resources::Load<Texture2D>("Billboards/One"), tex);
    // No sprite was registered. Asking for one wraps the registered texture, with a rectangle that
    // covers the whole picture.
    auto sprite = Resources::Load<Sprite>("Billboards/One");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture, tex);
    EXPECT_EQ(sprite->rect, Rect(0, 0, 2, 2));
    EXPECT_EQ(tex->GetPixel(1, 0), Color::red());
    // Reading outside the 2 by 2 picture gives a clear colour rather than touching memory beyond
    // it.
    EXPECT_EQ(tex->GetPixel(5, 5), Color::clear());
    EXPECT_EQ(Resources::Load<Sprite>("Missing/Picture"), nullptr);

    // The file loader hook is used for pictures on disk.
    const auto dir = std::filesystem::temp_directory_path() / ("camelrace-res-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "textures" / "UI");
    // Not a real picture: the file only has to exist, because the loader set below makes up a
    // texture without reading it.
    std::ofstream(dir / "textures" / "UI" / "Pic.png") << "fake";
    // The old engine is destroyed first. Assigning directly would construct the second one while
    // the first was still alive.
    engine.reset();
    engine =
        std::make_unique<Engine>(EngineSettings{.assetsRoot = dir, .fixedDeltaTime = 0.02f, .loadBuildTable = false});
    std::filesystem::path seen;
    Resources::SetTextureFileLoader([&](const std::filesystem::path& file) {
        seen = file;
        return std::make_shared<Texture2D>(4, 3);
    });
    auto loaded = Resources::Load<Texture2D>("UI/Pic");
    // The loader refers to the local variable seen, so it must be removed before the test returns.
    Resources::SetTextureFileLoader(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 4);
    // The short resource path was completed with the assets root, the textures folder and the file
    // extension.
    EXPECT_EQ(seen, dir / "textures" / "UI" / "Pic.png");
    std::filesystem::remove_all(dir);
}

// The game's own build table and the menu scene load from the real assets folder.
class GameAssetsTest : public EngineTest {
protected:
    // Replaces the root used by the base fixture with the folder set at build time, so these tests
    // depend on the real content.
    std::filesystem::path assetsRoot() const override { return CAMELRACE_ASSETS_DIR; }
};

TEST_F(GameAssetsTest, MenuSceneLoadsByBuildIndexFour) {
#ifdef CAMELRACE_HAVE_UI
    // The menu may name UI component types, and unknown types are skipped as content errors, so
    // they are registered before the load. Builds without the UI leave this out.
    RegisterUiComponents();
#endif
    SceneManager::LoadScene(4);
    engine->Tick(1.0f / 60);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_NE(GameObject::Find("Canvas"), nullptr);
    EXPECT_NE(GameObject::Find("EventSystem"), nullptr);
    // Pins the size of the game's build table, so adding or removing a scene there means changing
    // this number too.
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 6);
}

}  // namespace
