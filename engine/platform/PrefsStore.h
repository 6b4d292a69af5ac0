#pragma once
// The device's key-value preference store: typed values under text keys, kept in one JSON
// file and written atomically.
//
// Values are text, whole numbers (64-bit) or real numbers. A read gives the stated default
// when the key is missing *or holds another type*: GetInt on a text value returns the
// default, it never converts. A Set of one type replaces a value of any other type.
//
// Writes live in memory until Save(), which writes the whole current state: a temporary
// file in the same folder, fsync, rename over the old file, fsync of the folder. A process
// killed at any moment leaves either the old or the new file on disk, never a torn one.
// The destructor saves unsaved changes, so nothing set before the store closes is lost.
//
// The file holds the login token, so it is created with mode 0600, its folder with 0700,
// and a file found with wider permissions is narrowed when the store opens it. Values are
// never logged; keys and paths may be.
//
// A file that cannot be read or parsed is renamed to "<file>.corrupt-<UTC time>" with a
// log line and the store starts empty, so the player's data stays available for repair.
//
// Keys named as sealed (the login token) never reach the file in the clear: their text is
// written encrypted and authenticated (libsodium secretbox) with a random key kept in a
// second private file beside it ("<file>.key", mode 0600), so the preferences file can be
// copied, backed up or attached to a bug report without handing out the login. A value
// stored in the clear by an older version is read as it is and sealed on the next save; a
// sealed value whose key is gone or that does not open is dropped with a warning (the
// player signs in again) instead of being sent to the server as garbage.
//
// A store opened without a path lives in memory only (tools, tests); Save() then succeeds
// without writing anything. All members are safe to call from several threads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class PrefsStore {
public:
    // Memory only.
    PrefsStore();
    // Opens (reads) `file`; the file and its folder are created on the first Save().
    explicit PrefsStore(std::filesystem::path file, std::vector<std::string> sealedKeys = {});
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, std::int64_t value);
    // Infinite and NaN values cannot be stored in the file; they are refused with a log
    // line and the key keeps its old value.
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the full current state to disk. Returns false (and logs why) when the file
    // could not be written; the changes stay in memory and the next Save() tries again.
    bool Save();

    bool HasUnsavedChanges() const;
    const std::filesystem::path& FilePath() const { return file_; }

private:
    using Value = std::variant<std::string, std::int64_t, double>;

    void Load();
    bool SaveLocked();
    void MoveAside(const char* why);
    bool IsSealed(std::string_view key) const;
    // The sealing key, read from or (when `create`) first written to its file; empty when
    // it cannot be had.
    const std::string& SealingKey(bool create);

    std::filesystem::path file_;
    std::vector<std::string> sealedKeys_;
    std::string sealingKey_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    mutable std::mutex mutex_;
};
