#pragma once
// The platform's native dialog: a title, a message, labelled actions and a dismiss
// callback. The game raises it for the terms, exit and rate-us questions.
//
//   NativeDialogs::Current().Show("Exit Game", "Do you really want to exit",
//                                 {{"Yes", [] { Application::Quit(); }}, {"No", {}}},
//                                 [] { spdlog::info("dismissed"); });
//
// The local implementation has no window of its own: it keeps the open dialogs in a list
// that the game draws as a card over every screen (ServicesOverlay) and that scripts may
// also answer by label (Choose). A desktop
// build may install another implementation with SetCurrent.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct NativeDialogAction {
    std::string label;
    std::function<void()> callback;
};

class NativeDialogs {
public:
    virtual ~NativeDialogs() = default;
    virtual void Show(std::string title, std::string message, std::vector<NativeDialogAction> actions,
                      std::function<void()> dismissed) = 0;

    static NativeDialogs& Current();
    static void SetCurrent(std::unique_ptr<NativeDialogs> dialogs);
};

class LocalNativeDialogs : public NativeDialogs {
public:
    struct Open {
        std::string title;
        std::string message;
        std::vector<NativeDialogAction> actions;
        std::function<void()> dismissed;
    };
    void Show(std::string title, std::string message, std::vector<NativeDialogAction> actions,
              std::function<void()> dismissed) override;

    const std::vector<Open>& open() const { return open_; }
    // Counts every change of the open list, so a view redraws only when it changed.
    std::uint64_t generation() const { return generation_; }
    // Called right after each change of the open list (before a chosen action runs).
    void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }
    // Answers the newest open dialog with the action labelled `label`; false when no open
    // dialog has it.
    bool Choose(std::string_view label);
    // Dismisses the newest open dialog; false when none is open.
    bool Dismiss();

private:
    std::vector<Open> open_;
    void Changed() {
        ++generation_;
        if (changed_) changed_();
    }
    std::uint64_t generation_ = 0;
    std::function<void()> changed_;
};
