/*
 * Keeps the process's current dialog implementation and the local one, a list answered from its
 * newest entry. Choose and Dismiss take the dialog off the list, announce that through Changed,
 * and then run the callback, so a callback may raise another dialog.
 */
#include "engine/platform/Dialogs.h"

#include <spdlog/spdlog.h>

namespace {
// Built on first use and never left null, since SetCurrent turns null into a fresh local
// implementation.
std::unique_ptr<NativeDialogs>& Slot() {
    static std::unique_ptr<NativeDialogs> current = std::make_unique<LocalNativeDialogs>();
    return current;
}
}  // namespace

NativeDialogs& NativeDialogs::Current() { return *Slot(); }

void NativeDialogs::SetCurrent(std::unique_ptr<NativeDialogs> dialogs) {
    Slot() = dialogs ? std::move(dialogs) : std::make_unique<LocalNativeDialogs>();
}

void LocalNativeDialogs::Show(std::string title, std::string message, std::vector<NativeDialogAction> actions,
                              std::function<void()> dismissed) {
    spdlog::info("Native dialog \"{}\": {}", title, message);
    open_.push_back({std::move(title), std::move(message), std::move(actions), std::move(dismissed)});
    Changed();
}

bool LocalNativeDialogs::Choose(std::string_view label) {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        for (const NativeDialogAction& a : it->actions) {
            if (a.label != label) continue;
            auto callback = a.callback;  // the dialog closes before its action runs
            // base() of a reverse iterator points one element past it, hence the extra step. The
            // erase destroys `a`, which is why the callback was copied.
            open_.erase(std::next(it).base());
            Changed();
            if (callback) callback();
            return true;
        }
    }
    return false;
}

bool LocalNativeDialogs::Dismiss() {
    if (open_.empty()) return false;
    auto dismissed = std::move(open_.back().dismissed);
    open_.pop_back();
    Changed();
    if (dismissed) dismissed();
    return true;
}
