/*
 * Holds the server's secrets and its brakes on guessing: password hashing, random tokens and
 * codes, the digests used as keys, and two in-memory limiters. PasswordHasher runs argon2 behind a
 * counted set of slots, so memory and CPU use stay bounded however many requests arrive.
 * RateLimiter counts attempts in a sliding window, while SignInBackoff makes the wait grow with
 * each failure; each guards its map with its own mutex. Both take the current time from the caller
 * and lose their counts when the process ends.
 */
#include "tools/gameserver/Security.h"

#include <sodium.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace gameserver {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a terminating zero, hence the extra byte that pop_back removes.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

int DefaultSlots() {
    unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::max(1u, hw / 2));
}

// A slot wait longer than this means the machine is saturated with sign-ins; refusing is
// kinder than queueing requests until every worker thread is stuck behind argon2.
constexpr auto kSlotWait = std::chrono::seconds(10);

}  // namespace

void InitSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

// A zero limit selects libsodium's interactive preset, and a maxConcurrent of zero or less selects
// half the hardware threads, but at least one.
PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int maxConcurrent)
    : ops_(opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      mem_(memLimit ? memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE),
      slots_(std::clamp(maxConcurrent > 0 ? maxConcurrent : DefaultSlots(), 1, 1024)) {
    InitSodium();
    if (ops_ < crypto_pwhash_OPSLIMIT_MIN || mem_ < crypto_pwhash_MEMLIMIT_MIN) {
        throw std::runtime_error("password hash limits are below libsodium's minimum");
    }
}

// Made on first need: most starts (the game's embedded server above all) never check a
// password of an unknown account, and the hash costs a full argon2 run and its memory.
const std::string& PasswordHasher::DummyHash() {
    std::call_once(dummyOnce_, [this] {
        char out[crypto_pwhash_STRBYTES];
        const std::string secret = RandomHex(16);
        if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops_, mem_, crypto_pwhash_ALG_ARGON2ID13) == 0) {
            dummyHash_ = out;
        }
    });
    return dummyHash_;
}

// nullopt means that no slot came free in time or that argon2 failed, for instance for lack of
// memory.
std::optional<std::string> PasswordHasher::Hash(std::string_view secret) {
    if (!slots_.try_acquire_for(kSlotWait)) return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    int rc = crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops_, mem_, crypto_pwhash_ALG_ARGON2ID13);
    slots_.release();
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

// An empty hash stands for an unknown account: the dummy is checked instead, so the answer takes
// about as long as for a real one, and the last line still returns false. False can also mean that
// no slot came free, not only a wrong password.
bool PasswordHasher::Verify(const std::string& hash, std::string_view secret) {
    if (!slots_.try_acquire_for(kSlotWait)) return false;
    // DummyHash runs argon2 under the slot already held here; taking a second one inside it could
    // leave callers waiting on each other when slots are few.
    const std::string& h = hash.empty() ? DummyHash() : hash;
    if (h.empty() || h.size() >= crypto_pwhash_STRBYTES) {
        slots_.release();
        return false;
    }
    int rc = crypto_pwhash_str_verify(h.c_str(), secret.data(), secret.size());
    slots_.release();
    return rc == 0 && !hash.empty();
}

void CreatePrivateDirectories(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> missing;
    // Walks up to the nearest existing ancestor, collecting what is missing; the loop below then
    // creates from the top down. Folders that already exist keep their mode.
    for (auto p = dir; !p.empty() && !std::filesystem::exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may create the folder between the check and
        // this call.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::filesystem::filesystem_error("cannot create folder", *it,
                                                    std::error_code(errno, std::generic_category()));
        }
    }
}

std::string NewToken() { return RandomHex(32); }

// Hashes the 32 decoded bytes, not the text, so upper-case and lower-case hex give the same key.
// An empty result means the token is malformed, and callers must not treat it as a key.
std::vector<unsigned char> TokenKey(std::string_view token) {
    if (token.size() != 64) return {};
    unsigned char raw[32];
    std::size_t len = 0;
    if (sodium_hex2bin(raw, sizeof raw, token.data(), token.size(), nullptr, &len, nullptr) != 0 || len != sizeof raw) {
        return {};
    }
    std::vector<unsigned char> key(32);
    crypto_generichash(key.data(), key.size(), raw, sizeof raw, nullptr, 0);
    return key;
}

std::vector<unsigned char> Digest(std::string_view text) {
    std::vector<unsigned char> key(32);
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    return key;
}

std::string NewCode() {
    std::string code = std::to_string(randombytes_uniform(1000000));
    // Pads to six digits: 42 becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

std::string NewPublicId() { return RandomHex(12); }

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return Hex(raw.data(), raw.size());
}

RateLimiter::RateLimiter(int maxAttempts, std::chrono::seconds window) : max_(maxAttempts), window_(window) {}

void RateLimiter::Trim(std::deque<std::chrono::steady_clock::time_point>& q,
                       std::chrono::steady_clock::time_point now) {
    while (!q.empty() && now - q.front() > window_) q.pop_front();
}

// True means the attempt was recorded. A refused one is not, so repeated refusals do not prolong
// the block; it ends once the oldest recorded attempt is older than the window.
bool RateLimiter::Take(const std::string& key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Bound the memory an attacker can make us hold with ever-new keys.
    if (attempts_.size() > 100000) {
        for (auto it = attempts_.begin(); it != attempts_.end();) {
            Trim(it->second, now);
            it = it->second.empty() ? attempts_.erase(it) : std::next(it);
        }
    }
    auto& q = attempts_[key];
    Trim(q, now);
    if (static_cast<int>(q.size()) >= max_) return false;
    q.push_back(now);
    return true;
}

SignInBackoff::SignInBackoff(int freeFailures, std::chrono::seconds maxDelay, std::chrono::seconds forget)
    : free_(freeFailures), maxDelay_(maxDelay), forget_(forget) {}

// Counts the attempt as a failure before its outcome is known, so parallel guesses cannot slip in
// ahead of the count; the caller must call Succeeded after a correct sign-in to clear it.
bool SignInBackoff::Take(const std::string& key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > 100000) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            it = now - it->second.last > forget_ ? entries_.erase(it) : std::next(it);
        }
    }
    Entry& e = entries_[key];
    if (e.failures > 0 && now - e.last > forget_) e.failures = 0;
    if (e.failures >= free_) {
        // With 3 free failures, the wait is 1 second at 3 failures, 2 at 4 and 4 at 5, up to
        // maxDelay_. The cap of 20 keeps the shift in range.
        const int doublings = std::min(e.failures - free_, 20);
        const auto delay = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), maxDelay_);
        // Returns without touching last, so trying too early does not restart the wait.
        if (now - e.last < delay) return false;
    }
    ++e.failures;
    e.last = now;
    return true;
}

void SignInBackoff::Succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

}  // namespace gameserver
