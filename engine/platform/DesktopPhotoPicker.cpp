#include "engine/platform/DesktopPhotoPicker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/platform/Paths.h"

extern char** environ;

namespace {

constexpr const char* kTitle = "Choose a photo";
constexpr const char* kZenityFilter = "Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG";
// How long a chooser asked to close may take before it is killed.
constexpr auto kCloseGrace = std::chrono::milliseconds(1000);
// How often the worker looks whether a chooser that closed its output has also exited.
constexpr int kWaitStepMs = 50;

enum class Outcome { Chosen, Cancelled, NoneRan };

// The answer of a chooser without its line end; nothing when it gave no file name.
std::optional<std::filesystem::path> ParseAnswer(std::string out) {
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (out.empty()) return std::nullopt;
    // A name with a NUL byte is no file name: the path would quietly stop at it.
    if (out.find('\0') != std::string::npos) {
        spdlog::warn("Photo picker: the file chooser answered with something that is no file name");
        return std::nullopt;
    }
    return std::filesystem::path(out);
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("was ended by signal ") + ::strsignal(WTERMSIG(status));
    return "stopped";
}

}  // namespace

struct DesktopPhotoPicker::State {
    mutable std::mutex mutex;
    // Main thread only: the pick under way and whom to answer.
    bool busy = false;
    std::function<void(std::optional<std::filesystem::path>)> done;
    std::thread worker;
    // Written by the worker under `mutex`, read by Poll.
    bool finished = false;
    Outcome outcome = Outcome::Cancelled;
    std::optional<std::filesystem::path> answer;
    pid_t pid = 0;
    // Written by the destructor under `mutex`; the wake pipe makes the worker see it at
    // once wherever it waits.
    bool stopping = false;
    int wake[2] = {-1, -1};

    ~State() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }

    bool Stopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Waits up to `timeoutMs` for the wake pipe; true when the picker is going away.
    bool WaitForStop(int timeoutMs) const {
        pollfd p{wake[0], POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0 || Stopping();
    }

    void Run(std::vector<std::pair<std::filesystem::path, Chooser>> candidates);
    // Runs one chooser to its end. Returns false when it could not run, so that the next
    // is tried; otherwise true, with the chosen file in `result` (nothing for a cancel or
    // when the picker went away meanwhile).
    bool RunOne(const std::filesystem::path& file, const Chooser& chooser,
                std::optional<std::filesystem::path>& result);
    // Reaps `child`; if the picker is going away first, ends the chooser's whole process
    // group (a wrapper script may have started the real window) and then reaps it.
    int Reap(pid_t child);
};

