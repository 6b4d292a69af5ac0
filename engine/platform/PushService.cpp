/*
 * Issues a random device token, keeps it in a file and hands it to the game's handler. Delivery
 * needs both registration turned on and a handler set; each setter calls Deliver, so they may come
 * in either order. Token looks in memory first, then in the file, and only then makes a new one.
 * One process-wide slot holds the service in use, with NoPush filling it when none is installed.
 */
#include "engine/platform/PushService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <sodium.h>
#include <spdlog/spdlog.h>

namespace {

// Reports itself unavailable at once and discards handlers, so those set here do not carry over to
// a service installed later.
class NoPush : public PushService {
public:
    void CheckDependencies(std::function<void(bool, const std::string&)> done) override {
        if (done) done(false, "no push service on this device");
    }
    void SetTokenRegistrationOnInitEnabled(bool) override {}
    void SetTokenReceivedHandler(std::function<void(const std::string&)>) override {}
    void SetMessageReceivedHandler(std::function<void(const std::string&)>) override {}
};

std::unique_ptr<PushService>& Slot() {
    static std::unique_ptr<PushService> current = std::make_unique<NoPush>();
    return current;
}

// Matches what sodium_bin2hex writes for 32 bytes: 64 lowercase digits. Uppercase hex is refused
// and leads to a new token.
bool IsToken(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Written to a temporary file beside it and renamed over, so a crash leaves the old token
// or the new one; readable by the player only.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

PushService& PushService::Current() { return *Slot(); }
// Destroys the previous service, so references obtained from Current() before this call must not
// be used afterwards. Null brings back NoPush, which keeps the slot filled.
void PushService::SetCurrent(std::unique_ptr<PushService> service) {
    Slot() = service ? std::move(service) : std::make_unique<NoPush>();
}

LocalPushService::LocalPushService(std::filesystem::path tokenFile) : file_(std::move(tokenFile)) {}

void LocalPushService::CheckDependencies(std::function<void(bool, const std::string&)> done) {
    // The text is passed on success as well, so the flag alone tells the outcome.
    if (done) done(sodium_init() >= 0, "the random number source did not start");
}

std::string LocalPushService::Token() {
    if (!token_.empty()) return token_;
    std::string kept;
    if (std::ifstream in{file_}; in) std::getline(in, kept);
    if (IsToken(kept)) return token_ = kept;
    if (!kept.empty()) spdlog::warn("Push token file {} is not a token; a new one is issued", file_.string());
    if (sodium_init() < 0) return {};
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    // token_ is set only after the file is written, so a token that would be lost at exit is never
    // delivered; the next call tries again with new bytes.
    if (!WriteAtomically(file_, std::string(hex) + "\n")) {
        spdlog::error("Push: cannot keep the registration token in {}; the device is not registered", file_.string());
        return {};
    }
    spdlog::info("Push: a registration token was issued and kept in {}", file_.string());
    return token_ = hex;
}

void LocalPushService::Deliver() {
    // The first setter to run usually stops here and the second delivers. Setting a handler again
    // while registration is on delivers the same token again.
    if (!registration_ || !token_handler_) return;
    const std::string token = Token();
    if (!token.empty()) token_handler_(token);
}

void LocalPushService::SetTokenRegistrationOnInitEnabled(bool enabled) {
    registration_ = enabled;
    Deliver();
}

void LocalPushService::SetTokenReceivedHandler(std::function<void(const std::string&)> handler) {
    token_handler_ = std::move(handler);
    Deliver();
}
