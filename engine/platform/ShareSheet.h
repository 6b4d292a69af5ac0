#pragma once
// The platform's share sheet: hands a link with a title and a description to whatever the
// player picks to share it with.
//
// The local implementation copies the link to the clipboard through the copier the desktop
// installs (SDL's clipboard) and reports it shared; a headless run has no clipboard and
// keeps the link in memory (LastShared). The caller tells the player where the link went.

#include <functional>
#include <memory>
#include <string>

struct ShareResult {
    bool cancelled = false;
    std::string error;   // empty on success
    std::string postId;  // where the service names the post; the local sheet gives "clipboard"
};

struct SharedLink {
    std::string url, title, description;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void ShareLink(const SharedLink& link, std::function<void(const ShareResult&)> done) = 0;

    static ShareSheet& Current();
    static void SetCurrent(std::unique_ptr<ShareSheet> sheet);
};

class LocalShareSheet : public ShareSheet {
public:
    void ShareLink(const SharedLink& link, std::function<void(const ShareResult&)> done) override;

    // The desktop's clipboard; false when it refused the text.
    static void SetClipboard(std::function<bool(const std::string&)> copier);
    static const SharedLink& LastShared();
};
