/*
 * Keeps typed values in a map in memory and mirrors it to a JSON file, read by the constructor and
 * rewritten whole on each save. Getters and setters touch only the map, under one mutex; changes
 * mark it dirty, and a successful save clears the mark. Load sorts JSON entries back into text,
 * whole numbers and reals, and SaveLocked does the reverse, with the text of sealed keys passing
 * through Unseal and Seal on the way. A file that Load cannot use goes to MoveAside, and the store
 * starts empty.
 */
#include "engine/platform/PrefsStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <sodium.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Temporary names are the file, this marker, the process id, a dot and a counter. RemoveStaleTemps
// parses what SaveLocked builds, so the two must change together.
constexpr const char* kTempMarker = ".tmp.";
constexpr std::string_view kSealedMark = "sealed1:";

std::string ToHex(const unsigned char* data, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

// "sealed1:" + hex(nonce | secretbox(text)).
std::string Seal(const std::string& key, const std::string& text) {
    // The nonce takes 24 bytes and the authentication tag 16, so a 5-byte text makes a box of 45
    // bytes, 90 hex digits, and 98 characters with the mark.
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    // Each call needs a fresh nonce: reusing one under the same key breaks secretbox's secrecy.
    // The nonce itself is not secret and travels at the front of the box for Unseal.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), out, reinterpret_cast<const unsigned char*>(key.data()));
    return std::string(kSealedMark) + ToHex(out, box.size());
}

// Reverses Seal; gives nothing when the hex is malformed, too short or fails authentication. The
// caller must have checked the mark, since it is cut off by length alone.
std::optional<std::string> Unseal(const std::string& key, std::string_view sealed) {
    sealed.remove_prefix(kSealedMark.size());
    std::string box(sealed.size() / 2, '\0');
    std::size_t len = 0;
    // size / 2 rounds down, so an odd digit count is refused first. With no end pointer,
    // sodium_hex2bin fails on a non-hex character, and the length check keeps the subtractions
    // below from wrapping around.
    if (sealed.size() % 2 != 0 ||
        sodium_hex2bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), sealed.data(), sealed.size(), nullptr,
                       &len, nullptr) != 0 ||
        len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(box.data());
    std::string text(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), in + crypto_secretbox_NONCEBYTES,
                                   len - crypto_secretbox_NONCEBYTES, in,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return std::nullopt;
    return text;
}

std::string ErrnoText() { return std::strerror(errno); }

// Creates each missing folder of `dir` private to the user (the store holds the token).
bool MakePrivateDirs(const fs::path& dir) {
    if (dir.empty()) return true;
    fs::path partial;
    for (const fs::path& part : dir) {
        partial /= part;
        // Accepting EEXIST instead of checking first means another process may create the folder
        // at the same moment. For "a/b" this tries "a", then "a/b"; folders that exist keep their
        // mode.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            spdlog::error("Preferences: cannot create folder {}: {}", partial.string(), ErrnoText());
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// A save that was killed halfway leaves its temporary file behind. Files of processes that
// are gone are removed; those of live processes (another store saving right now) are kept.
void RemoveStaleTemps(const fs::path& file) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = file.filename().string() + kTempMarker;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // strtol stops at the dot, so "1234.0" gives 1234. Names without a positive number are
        // skipped, as are those of this process, where another store may be saving.
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        // Signal 0 sends nothing and only tests for the process. ESRCH proves it gone; EPERM means
        // it lives under another user.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code rmEc;
            fs::remove(entry.path(), rmEc);
        }
    }
}

}  // namespace

PrefsStore::PrefsStore() = default;

PrefsStore::PrefsStore(fs::path file, std::vector<std::string> sealedKeys)
    : file_(std::move(file)), sealedKeys_(std::move(sealedKeys)) {
    // No lock is taken, as no other thread can hold the object yet.
    Load();
}

