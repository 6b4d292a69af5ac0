// The script driver: parsing (malformed scripts), path lookup, and the commands run
// against a small scene.

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ShellTestSupport.h"
#include "TempDir.h"
#include "app/camelrace/ScriptDriver.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/render/Render.h"

// Checks the script language from its text to the exit status of the program, in three layers:
// parsing alone, parsed lines run in-process against a small two-screen scene, and the
// CAMELRACE_EXE program started through the shell. ScriptDriver::Parse turns text into numbered
// lines or an error, and Run takes those lines and gives back an exit code and a message.
// ScriptRunTest builds a new scene for each test, but the scripts inside one test share it, so a
// script starts from the state the one before it left. The command-line tests judge by exit status
// and by what was printed or written.
TEST(ScriptParse, MalformedLinesAreNamedByNumber) {
    struct Case {
        const char* script;
        const char* error;  // empty: well formed
    } cases[] = {
        {"# only a comment\n\nframes 3\n", ""},
        {"frames 3 # trailing comment\n", ""},
        {"frames\n", "line 1: wrong number of arguments for frames"},
        {"frames 2\nfly away\n", "line 2: unknown command \"fly\""},
        {"wait soon\n", "line 1: wait wants a number"},
        {"until //A visible\n", "line 1: until wants active or inactive"},
        {"until //A active within\n", "line 1: until: expected 'within SECONDS'"},
        {"until //A active after 3\n", "line 1: until: expected 'within SECONDS'"},
        {"expect //A shiny\n", "line 1: expect wants active, inactive, interactable or disabled"},
        {"key home\n", "line 1: key knows only 'back'"},
        {"expect-text //A \"open\n", "line 1: unclosed quote"},
        {"pause now\n", "line 1: wrong number of arguments for pause"},
        {"expect-colour //Camel 1565C0 at-least 300\n", ""},
        {"expect-colour //Camel blue at-least 300\n", "line 1: expect-colour wants a colour as six hex digits, RRGGBB"},
        {"expect-colour //Camel 1565C0 about 300\n", "line 1: expect-colour wants at-least or at-most"},
        {"expect-colour //Camel 1565C0 at-most some\n", "line 1: expect-colour wants a pixel count"},
    };
    // Messages are compared whole, so rewording one in the parser means changing its row here. An
    // empty expectation also checks that a well formed script leaves no error behind.
    for (const Case& c : cases) {
        ScriptParse p = ScriptDriver::Parse(c.script);
        EXPECT_EQ(p.error, c.error) << c.script;
    }
}

TEST(ScriptParse, TextArgumentsKeepSpacesAndLineBreaks) {
    // The doubled backslash reaches the parser as a backslash and an n, which it turns into a line
    // break inside the text; the single \n at the end of each piece is what ends a script line.
    // That is why the first command stays one line and the script has four.
    ScriptParse p = ScriptDriver::Parse(
        "expect-text //Lbl \"Loading Data...\\nPlease Wait\"\n"
        "expect-text //Lbl two  words\n"
        "type //Field \"  padded  \"\n"
        "until-text //Lbl \"x y\" within 3\n");
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_EQ(p.lines[0].rest, "Loading Data...\nPlease Wait");
    EXPECT_EQ(p.lines[0].number, 1);
    // Unquoted text keeps its two inner spaces, so the rest of a line can't be rebuilt by joining
    // its split arguments.
    EXPECT_EQ(p.lines[1].rest, "two  words");
    EXPECT_EQ(p.lines[2].rest, "  padded  ");
    // The limit stays available as the last argument, still as text.
    EXPECT_EQ(p.lines[3].args.back(), "3");
}

class ScriptRunTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        GameObject* canvas = MakeCanvas();
        // Anchors at opposite corners with a zero sizeDelta stretch a panel over the whole canvas.
        auto panel = [&](const char* name, Transform* parent, bool active) {
            GameObject* go = GameObject::Create(name, parent);
            auto* rt = go->AddComponent<RectTransform>();
            rt->anchorMin = {0, 0};
            rt->anchorMax = {1, 1};
            rt->sizeDelta = {0, 0};
            go->SetActive(active);
            return go;
        };
        GameObject* a = panel("ScreenA", &canvas->transform(), true);
        GameObject* b = panel("ScreenB", &canvas->transform(), false);
        // Both screens get a button and a label of the same names, so which one a // path finds
        // depends on which screen is active. The label's text is its screen's name, which tells
        // the two apart.
        for (GameObject* screen : {a, b}) {
            GameObject* btn = GameObject::Create("okBtn", &screen->transform());
            btn->AddComponent<RectTransform>()->sizeDelta = {200, 60};
            btn->AddComponent<Image>();
            auto* button = btn->AddComponent<Button>();
            GameObject* lbl = GameObject::Create("Lbl", &btn->transform());
            lbl->AddComponent<RectTransform>();
            auto* t = lbl->AddComponent<Text>();
            // Takes the label out of hit testing, so a press in the middle of the button meets the
            // button's own image.
            t->raycastTarget = false;
            t->text = screen->name;
            GameObject* other = screen == a ? b : a;
            // The handler runs long after this loop and SetUp have ended, so it holds its own
            // copies of the two references rather than capturing locals by reference.
            Ref<GameObject> from(screen), to(other);
            subs.push_back(button->onClick.Subscribe([from, to] {
                to->SetActive(true);
                from->SetActive(false);
            }));
        }
        GameObject* field = GameObject::Create("nameInput", &a->transform());
        // Sets the field apart from the button, which is 60 high and keeps its default position,
        // so a press on one does not land on the other.
        field->AddComponent<RectTransform>()->anchoredPosition = {0, 200};
        field->AddComponent<Image>();
        auto* input = field->AddComponent<InputField>();
        subs.push_back(input->onValueChanged.Subscribe([this](const std::string&) { ++changes; }));
        Frames();
    }
    // Parses and runs one script on the fixture's engine. A new driver each time starts line
    // numbers at 1 again, while the scene and preferences carry over. The parse check is an EXPECT
    // because ASSERT can't be used in a function that returns a value.
    ScriptResult Run(const std::string& script) {
        ScriptParse p = ScriptDriver::Parse(script);
        EXPECT_TRUE(p.ok()) << p.error;
        ScriptOptions o;
        o.speed = 0;
        o.out = &dump;
        ScriptDriver d(*engine, o);
        return d.Run(p.lines);
    }
    std::vector<Subscription> subs;
    // Collects what dump commands write. Nothing clears it between runs, so a second dump in the
    // same test would be appended to the first.
    std::ostringstream dump;
    int changes = 0;
};

TEST_F(ScriptRunTest, PathsFindRootsChildrenAndActiveDescendants) {
    struct Case {
        const char* path;
        const char* found;  // full path, or "" for none
    } cases[] = {
        {"Canvas/ScreenA/okBtn", "Canvas/ScreenA/okBtn"},
        {"Canvas/ScreenB/okBtn", "Canvas/ScreenB/okBtn"},  // plain steps see inactive objects
        {"//okBtn", "Canvas/ScreenA/okBtn"},               // the first active one
        {"//ScreenA//Lbl", "Canvas/ScreenA/okBtn/Lbl"},
        {"//ScreenB", ""},  // inactive: // does not see it
        {"Canvas//okBtn/Lbl", "Canvas/ScreenA/okBtn/Lbl"},
        {"Nowhere/okBtn", ""},
        {"Canvas/ScreenA/missing", ""},
        {"", ""},
        {"//", ""},
    };
    for (const Case& c : cases) {
        // The full path of the object found shows which of the same-named ones was chosen; no
        // object at all counts as the empty string.
        GameObject* go = ScriptDriver::Resolve(c.path);
        EXPECT_EQ(go ? ScriptDriver::PathOf(*go) : std::string(), c.found) << c.path;
    }
}

