#pragma once
// The photo picker of the desktop game: the desktop's own file chooser, run as a separate
// program.
//
//   auto picker = DesktopPhotoPicker::Install(engine);   // while the window is open
//   ...
//   // leaving the scope puts LocalPhotoPicker back and closes an open chooser
//
// Implemented: the first of zenity, kdialog and yad found on PATH is started without a
// shell (a fixed argument list, the game's environment) and its answer read from its
// standard output. The program runs and is waited on by a worker thread; `done` is called
// on the game's thread from Poll(), which Install (or AttachTo) registers as an engine
// poller, so a pick never holds up a frame. Exit status 1 or no output is a cancel; a
// chooser that cannot run makes way for the next. With none installed the pick behaves
// like LocalPhotoPicker (the setting "photo_picker.path", else a cancel) after one log
// line saying what to install. A path set with LocalPhotoPicker::SetNextPick still wins,
// without any window. While a chooser is open a second pick is refused (a cancel), so
// windows never stack. Destroying the picker ends an open chooser and everything it
// started, and reaps it; its pick is then never answered.
// Missing: portals (xdg-desktop-portal over D-Bus); a title in the player's language.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/core/Event.h"
#include "engine/platform/PhotoPicker.h"

class Engine;

class DesktopPhotoPicker : public LocalPhotoPicker {
public:
    // A chooser program: its name on PATH, its arguments after the name, and the exit
    // statuses besides 0 that mean the player closed it without choosing.
    struct Chooser {
        std::string program;
        std::vector<std::string> args;
        std::vector<int> cancelStatuses;
    };

    // zenity, kdialog, yad, in that order.
    static std::vector<Chooser> DefaultChoosers();

    explicit DesktopPhotoPicker(std::vector<Chooser> choosers = DefaultChoosers());
    ~DesktopPhotoPicker() override;
    DesktopPhotoPicker(const DesktopPhotoPicker&) = delete;
    DesktopPhotoPicker& operator=(const DesktopPhotoPicker&) = delete;

    void PickImage(std::function<void(std::optional<std::filesystem::path>)> done) override;

    // Hands a finished pick to its `done`; call once a frame on the game's thread.
    void Poll();
    // Registers Poll() as one of the engine's per-frame pollers; harmless if the picker
    // dies first.
    [[nodiscard]] Subscription AttachTo(Engine& engine);

    // Whether a pick is under way (its answer not yet handed over by Poll).
    bool Busy() const;
    // The process id of the open chooser, or 0.
    pid_t ChooserPid() const;

    // The full path of the executable file `program` in the first PATH folder that has
    // it; nothing when none does.
    static std::optional<std::filesystem::path> FindOnPath(const std::string& program);

    // The longest answer read from a chooser; a longer one is no file name.
    static constexpr std::size_t MaxAnswerBytes = 64 * 1024;

    // Installs a DesktopPhotoPicker polled by `engine` as PhotoPicker::Current() until the
    // returned object goes, which puts LocalPhotoPicker back (closing an open chooser).
    class Installation {
    public:
        Installation() = default;
        Installation(Installation&& other) noexcept;
        Installation& operator=(Installation&& other) noexcept;
        ~Installation();
        // Puts LocalPhotoPicker back now; safe to call more than once.
        void Reset();

    private:
        friend class DesktopPhotoPicker;
        Subscription poll_;
        bool installed_ = false;
    };
    [[nodiscard]] static Installation Install(Engine& engine);

    struct State;  // shared with the worker thread and the engine poller

private:
    std::vector<Chooser> choosers_;
    std::shared_ptr<State> state_;
};