bool PrefsStore::IsSealed(std::string_view key) const {
    for (const auto& k : sealedKeys_)
        if (k == key) return true;
    return false;
}

// Gives the cached key, else the one in the key file, else with `create` a new one. SaveLocked
// calls it with mutex_ held, Load from the constructor. A failure is not cached, so the next call
// tries again.
const std::string& PrefsStore::SealingKey(bool create) {
    if (!sealingKey_.empty() || sodium_init() < 0) return sealingKey_;
    const fs::path keyFile = file_.string() + ".key";
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    if (const int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const ssize_t n = ::read(fd, key.data(), key.size());
        ::close(fd);
        if (n == static_cast<ssize_t>(key.size()))
            sealingKey_ = key;
        else
            spdlog::warn("Preferences: {} is not a sealing key; sealed values cannot be opened", keyFile.string());
        return sealingKey_;
    }
    // Load passes false: a new key could not open values sealed with a lost one.
    if (!create) return sealingKey_;
    randombytes_buf(key.data(), key.size());
    const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open applies only to a new file and is cut by the umask, so fchmod sets it
    // exactly. fsync puts the key on disk before the values sealed with it are written.
    if (fd < 0 || ::fchmod(fd, 0600) != 0 || !WriteAll(fd, key) || ::fsync(fd) != 0) {
        spdlog::error("Preferences: cannot write the sealing key {}: {}", keyFile.string(), ErrnoText());
        if (fd >= 0) ::close(fd);
        ::unlink(keyFile.c_str());
        return sealingKey_;
    }
    ::close(fd);
    // Cached only once written, so nothing is sealed with a key that the next run could not read.
    sealingKey_ = key;
    return sealingKey_;
}

PrefsStore::~PrefsStore() {
    std::lock_guard lock(mutex_);
    if (dirty_) SaveLocked();
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(defaultValue);
}

std::int64_t PrefsStore::GetInt(std::string_view key, std::int64_t defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* v = std::get_if<std::int64_t>(&it->second)) return *v;
    return defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* v = std::get_if<double>(&it->second)) return static_cast<float>(*v);
    return defaultValue;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    dirty_ = true;
}

void PrefsStore::SetInt(std::string_view key, std::int64_t value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(value));
    dirty_ = true;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    // JSON has no form for these; the library would write null, which Load ignores, so the key
    // would vanish at the next start.
    if (!std::isfinite(value)) {
        spdlog::warn("Preferences: refused a non-finite real number for key \"{}\"", key);
        return;
    }
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(static_cast<double>(value)));
    dirty_ = true;
}

// True for a value of any type, so a typed getter may still give its default.
bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void PrefsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_ = true;
}

bool PrefsStore::Save() {
    std::lock_guard lock(mutex_);
    return SaveLocked();
}

bool PrefsStore::HasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    return dirty_;
}

void PrefsStore::Load() {
    if (file_.empty()) return;
    RemoveStaleTemps(file_);

    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno != ENOENT) MoveAside("cannot be examined");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        MoveAside("is not a regular file");
        return;
    }
    if ((st.st_mode & 0077) != 0) {
        if (::chmod(file_.c_str(), 0600) == 0)
            spdlog::warn("Preferences: {} was readable by others; narrowed to mode 0600", file_.string());
        else
            spdlog::error("Preferences: cannot narrow {} to mode 0600: {}", file_.string(), ErrnoText());
    }

    std::ifstream in(file_, std::ios::binary);
    if (!in.is_open()) {
        MoveAside("cannot be opened");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        MoveAside("cannot be read");
        return;
    }

    // With exceptions off, bad text gives a discarded value instead of a throw. An empty file ends
    // here too.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        MoveAside("is not a JSON object");
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        // Clear text under a sealed key lacks the mark and falls to the next branch. An entry that
        // does not open is only left out of the map; the file keeps it until the next save.
        if (value.is_string() && IsSealed(key) && value.get_ref<const std::string&>().starts_with(kSealedMark)) {
            const std::string& k = SealingKey(false);
            auto text = k.empty() ? std::nullopt : Unseal(k, value.get_ref<const std::string&>());
            if (text)
                values_.emplace(key, Value(std::move(*text)));
            else
                spdlog::warn("Preferences: the sealed value of \"{}\" in {} cannot be opened; dropped", key,
                             file_.string());
        } else if (value.is_string()) {
            values_.emplace(key, Value(value.get<std::string>()));
        } else if (value.is_number_integer() &&
                   (!value.is_number_unsigned() ||
                    value.get<std::uint64_t>() <=
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
            // The parser holds non-negative whole numbers as unsigned, hence the range check:
            // 9223372036854775807 stays whole, and one more becomes a double in the next branch.
            values_.emplace(key, Value(value.get<std::int64_t>()));
        } else if (value.is_number()) {
            values_.emplace(key, Value(value.get<double>()));
        } else {
            spdlog::warn("Preferences: ignoring key \"{}\" in {}: not text or a number", key, file_.string());
        }
    }
}

