// The game as a process: it ends cleanly on Ctrl+C and SIGTERM (saving its preferences),
// stops after --seconds with a window too, and says there is no display before it starts
// anything.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace {

class GameProcess : public ::testing::Test {
protected:
    // Starts the real executable with folders of its own; stderr goes to a file.
    pid_t Start(std::vector<std::string> args, bool display = true) {
        args.insert(args.begin(), {CAMELRACE_EXE, "--prefs", (dir / "prefs.json").string()});
        const std::string errFile = (dir / "stderr.txt").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
                ::setenv(v, (dir / "xdg").c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!display) {
                ::unsetenv("DISPLAY");
                ::unsetenv("WAYLAND_DISPLAY");
            }
            const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(errFd, 2);
            ::dup2(errFd, 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    std::string Log() const {
        std::ifstream e(dir / "stderr.txt");
        std::stringstream ss;
        ss << e.rdbuf();
        return ss.str();
    }
    // Waits up to `seconds` for the log to hold `text`.
    bool WaitForLog(const std::string& text, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The exit code, or -1 when it did not end by itself within `seconds` (then killed).
    static int WaitForExit(pid_t pid, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    TempDir dir;
};

}  // namespace

TEST_F(GameProcess, CtrlCAndSigtermQuitTheWindowGameCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(::strsignal(sig));
        std::filesystem::remove(dir / "prefs.json");
        std::filesystem::remove(dir / "stderr.txt");
        // --lang changes a preference, which the game writes at its quit.
        const pid_t pid = Start({"--video", "offscreen", "--no-audio", "--lang", "ar"});
        ASSERT_TRUE(WaitForLog("scene 'Menu' loaded", 30)) << Log();
        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_EQ(WaitForExit(pid, 15), 0) << Log();
        EXPECT_NE(Log().find("asked to stop"), std::string::npos) << Log();
        std::ifstream prefs(dir / "prefs.json");
        std::stringstream ss;
        ss << prefs.rdbuf();
        EXPECT_NE(ss.str().find("\"language\""), std::string::npos) << "the preferences were not saved: " << ss.str();
    }
}

TEST_F(GameProcess, SecondsEndsAWindowRunToo) {
    const pid_t pid = Start({"--video", "offscreen", "--no-audio", "--seconds", "1"});
    EXPECT_EQ(WaitForExit(pid, 30), 0) << Log();
}

TEST_F(GameProcess, WithoutADisplayItSaysSoAndWritesNothing) {
    const pid_t pid = Start({}, /*display=*/false);
    EXPECT_EQ(WaitForExit(pid, 30), 1);
    EXPECT_NE(Log().find("no display"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg")) << "files were created before the display check";
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
}
