#pragma once
// Real programs of the project as child processes of a test: started with folders of their
// own (XDG folders under the test's temporary folder, no sound), their output in a log
// file, waited for with a bound and killed when they overstay it.
//
// The including test defines CAMELRACE_EXE, the game executable Start() runs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

class GameProcesses : public ::testing::Test {
protected:
    // Starts the real game with folders of its own; stdout and stderr go to `log`.
    pid_t Start(std::vector<std::string> args, bool display = true, const std::string& log = "stderr.txt") {
        args.insert(args.begin(), {CAMELRACE_EXE, "--prefs", (dir / "prefs.json").string()});
        return Spawn(std::move(args), log, display);
    }
    pid_t Spawn(std::vector<std::string> args, const std::string& log, bool display = true) {
        const std::string logFile = (dir / log).string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
                ::setenv(v, (dir / "xdg").c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!display) {
                ::unsetenv("DISPLAY");
                ::unsetenv("WAYLAND_DISPLAY");
            }
            const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    std::string Log(const std::string& log = "stderr.txt") const {
        std::ifstream e(dir / log);
        std::stringstream ss;
        ss << e.rdbuf();
        return ss.str();
    }
    // Waits up to `seconds` for the log to hold `text`.
    bool WaitForLog(const std::string& text, double seconds, const std::string& log = "stderr.txt") const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Log(log).find(text) != std::string::npos) return true;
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