int DesktopPhotoPicker::State::Reap(pid_t child) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child) return status;
        if (r < 0 && errno != EINTR) return 0;  // reaped elsewhere (SIGCHLD ignored): its output is all we have
        if (WaitForStop(kWaitStepMs)) break;
    }
    ::kill(-child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kCloseGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            // The group id stays reserved while any member lives, so this reaches only
            // what the chooser left behind.
            ::kill(-child, SIGKILL);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

bool DesktopPhotoPicker::State::RunOne(const std::filesystem::path& file, const Chooser& chooser,
                                       std::optional<std::filesystem::path>& result) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        spdlog::warn("Photo picker: no pipe for the file chooser: {}", std::strerror(errno));
        return false;
    }
    std::vector<std::string> argvText;
    argvText.push_back(chooser.program);
    argvText.insert(argvText.end(), chooser.args.begin(), chooser.args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that closing it reaches whatever it starts, and a Ctrl+C
    // meant for the game does not land in it. Signals the game handles or ignores start
    // out at their defaults in the chooser.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    int rc = 0;
    {
        std::lock_guard lock(mutex);
        if (stopping) {
            rc = -1;
        } else {
            rc = ::posix_spawn(&child, file.c_str(), &actions, &attr, argv.data(), environ);
            if (rc == 0) pid = child;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (rc == -1) {
        ::close(out[0]);
        return true;
    }
    if (rc != 0) {
        ::close(out[0]);
        spdlog::warn("Photo picker: could not start {}: {}", file.string(), std::strerror(rc));
        return false;
    }

    // Read until the chooser closes its output, it exits (a helper it left behind may
    // hold the pipe open), or the picker goes away.
    std::string text;
    bool overflow = false;
    bool exited = false;
    int status = 0;
    for (;;) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, kWaitStepMs);
        if (n < 0 && errno != EINTR) break;
        if (fds[1].revents != 0 || Stopping()) break;
        if (n > 0 && fds[0].revents != 0) {
            char buf[4096];
            const ssize_t got = ::read(out[0], buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            if (text.size() + static_cast<std::size_t>(got) > MaxAnswerBytes) overflow = true;
            // Keep draining past the limit so a chatty chooser never blocks on a full pipe.
            if (!overflow) text.append(buf, static_cast<std::size_t>(got));
            continue;
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            ::fcntl(out[0], F_SETFL, O_NONBLOCK);
            char buf[4096];
            ssize_t got = 0;
            while ((got = ::read(out[0], buf, sizeof buf)) > 0 && !overflow) {
                if (text.size() + static_cast<std::size_t>(got) > MaxAnswerBytes)
                    overflow = true;
                else
                    text.append(buf, static_cast<std::size_t>(got));
            }
            break;
        }
    }
    ::close(out[0]);
    if (!exited) status = Reap(child);
    bool stopped = false;
    {
        std::lock_guard lock(mutex);
        pid = 0;
        stopped = stopping;
    }
    if (stopped) return true;

    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (overflow) {
            spdlog::warn("Photo picker: {} answered with more than {} bytes; that is no file name", chooser.program,
                         MaxAnswerBytes);
            return true;
        }
        result = ParseAnswer(std::move(text));
        return true;
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        const auto& cancels = chooser.cancelStatuses;
        if (code == 1 || std::find(cancels.begin(), cancels.end(), code) != cancels.end()) return true;
    }
    spdlog::warn("Photo picker: {} {}; trying the next file chooser", chooser.program, DescribeStatus(status));
    return false;
}

void DesktopPhotoPicker::State::Run(std::vector<std::pair<std::filesystem::path, Chooser>> candidates) {
    Outcome ran = Outcome::NoneRan;
    std::optional<std::filesystem::path> chosen;
    for (const auto& [file, chooser] : candidates) {
        if (!RunOne(file, chooser, chosen)) continue;
        ran = chosen ? Outcome::Chosen : Outcome::Cancelled;
        break;
    }
    if (ran == Outcome::NoneRan && !Stopping())
        spdlog::warn("Photo picker: no file chooser could run; set photo_picker.path to name a picture file");
    std::lock_guard lock(mutex);
    outcome = ran;
    answer = std::move(chosen);
    finished = true;
}

// --- DesktopPhotoPicker -------------------------------------------------------------------

std::vector<DesktopPhotoPicker::Chooser> DesktopPhotoPicker::DefaultChoosers() {
    const std::string home = Paths::HomeDir().string();
    return {
        {"zenity",
         {"--file-selection", std::string("--title=") + kTitle, std::string("--file-filter=") + kZenityFilter},
         {}},
        {"kdialog", {"--getopenfilename", home, "image/png image/jpeg", "--title", kTitle}, {}},
        // yad reports a window closed with Escape or its close button as 252.
        {"yad", {"--file", std::string("--title=") + kTitle, std::string("--file-filter=") + kZenityFilter}, {252}},
    };
}

DesktopPhotoPicker::DesktopPhotoPicker(std::vector<Chooser> choosers)
    : choosers_(std::move(choosers)), state_(std::make_shared<State>()) {
    if (::pipe2(state_->wake, O_CLOEXEC) != 0) {
        state_->wake[0] = state_->wake[1] = -1;
        spdlog::warn("Photo picker: no pipe for the file chooser: {}", std::strerror(errno));
    }
}

DesktopPhotoPicker::~DesktopPhotoPicker() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    if (state_->wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(state_->wake[1], &byte, 1);
    }
    if (state_->worker.joinable()) state_->worker.join();
    // A pick still under way is dropped unanswered: whoever asked may be gone too.
    state_->done = nullptr;
}

