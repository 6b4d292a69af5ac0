/*
 * Checks how the desktop picker finds a chooser program, reads the file name it prints and hands
 * it to the callback. Fake writes the programs into a folder that is the whole PATH, and Pick or
 * PickAndWait starts a pick and collects the result in an Answer. A pick that opens a chooser is
 * answered while the picker is polled, and one that needs none is answered before PickImage
 * returns. PATH, the path setting and the next pick belong to the whole process, so SetUp and
 * TearDown reset them around each test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPhotoPicker.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Settings.h"

// The choosers here are real processes: small shell scripts named like the real programs,
// found through a PATH that holds only the test's folder.

namespace {

using Path = std::filesystem::path;

// No test creates this file. The path is only compared, as the sign that the picker fell back to
// the setting.
constexpr const char* kSettingFile = "/from/the/setting.png";

// An unanswered pick and a cancelled one both leave `file` empty, so `called` is needed to tell
// them apart.
struct Answer {
    bool called = false;
    std::optional<Path> file;
};

// A file that cannot be opened reads as an empty string. Alive and the waits for the helper's id
// rely on this instead of checking first that the file exists.
std::string ReadFile(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line end at the very end of the text adds no empty last entry, so the result compares directly
// with an argument list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Whether `pid` names a live process (a zombie left to init counts as gone).
bool Alive(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    // The state letter follows the command name, which stands in brackets and may itself hold a
    // bracket, so the last one is searched for. In "42 (a) b) S 1" it is at index 8 and the state
    // S at index 10.
    const auto close = stat.rfind(')');
    // An entry without a readable state counts as alive, so a check that a process has ended
    // cannot pass by a misreading.
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

// The predicate is called again on every turn and may do work, such as polling the picker. It runs
// before the deadline is looked at, so one that already holds returns without sleeping. The steady
// clock keeps the limit unaffected by changes to the system time.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class DesktopPhotoPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        // Left empty when PATH was not set at all, so that TearDown can unset it again rather than
        // set it to an empty value.
        if (const char* p = std::getenv("PATH")) savedPath = p;
        ::setenv("PATH", bin.c_str(), 1);
        Settings::Global().SetOverride(LocalPhotoPicker::PathSetting, kSettingFile);
        // A next pick left over from elsewhere would answer the first pick of this test before any
        // chooser was tried.
        LocalPhotoPicker::SetNextPick(std::nullopt);
    }
    void TearDown() override {
        if (savedPath)
            ::setenv("PATH", savedPath->c_str(), 1);
        else
            ::unsetenv("PATH");
        Settings::Global().SetOverride(LocalPhotoPicker::PathSetting, "");
        LocalPhotoPicker::SetNextPick(std::nullopt);
    }

    // A fake chooser `name` running `body` in /bin/sh; `$D` is the test's folder.
    void Fake(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const Path file = bin / name;
        // The script sets its own PATH because the inherited one holds only the fakes, where cat,
        // sleep or head would not be found. The stream is a temporary that closes at the end of
        // this statement, so the script is complete before it can be run. The folder stands in
        // single quotes, so its path must not contain one.
        std::ofstream(file) << "#!/bin/sh\nPATH=/usr/bin:/bin\nD='" << dir.path().string() << "'\n" << body << "\n";
        ::chmod(file.c_str(), mode);
    }
    // The bytes are written as given, with no line end added, so a case can test an answer with or
    // without one.
    void SetAnswer(const std::string& bytes) { std::ofstream(dir / "answer", std::ios::binary) << bytes; }

    // Starts a pick; the answer fills in when `done` runs.
    static std::shared_ptr<Answer> Pick(DesktopPhotoPicker& picker) {
        // The callback shares ownership of the answer, so it can still write to it whichever of
        // the test's variable and the picker goes first.
        auto answer = std::make_shared<Answer>();
        picker.PickImage([answer](std::optional<Path> file) {
            answer->called = true;
            answer->file = std::move(file);
        });
        return answer;
    }
    // Polls like the frame loop until the pick is answered.
    static Answer PickAndWait(DesktopPhotoPicker& picker) {
        // A pick answered at once works here too, since the first turn of the wait already sees
        // it. After a timeout the failure is recorded and the unanswered value is returned.
        auto answer = Pick(picker);
        EXPECT_TRUE(WaitFor([&] {
            picker.Poll();
            return answer->called;
        })) << "the pick was never answered";
        return *answer;
    }

    // `bin` is built from `dir`, and members are initialised in the order of declaration, so `dir`
    // has to stay first.
    TempDir dir;
    Path bin = dir / "bin";
    std::optional<std::string> savedPath;
};

// A name with spaces, letters beyond ASCII (Arabic, a dash) and a trailing space.
const std::string kOddName = "/home/player/My Photos/ناقة – سباق 1 .JPG";

TEST_F(DesktopPhotoPickerTest, AnswersOfTheChoosers) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> fakes;  // program, script body
        std::string answerFile;                                  // what `cat "$D/answer"` prints
        std::optional<Path> expected;
    };
    // The exit status decides what happens next. Success, 1 and yad's 252 end the search, with no
    // file if it was a cancel or the output was empty or too long. Status 255 or death by a signal
    // passes the pick to the next program, and to the setting when none is left. In the last case
    // the helper keeps the output open for 60 seconds, so a picker that waited for the end of the
    // output would exceed the 20 seconds of WaitFor.
    const std::vector<Case> cases = {
        {"zenity prints the chosen file", {{"zenity", "cat \"$D/answer\""}}, kOddName + "\n", Path(kOddName)},
        {"an answer without a line end", {{"zenity", "cat \"$D/answer\""}}, "/p/a.png", Path("/p/a.png")},
        {"zenity cancelled (status 1)", {{"zenity", "exit 1"}}, "", std::nullopt},
        {"zenity printed nothing", {{"zenity", "exit 0"}}, "", std::nullopt},
        {"status 1 with output is still a cancel", {{"zenity", "echo /p/a.png; exit 1"}}, "", std::nullopt},
        {"no zenity: kdialog is used", {{"kdialog", "cat \"$D/answer\""}}, kOddName + "\n", Path(kOddName)},
        {"no zenity or kdialog: yad is used", {{"yad", "cat \"$D/answer\""}}, "/p/y.png\n", Path("/p/y.png")},
        {"yad closed with Escape (252)", {{"yad", "exit 252"}}, "", std::nullopt},
        {"zenity that cannot run makes way for kdialog",
         {{"zenity", "echo 'cannot open display' ; exit 255"}, {"kdialog", "cat \"$D/answer\""}},
         "/p/k.png\n",
         Path("/p/k.png")},
        {"zenity killed by a signal makes way for kdialog",
         {{"zenity", "kill -KILL $$"}, {"kdialog", "cat \"$D/answer\""}},
         "/p/k.png\n",
         Path("/p/k.png")},
        {"every chooser failing falls back to the setting", {{"zenity", "exit 255"}}, "", Path(kSettingFile)},
        {"an answer over the bound is no file name",
         {{"zenity", "head -c 70000 /dev/zero | tr '\\0' a"}},
         "",
         std::nullopt},
        {"a helper left holding the output does not hold up the answer",
         {{"zenity", "cat \"$D/answer\"; sleep 60 2>/dev/null & echo $! > \"$D/helper\"; exit 0"}},
         "/p/h.png\n",
         Path("/p/h.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied so that a program from the case before cannot be found.
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        for (const auto& [program, body] : c.fakes) Fake(program, body);
        SetAnswer(c.answerFile);
        DesktopPhotoPicker picker;
        const Answer got = PickAndWait(picker);
        EXPECT_EQ(got.file, c.expected);
        EXPECT_FALSE(picker.Busy());
        // Only a case that starts a helper writes this file. The helper would otherwise sleep on
        // after the test, and a file left behind would have its old process id killed again after
        // a later case.
        if (const std::string helper = ReadFile(dir / "helper"); !helper.empty()) {
            ::kill(static_cast<pid_t>(std::stol(helper)), SIGKILL);
            std::filesystem::remove(dir / "helper");
        }
    }
}

TEST_F(DesktopPhotoPickerTest, ChoosersGetAFixedArgumentListAndTheGamesEnvironment) {
    // Each argument on its own line: a shell in between would have split the filter.
    const std::string record =
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$D/args\"\n"
        "printf '%s/x.png\\n' \"$CAMELRACE_PICKER_MARK\"";
    ::setenv("CAMELRACE_PICKER_MARK", "/marked $HOME", 1);
    const struct {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"zenity",
         {"--file-selection", "--title=Choose a photo",
          "--file-filter=Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"}},
        {"kdialog",
         {"--getopenfilename", Paths::HomeDir().string(), "image/png image/jpeg", "--title", "Choose a photo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        Fake(c.program, record);
        DesktopPhotoPicker picker;
        // The text $HOME in the variable must come back as it is. The picker passes the
        // environment on unchanged, and nothing expands the value a second time.
        EXPECT_EQ(PickAndWait(picker).file, Path("/marked $HOME/x.png"));
        EXPECT_EQ(Lines(ReadFile(dir / "args")), c.args);
    }
    ::unsetenv("CAMELRACE_PICKER_MARK");
}

TEST_F(DesktopPhotoPickerTest, WithoutAnyChooserItAnswersLikeTheLocalPicker) {
    // A zenity that may not be run is no chooser.
    Fake("zenity", "echo /p/a.png", 0644);
    for (const char* setting : {kSettingFile, ""}) {
        SCOPED_TRACE(setting);
        Settings::Global().SetOverride(LocalPhotoPicker::PathSetting, setting);
        DesktopPhotoPicker picker;
        auto answer = Pick(picker);
        // At once, without waiting for a frame.
        ASSERT_TRUE(answer->called);
        // An empty setting has the terminating null as its first character, so the expected answer
        // is then no file.
        EXPECT_EQ(answer->file, *setting ? std::optional<Path>(setting) : std::nullopt);
        EXPECT_FALSE(picker.Busy());
    }
}

TEST_F(DesktopPhotoPickerTest, ANextPickSetByAScriptWinsWithoutOpeningAChooser) {
    // The file "opened" is the trace this chooser leaves, so its absence shows that the program
    // was not run.
    Fake("zenity", "touch \"$D/opened\"; echo /p/chooser.png");
    DesktopPhotoPicker picker;
    LocalPhotoPicker::SetNextPick(Path(kOddName));
    auto first = Pick(picker);
    ASSERT_TRUE(first->called);
    EXPECT_EQ(first->file, Path(kOddName));
    EXPECT_FALSE(picker.Busy());
    EXPECT_FALSE(std::filesystem::exists(dir / "opened"));
    // It answers that one pick only.
    EXPECT_EQ(PickAndWait(picker).file, Path("/p/chooser.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "opened"));
}

TEST_F(DesktopPhotoPickerTest, AnOpenChooserHoldsUpNoFrameAndRefusesASecondPick) {
    // Open until the test lets it answer (or for at most 30 s).
    Fake("zenity",
         "i=0; while [ ! -e \"$D/release\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
         "cat \"$D/answer\"");
    SetAnswer("/p/slow.png\n");
    DesktopPhotoPicker picker;
    auto first = Pick(picker);
    EXPECT_FALSE(first->called);
    EXPECT_TRUE(picker.Busy());
    // The id may not be known yet when PickImage returns, so it is waited for, and it appears
    // without any call to Poll.
    ASSERT_TRUE(WaitFor([&] { return picker.ChooserPid() != 0; }));
    const pid_t chooser = picker.ChooserPid();
    // Each of these polls has to return while the chooser is still open, without answering the
    // pick.
    for (int frame = 0; frame < 5; ++frame) picker.Poll();
    EXPECT_FALSE(first->called);

    // The refused pick gets an answer without a file, and the first pick stays open with the same
    // process.
    auto second = Pick(picker);
    ASSERT_TRUE(second->called) << "a second pick is answered at once";
    EXPECT_EQ(second->file, std::nullopt);
    EXPECT_EQ(picker.ChooserPid(), chooser) << "no second window";
    EXPECT_TRUE(Alive(chooser));

    // The script only looks for the existence of this file, so an empty one is enough to let it
    // print its answer.
    std::ofstream(dir / "release") << "";
    EXPECT_TRUE(WaitFor([&] {
        picker.Poll();
        return first->called;
    }));
    EXPECT_EQ(first->file, Path("/p/slow.png"));
    EXPECT_EQ(picker.ChooserPid(), 0);
    // Once answered, the next pick opens a chooser again.
    std::filesystem::remove(dir / "release");
    // With "release" removed, this chooser stays open until the file is created again below.
    auto third = Pick(picker);
    EXPECT_TRUE(picker.Busy());
    std::ofstream(dir / "release") << "";
    EXPECT_TRUE(WaitFor([&] {
        picker.Poll();
        return third->called;
    }));
    EXPECT_EQ(third->file, Path("/p/slow.png"));
}

TEST_F(DesktopPhotoPickerTest, DestroyingThePickerEndsTheChooserAndWhatItStarted) {
    // The script starts a helper that shares its output, as a wrapper around the real
    // window would, and never answers.
    Fake("zenity", "sleep 60 &\necho $! > \"$D/helper\"\nwait");
    // Held by pointer so that the test can destroy the picker while its chooser is still running.
    auto picker = std::make_unique<DesktopPhotoPicker>();
    auto answer = Pick(*picker);
    // The script writes the helper's id a little after it starts, so both the process and the
    // file's content are waited for before the id is parsed.
    ASSERT_TRUE(WaitFor([&] { return picker->ChooserPid() != 0 && !ReadFile(dir / "helper").empty(); }));
    const pid_t chooser = picker->ChooserPid();
    const pid_t helper = static_cast<pid_t>(std::stol(ReadFile(dir / "helper")));
    // Both must be seen alive first, or the checks after the reset could pass for processes that
    // had ended by themselves.
    ASSERT_TRUE(Alive(chooser));
    ASSERT_TRUE(Alive(helper));

    picker.reset();
    // Reaped, not left a zombie: the id no longer names any process of ours.
    errno = 0;
    // Signal 0 delivers nothing and only tests whether the id exists. A zombie would still be
    // found, so ESRCH shows that the chooser was reaped.
    EXPECT_EQ(::kill(chooser, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // The helper is the script's child and not ours, so its end cannot be waited for directly and
    // may come a moment later. Five seconds is far below the 60 it would sleep, so it cannot pass
    // by finishing normally.
    EXPECT_TRUE(WaitFor([&] { return !Alive(helper); }, std::chrono::seconds(5)));
    EXPECT_FALSE(answer->called) << "a pick whose picker is gone is never answered";
}

TEST_F(DesktopPhotoPickerTest, InstalledPickerIsCurrentAndAnsweredByTheFrameLoop) {
    Fake("zenity", "cat \"$D/answer\"");
    SetAnswer(kOddName + "\n");
    EngineSettings settings;
    settings.loadBuildTable = false;
    Engine engine(settings);
    {
        // The inner block ends the life of the installed picker before that of the engine it was
        // installed on.
        auto installed = DesktopPhotoPicker::Install(engine);
        ASSERT_NE(dynamic_cast<DesktopPhotoPicker*>(&PhotoPicker::Current()), nullptr);
        Answer answer;
        PhotoPicker::Current().PickImage([&](std::optional<Path> file) {
            answer.called = true;
            answer.file = std::move(file);
        });
        EXPECT_TRUE(WaitFor([&] {
            // Only the engine is ticked and Poll is never called here, so an answer shows that
            // Install connected the picker to the frame loop.
            engine.Tick(1.0f / 60);
            return answer.called;
        }));
        EXPECT_EQ(answer.file, Path(kOddName));
        // Replaced while its poller is still registered: the poller finds nothing to do.
        PhotoPicker::SetCurrent(nullptr);
        engine.Tick(1.0f / 60);
    }
    // Current returns a reference even after SetCurrent(nullptr), and by now it must no longer be
    // the desktop picker.
    EXPECT_EQ(dynamic_cast<DesktopPhotoPicker*>(&PhotoPicker::Current()), nullptr);
}

}  // namespace