TEST_F(ScriptRunTest, CommandsDriveTheSceneAndReportTheFirstDifference) {
    // The click hides ScreenA and shows ScreenB through the handler from SetUp, so from there on
    // //okBtn means ScreenB's button.
    ScriptResult ok =
        Run("expect //ScreenA active\n"
            "expect Canvas/ScreenB inactive\n"
            "type //nameInput \"a b\"\n"
            "expect-text //nameInput \"a b\"\n"
            "click //ScreenA/okBtn\n"
            "until //ScreenB active within 1\n"
            "expect-text //ScreenB/okBtn/Lbl ScreenB\n"
            "expect //okBtn interactable\n"
            "set-pref Sound 0\n"
            "expect-pref Sound 0\n"
            "expect-pref NoSuchKey \"\"\n"
            "dump //ScreenB\n");
    EXPECT_EQ(ok.exitCode, 0) << ok.message;
    EXPECT_EQ(changes, 3);  // one change a character typed (clearing an empty field is none)
    // The dump is one JSON object a line, parent before child. Only the button's line carries
    // "interactable"; the screen's has none.
    std::istringstream lines(dump.str());
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, R"({"path":"Canvas/ScreenB","active":true,"components":["RectTransform"]})");
    std::string second;
    std::getline(lines, second);
    EXPECT_EQ(
        second,
        R"({"path":"Canvas/ScreenB/okBtn","active":true,"components":["RectTransform","Image","Button"],"interactable":true})");

    // These rows rely on ScreenB being the active screen after the run above. The hidden ScreenA
    // is "not found" by a // path but "is inactive" by a plain one, since plain steps still reach
    // it. For AuthToken the message gives only lengths, 12 for the stored value and 5 for the
    // expected one, never the values.
    struct Case {
        const char* script;
        const char* message;
    } failures[] = {
        {"frames 1\nexpect //ScreenA active\n", "line 2: //ScreenA not found"},
        {"click Canvas/ScreenA/okBtn\n", "line 1: Canvas/ScreenA/okBtn is inactive"},
        {"expect-text //okBtn/Lbl ScreenA\n", "line 1: //okBtn/Lbl text \"ScreenB\", expected \"ScreenA\""},
        {"until //ScreenA active within 0.5\n", "line 1: //ScreenA not active within 0.5 s"},
        {"set-pref AuthToken secret-token\nexpect-pref AuthToken other\n",
         "line 2: preference AuthToken is (hidden, 12 chars), expected (hidden, 5 chars)"},
        {"type //okBtn x\n", "line 1: //okBtn is no input field"},
    };
    for (const Case& c : failures) {
        ScriptResult r = Run(c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
    // A disabled button is refused.
    ScriptDriver::Resolve("//okBtn")->GetComponent<Button>()->interactable = false;
    ScriptResult r = Run("expect //okBtn disabled\nclick //okBtn\n");
    EXPECT_EQ(r.message, "line 2: //okBtn is not interactable");
}

TEST(ScriptCommand, ExitStatusTellsMalformedFromFailed) {
    TempDir dir;
    struct Case {
        const char* script;
        int status;
    } cases[] = {{"frames two\n", 2}, {"until //StartupScene active within 20\nexpect //StartupScene inactive\n", 1}};
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the script is fully on
        // disk before the program reads it.
        std::ofstream(dir.path() / "s.script") << c.script;
        const std::string cmd = std::string(CAMELRACE_EXE) + " script " + (dir.path() / "s.script").string() +
                                " --speed 0 --data-dir " + (dir.path() / "data").string() + " 2>" +
                                (dir.path() / "err").string();
        const int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code; WEXITSTATUS means something only
        // once WIFEXITED holds.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.script;
        std::ifstream err(dir.path() / "err");
        std::stringstream ss;
        ss << err.rdbuf();
        EXPECT_NE(ss.str().find(c.status == 2 ? "line 1: frames wants a number" : "line 2: //StartupScene is active"),
                  std::string::npos)
            << ss.str();
    }
}

// At --speed 0 a hundred game seconds pass in a blink; a limit still waits as many real
// seconds, or a script would give up on a server answer that is still on its way.
TEST(ScriptCommand, AWithinLimitWaitsItsSecondsOfRealTimeEvenAtFullSpeed) {
    TempDir dir;
    std::ofstream(dir.path() / "s.script") << "until //NoSuchObject active within 1.5\n";
    const std::string cmd = std::string(CAMELRACE_EXE) + " script " + (dir.path() / "s.script").string() +
                            " --speed 0 --data-dir " + (dir.path() / "data").string() + " 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(cmd.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // Starting the program only adds to the measured time, so a slow machine can't break this
    // lower bound. An upper bound could fail that way.
    EXPECT_GE(took.count(), 1.5);
}