std::optional<std::filesystem::path> DesktopPhotoPicker::FindOnPath(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, end - start);
        start = end + 1;
        // An empty entry would mean the current folder; a chooser is never taken from there.
        if (dir.empty() || dir.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

void DesktopPhotoPicker::PickImage(std::function<void(std::optional<std::filesystem::path>)> done) {
    if (state_->busy) {
        spdlog::info("Photo picker: a file chooser is already open; this pick is cancelled");
        if (done) done(std::nullopt);
        return;
    }
    if (auto next = TakeNextPick()) {
        if (done) done(std::move(next));
        return;
    }
    std::vector<std::pair<std::filesystem::path, Chooser>> candidates;
    for (const Chooser& c : choosers_)
        if (auto file = FindOnPath(c.program)) candidates.emplace_back(std::move(*file), c);
    if (candidates.empty()) {
        spdlog::warn(
            "Photo picker: no file chooser found on PATH; install zenity (apt install zenity), or set "
            "photo_picker.path to name a picture file");
        LocalPhotoPicker::PickImage(std::move(done));
        return;
    }
    // Without its wake-up pipe an open chooser could not be closed at exit: none is opened.
    if (state_->wake[0] < 0) {
        LocalPhotoPicker::PickImage(std::move(done));
        return;
    }
    if (state_->worker.joinable()) state_->worker.join();
    {
        std::lock_guard lock(state_->mutex);
        state_->finished = false;
        state_->answer.reset();
    }
    try {
        state_->worker = std::thread(
            [state = state_, candidates = std::move(candidates)]() mutable { state->Run(std::move(candidates)); });
    } catch (const std::system_error& e) {
        spdlog::warn("Photo picker: could not start the file chooser's thread: {}", e.what());
        LocalPhotoPicker::PickImage(std::move(done));
        return;
    }
    state_->busy = true;
    state_->done = std::move(done);
}

void DesktopPhotoPicker::Poll() {
    State& s = *state_;
    if (!s.busy) return;
    Outcome outcome;
    std::optional<std::filesystem::path> answer;
    {
        std::lock_guard lock(s.mutex);
        if (!s.finished) return;
        outcome = s.outcome;
        answer = std::move(s.answer);
        s.finished = false;
    }
    if (s.worker.joinable()) s.worker.join();
    s.busy = false;
    auto done = std::exchange(s.done, nullptr);
    // Every chooser failed to run: answer as a picker without one would.
    if (outcome == Outcome::NoneRan) {
        LocalPhotoPicker::PickImage(std::move(done));
        return;
    }
    if (done) done(std::move(answer));
}

Subscription DesktopPhotoPicker::AttachTo(Engine& engine) {
    // The poller may outlive the picker (PhotoPicker::SetCurrent replaces it). The state
    // outlives the picker only while its worker runs, and the destructor waits for that,
    // so a state that is gone means the picker is gone and there is nothing to poll.
    std::weak_ptr<State> weak = state_;
    return engine.AddPoller([this, weak] {
        if (weak.lock()) Poll();
    });
}

bool DesktopPhotoPicker::Busy() const { return state_->busy; }

pid_t DesktopPhotoPicker::ChooserPid() const {
    std::lock_guard lock(state_->mutex);
    return state_->pid;
}

// --- Installation -------------------------------------------------------------------------

DesktopPhotoPicker::Installation::Installation(Installation&& other) noexcept
    : poll_(std::move(other.poll_)), installed_(std::exchange(other.installed_, false)) {}

DesktopPhotoPicker::Installation& DesktopPhotoPicker::Installation::operator=(Installation&& other) noexcept {
    if (this != &other) {
        Reset();
        poll_ = std::move(other.poll_);
        installed_ = std::exchange(other.installed_, false);
    }
    return *this;
}

DesktopPhotoPicker::Installation::~Installation() { Reset(); }

void DesktopPhotoPicker::Installation::Reset() {
    poll_.Reset();
    if (std::exchange(installed_, false)) PhotoPicker::SetCurrent(nullptr);
}

DesktopPhotoPicker::Installation DesktopPhotoPicker::Install(Engine& engine) {
    auto picker = std::make_unique<DesktopPhotoPicker>();
    Installation installation;
    installation.poll_ = picker->AttachTo(engine);
    installation.installed_ = true;
    PhotoPicker::SetCurrent(std::move(picker));
    return installation;
}
