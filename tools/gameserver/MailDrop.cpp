/*
 * Turns one message into one file in a folder that only its owner can enter. The constructor
 * prepares the folder; Send then builds headers and body in memory, writes them under a hidden
 * name, flushes them to disk and renames the file. The file's id doubles as the Message-ID, and a
 * counter shared by the whole process orders messages of the same millisecond.
 */
#include "tools/gameserver/MailDrop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "tools/gameserver/Security.h"

namespace gameserver {
namespace {

// Header values come from accounts (an e-mail address); a line break in one would let it
// add headers of its own.
std::string HeaderSafe(const std::string& value) {
    // Each break character becomes one space, so a value keeps its length and stays on its single
    // header line.
    std::string out;
    for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

std::string RfcDate(std::int64_t nowMs) {
    std::time_t t = static_cast<std::time_t>(nowMs / 1000);
    std::tm tm{};
    // The fixed "+0000" in the format holds only because gmtime_r breaks the time down in UTC.
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

}  // namespace

MailDrop::MailDrop(std::filesystem::path dir) : dir_(std::move(dir)) {
    CreatePrivateDirectories(dir_);
    // An existing folder keeps its old mode in the call above, so the mode is set here in either
    // case.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

void MailDrop::Send(const std::string& to, const std::string& subject, const std::string& body, std::int64_t nowMs) {
    // Named by wall-clock time and a sequence number, so the names sort in sending order.
    static std::atomic<unsigned> sequence{0};
    const auto wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    char prefix[48];
    // Zero padding makes text order equal number order: 000009 sorts before 000010.
    std::snprintf(prefix, sizeof prefix, "%013lld-%06u-", static_cast<long long>(wall), sequence++ % 1000000u);
    std::string id = prefix + RandomHex(8);
    std::string message =
        "From: Camel Race <no-reply@camelrace.invalid>\r\n"
        "To: " +
        HeaderSafe(to) +
        "\r\n"
        "Subject: " +
        HeaderSafe(subject) +
        "\r\n"
        "Date: " +
        RfcDate(nowMs) +
        "\r\n"
        "Message-ID: <" +
        id +
        "@camelrace.invalid>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "\r\n" +
        body + "\r\n";
    // In the same folder as the final name, because a rename cannot cross filesystems.
    auto tmp = dir_ / ("." + id + ".tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write to the mail drop " + dir_.string());
    std::size_t done = 0;
    while (done < message.size()) {
        // One write may take only part of the message, so the loop resumes at done.
        ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write to the mail drop " + dir_.string());
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::filesystem::rename(tmp, dir_ / (id + ".eml"));
}

}  // namespace gameserver
