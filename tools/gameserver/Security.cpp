#include "tools/gameserver/Security.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace gameserver {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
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

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int maxConcurrent)
    : ops_(opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      mem_(memLimit ? memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE),
      slots_(std::clamp(maxConcurrent > 0 ? maxConcurrent : DefaultSlots(), 1, 1024)) {
    InitSodium();
    if (ops_ < crypto_pwhash_OPSLIMIT_MIN || mem_ < crypto_pwhash_MEMLIMIT_MIN) {
        throw std::runtime_error("password hash limits are below libsodium's minimum");
    }
    auto dummy = Hash(RandomHex(16));
    if (!dummy) throw std::runtime_error("cannot compute a password hash");
    dummyHash_ = *dummy;
}

std::optional<std::string> PasswordHasher::Hash(std::string_view secret) {
    if (!slots_.try_acquire_for(kSlotWait)) return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    int rc = crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops_, mem_, crypto_pwhash_ALG_ARGON2ID13);
    slots_.release();
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view secret) {
    const std::string& h = hash.empty() ? dummyHash_ : hash;
    if (h.size() >= crypto_pwhash_STRBYTES) return false;
    if (!slots_.try_acquire_for(kSlotWait)) return false;
    int rc = crypto_pwhash_str_verify(h.c_str(), secret.data(), secret.size());
    slots_.release();
    return rc == 0 && !hash.empty();
}

std::string NewToken() { return RandomHex(32); }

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
    return std::string(6 - code.size(), '0') + code;
}

std::string NewPublicId() { return RandomHex(12); }

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return Hex(raw.data(), raw.size());
}

FailureLimiter::FailureLimiter(int maxFailures, std::chrono::seconds window) : max_(maxFailures), window_(window) {}

void FailureLimiter::Trim(std::deque<std::chrono::steady_clock::time_point>& q,
                          std::chrono::steady_clock::time_point now) {
    while (!q.empty() && now - q.front() > window_) q.pop_front();
}

bool FailureLimiter::Blocked(const std::string& key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(key);
    if (it == failures_.end()) return false;
    Trim(it->second, now);
    if (it->second.empty()) {
        failures_.erase(it);
        return false;
    }
    return static_cast<int>(it->second.size()) >= max_;
}

void FailureLimiter::Fail(const std::string& key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Bound the memory an attacker can make us hold with ever-new keys.
    if (failures_.size() > 100000) {
        for (auto it = failures_.begin(); it != failures_.end();) {
            Trim(it->second, now);
            it = it->second.empty() ? failures_.erase(it) : std::next(it);
        }
    }
    auto& q = failures_[key];
    Trim(q, now);
    q.push_back(now);
}

void FailureLimiter::Clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    failures_.erase(key);
}

}  // namespace gameserver