// Writes the map through a temporary file and a rename; the caller must hold mutex_. Every return
// of false leaves dirty_ as it was, so unsaved changes are tried again by the next save or the
// destructor.
bool PrefsStore::SaveLocked() {
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    if (!MakePrivateDirs(file_.parent_path())) return false;

    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        const auto* text = std::get_if<std::string>(&value);
        if (text && !text->empty() && IsSealed(key)) {
            const std::string& k = SealingKey(true);
            if (k.empty()) {
                spdlog::error("Preferences: not saving {}: \"{}\" cannot be sealed", file_.string(), key);
                // Gives up the whole save rather than write this value in the clear or leave it
                // out; the old file stays.
                return false;
            }
            doc[key] = Seal(k, *text);
            continue;
        }
        // A double is dumped so that it still reads as a real, 1.0 rather than 1, and Load gives
        // it back as the same type.
        std::visit([&doc, &key = key](const auto& v) { doc[key] = v; }, value);
    }
    const std::string data = doc.dump(2) + "\n";

    // Shared by all stores of the process, so two saving at once get different names; the process
    // id separates processes.
    static std::atomic<unsigned> counter{0};
    const std::string tmp =
        file_.string() + kTempMarker + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        spdlog::error("Preferences: cannot create {}: {}", tmp, ErrnoText());
        return false;
    }
    auto fail = [&](const char* step) {
        spdlog::error("Preferences: {} failed for {}: {}; changes kept in memory", step, file_.string(), ErrnoText());
        ::unlink(tmp.c_str());
        return false;
    };
    // fsync must come before the rename, or a power cut could leave the real name on a file whose
    // data never reached the disk.
    if (::fchmod(fd, 0600) != 0 || !WriteAll(fd, data) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("writing");
    }
    if (::close(fd) != 0) return fail("closing");
    if (::rename(tmp.c_str(), file_.c_str()) != 0) return fail("renaming");

    // The rename is durable only once the folder's entry is on disk.
    const fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    // The new file is already in place, so trouble here is at most a warning and the save still
    // counts as done.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        if (::fsync(dfd) != 0) spdlog::warn("Preferences: fsync of {} failed: {}", dir.string(), ErrnoText());
        ::close(dfd);
    }
    dirty_ = false;
    return true;
}

void PrefsStore::MoveAside(const char* why) {
    std::string aside = file_.string() + ".corrupt-" + UtcStamp();
    std::error_code ec;
    // Two moves within one second share a stamp; the endings -1, -2 and so on keep rename from
    // overwriting the earlier copy.
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = file_.string() + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
        spdlog::warn("Preferences: {} {}; moved it to {} and started from defaults", file_.string(), why, aside);
    } else {
        spdlog::error(
            "Preferences: {} {} and could not be moved aside ({}); starting from defaults, "
            "the next save replaces it",
            file_.string(), why, ErrnoText());
    }
}
