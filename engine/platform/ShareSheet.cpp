/*
 * Keeps one replaceable share sheet, the clipboard copier and the last shared link as function
 * statics, so the copier and link outlive a change of sheet.
 */
#include "engine/platform/ShareSheet.h"

#include <spdlog/spdlog.h>

namespace {
std::unique_ptr<ShareSheet>& Slot() {
    static std::unique_ptr<ShareSheet> current = std::make_unique<LocalShareSheet>();
    return current;
}
std::function<bool(const std::string&)>& Copier() {
    static std::function<bool(const std::string&)> copier;
    return copier;
}
SharedLink& Last() {
    static SharedLink last;
    return last;
}
}  // namespace

ShareSheet& ShareSheet::Current() { return *Slot(); }
void ShareSheet::SetCurrent(std::unique_ptr<ShareSheet> sheet) {
    // The old sheet is destroyed here, so a reference from Current() must not be kept across this
    // call.
    Slot() = sheet ? std::move(sheet) : std::make_unique<LocalShareSheet>();
}

void LocalShareSheet::SetClipboard(std::function<bool(const std::string&)> copier) { Copier() = std::move(copier); }
const SharedLink& LocalShareSheet::LastShared() { return Last(); }

void LocalShareSheet::ShareLink(const SharedLink& link, std::function<void(const ShareResult&)> done) {
    ShareResult r;
    // Without a copier the share still succeeds; a refusal leaves Last() as it was.
    if (Copier() && !Copier()(link.url)) r.error = "the clipboard refused the link";
    if (r.error.empty()) {
        Last() = link;
        r.postId = "clipboard";
        spdlog::info("Shared \"{}\": {}", link.title, link.url);
    }
    if (done) done(r);
}
