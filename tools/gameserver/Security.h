#pragma once
// Secrets of the game server: password and one-time-code hashing (argon2id, with a bound on
// how many run at once), access tokens (random, kept only as a hash), and the sign-in
// rate limiter. Nothing here logs a secret.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gameserver {

// Starts libsodium once; throws when it cannot.
void InitSodium();

// Counts free hashing slots (std::counting_semaphore does not build with every compiler
// the fuzz targets use).
class Slots {
public:
    explicit Slots(int count) : free_(count) {}
    template <class Duration>
    bool try_acquire_for(Duration wait) {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, wait, [this] { return free_ > 0; })) return false;
        --free_;
        return true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

class PasswordHasher {
public:
    // opsLimit/memLimit 0 take libsodium's interactive defaults; maxConcurrent 0 half the cores.
    PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int maxConcurrent);

    // nullopt when the hashing slots stayed busy too long (the caller answers "try later").
    std::optional<std::string> Hash(std::string_view secret);
    // False for a wrong secret, a malformed hash or a timeout. An empty hash still costs a
    // full hash, so an unknown account answers as slowly as a known one.
    bool Verify(const std::string& hash, std::string_view secret);

private:
    const std::string& DummyHash();
    unsigned long long ops_;
    std::size_t mem_;
    Slots slots_;
    std::once_flag dummyOnce_;
    std::string dummyHash_;
};

// 32 random bytes as 64 lower-case hex digits.
std::string NewToken();
// The stored form of a token: 32-byte BLAKE2b of its bytes. Empty when the text is not a
// well-formed token, so malformed headers never reach the database.
std::vector<unsigned char> TokenKey(std::string_view token);
// A keyed-free digest for identifiers that must not be stored in the clear (social tokens).
std::vector<unsigned char> Digest(std::string_view text);
// Six decimal digits, uniformly drawn.
std::string NewCode();
// 24 hex digits: the public id of an account.
std::string NewPublicId();
// Hex of random bytes, for file names.
std::string RandomHex(std::size_t bytes);

// Creates the folder and any missing parent with mode 0700 (the server's user only);
// folders that exist keep their mode. Throws std::filesystem::filesystem_error.
void CreatePrivateDirectories(const std::filesystem::path& dir);

// Counts attempts in a sliding window per key. An attempt is counted before the work it
// guards, under one lock, so requests in parallel can never pass the limit. Thread-safe.
class RateLimiter {
public:
    RateLimiter(int maxAttempts, std::chrono::seconds window);
    // Counts an attempt; false (and not counted) when the key has used up its window.
    bool Take(const std::string& key, std::chrono::steady_clock::time_point now);

private:
    void Trim(std::deque<std::chrono::steady_clock::time_point>& q, std::chrono::steady_clock::time_point now);
    int max_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> attempts_;
};

// Sign-in failures per key (an account name with the client's address): the first
// `freeFailures` cost nothing; after them each attempt must wait a doubling delay after
// the last one (1 s, 2 s, 4 s ... up to maxDelay). Each attempt counts as a failure before
// the password is checked, so parallel guesses get exactly the free ones; a success
// clears the key. Failures are forgotten after `forget` without any. Thread-safe.
class SignInBackoff {
public:
    SignInBackoff(int freeFailures, std::chrono::seconds maxDelay, std::chrono::seconds forget);
    bool Take(const std::string& key, std::chrono::steady_clock::time_point now);
    void Succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        std::chrono::steady_clock::time_point last;
    };
    int free_;
    std::chrono::seconds maxDelay_, forget_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace gameserver
