#pragma once
// Outgoing mail as files: each message is written whole to a temporary name and renamed to
// "<time>-<sequence>-<random>.eml" in the drop folder, so a reader (a developer, a test, a relay that
// forwards the folder) never sees half a message. Files are readable by the owner only,
// because one-time codes travel in them.

#include <cstdint>
#include <filesystem>
#include <string>

namespace gameserver {

class MailDrop {
public:
    explicit MailDrop(std::filesystem::path dir);
    // Throws std::runtime_error when the folder cannot be written.
    void Send(const std::string& to, const std::string& subject, const std::string& body, std::int64_t nowMs);
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace gameserver