// `screenshot FILE` writes the frame a player would see, drawn by the driver itself or,
// with --video offscreen, taken from the window the script draws into; a folder that
// does not exist fails the line like any expectation.
TEST(ScriptCommand, ScreenshotsTheCurrentFrameWithOrWithoutAWindow) {
    if (!FontFiles::Find().complete()) GTEST_SKIP() << "fonts-noto-core is not installed";
    TempDir dir;
    std::ofstream(dir.path() / "s.script")
        << "until //StartupScene active within 30\nframes 2\nscreenshot " << (dir.path() / "shot.png").string()
        << "\nscreenshot " << (dir.path() / "no" / "such" / "shot.png").string() << "\n";
    for (const char* extra : {"", " --video offscreen"}) {
        SCOPED_TRACE(std::string("flags:") + extra);
        // Without this the second pass could succeed on the picture the first one left.
        std::filesystem::remove(dir.path() / "shot.png");
        // Each pass gets its own data folder, "data" or "data-window", so the second doesn't start
        // from what the first stored.
        const std::string cmd = std::string(CAMELRACE_EXE) + " script " + (dir.path() / "s.script").string() +
                                " --speed 0 --data-dir " +
                                (dir.path() / (std::string("data") + (*extra ? "-window" : ""))).string() + extra +
                                " 2>" + (dir.path() / "err").string();
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        std::stringstream err;
        err << std::ifstream(dir.path() / "err").rdbuf();
        EXPECT_EQ(WEXITSTATUS(raw), 1) << err.str();
        EXPECT_NE(err.str().find("line 4: screenshot"), std::string::npos) << err.str();
        std::string why;
        auto shot = ImageDecoder::DecodeFile(dir.path() / "shot.png", {}, &why);
        ASSERT_TRUE(shot) << why;
        EXPECT_EQ(shot->width, 1280);
        EXPECT_EQ(shot->height, 720);
        // The start-up screen: its buttons' orange is in the picture, not one flat colour.
        int orange = 0;
        // Every fourth pixel both ways gives 320 x 180 = 57,600 samples, so 500 orange ones stand
        // for about 8,000 pixels of the picture.
        for (int y = 0; y < shot->height; y += 4)
            for (int x = 0; x < shot->width; x += 4) {
                const Color c = shot->GetPixel(x, y);
                orange += c.r > 0.6f && c.g > 0.3f && c.g < 0.55f && c.b < 0.25f;
            }
        EXPECT_GT(orange, 500) << "no button in the picture";
    }
}

TEST(ScriptCommand, HelpListsEveryCommandAndAPassPrintsOneLine) {
    TempDir dir;
    const std::string out = (dir.path() / "out").string();
    const int help = std::system((std::string(CAMELRACE_EXE) + " script --help >" + out).c_str());
    ASSERT_TRUE(WIFEXITED(help));
    EXPECT_EQ(WEXITSTATUS(help), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    // The line break, indent and trailing space make the match a whole command name at the start
    // of a help line; otherwise "until" would be satisfied by "until-text".
    for (const std::string& name : ScriptDriver::CommandNames())
        EXPECT_NE(text.str().find("\n  " + name + " "), std::string::npos) << name << " is not in the help:\n"
                                                                           << text.str();

    std::ofstream(dir.path() / "s.script") << "until //StartupScene active within 30\nexpect //StartupScene active\n";
    // The shell's > empties the file first, so the help text is gone before this output is read.
    const int raw = std::system((std::string(CAMELRACE_EXE) + " script " + (dir.path() / "s.script").string() +
                                 " --data-dir " + (dir.path() / "data").string() + " >" + out + " 2>/dev/null")
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::stringstream passed;
    passed << std::ifstream(out).rdbuf();
    // Standard output is compared whole, so anything else printed there on a pass fails the test.
    // The count is the script's two lines.
    EXPECT_EQ(passed.str(), (dir.path() / "s.script").string() + ": passed (2 commands)\n");
}
