/*
 * Makes and checks signed room tickets. Issue packs the claims, a version and an audience into
 * MessagePack, appends a detached signature over those bytes and encodes the whole as base64url
 * text; VerifyTicket undoes the steps in reverse and reads the fields only after a trusted key has
 * matched the signature. The two share the field names and the two constants, so a change of
 * format has to reach both. Each signer is the single owner of its secret key memory, which
 * Generate fills at random and FromKeyFile fills from a stored seed.
 */
#include "engine/realtime/Ticket.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/realtime/Protocol.h"

namespace realtime {

namespace {

// Signed into every ticket and compared on the way back, so bytes signed with the same key for
// another audience are turned down.
constexpr const char* kAudience = "camelrace-rooms";
constexpr int kTicketVersion = 1;

void InitSodiumOnce() {
    // sodium_init returns 1 when the library is already running, so calling this repeatedly is
    // fine and only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string ToHex(const unsigned char* data, std::size_t n) {
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters here, and
    // pop_back leaves the 64 digits.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

bool FromHex(const std::string& hex, unsigned char* out, std::size_t n) {
    std::size_t got = 0;
    const char* end = nullptr;
    // The length is compared first, so 32 bytes take exactly 64 digits, and the end pointer must
    // reach the end of the text. On failure out may already be partly written.
    return hex.size() == n * 2 && sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &got, &end) == 0 &&
           got == n && end == hex.data() + hex.size();
}

}  // namespace

// Allocates the secret key but does not fill it; Generate and FromKeyFile must write a key pair
// before they hand the signer out.
TicketSigner::TicketSigner() {
    InitSodiumOnce();
    secret_ = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SECRETKEYBYTES));
    if (!secret_) throw std::runtime_error("out of memory for the ticket key");
}

TicketSigner::~TicketSigner() {
    // sodium_free overwrites the memory before releasing it. The pointer is null in a signer that
    // was moved from.
    if (secret_) sodium_free(secret_);
}

// The source gives up its secret and keeps null, so the key is freed once. A moved-from signer
// still has its public key but can no longer issue.
TicketSigner::TicketSigner(TicketSigner&& o) noexcept
    : secret_(std::exchange(o.secret_, nullptr)), public_(o.public_) {}

TicketSigner& TicketSigner::operator=(TicketSigner&& o) noexcept {
    // Without this test, moving a signer onto itself would free the key and then keep the stale
    // pointer.
    if (this != &o) {
        if (secret_) sodium_free(secret_);
        secret_ = std::exchange(o.secret_, nullptr);
        public_ = o.public_;
    }
    return *this;
}

TicketSigner TicketSigner::Generate() {
    TicketSigner s;
    crypto_sign_keypair(s.public_.data(), s.secret_);
    return s;
}

TicketSigner TicketSigner::FromKeyFile(const std::filesystem::path& path) {
    TicketSigner s;
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        randombytes_buf(seed, sizeof seed);
        const std::string hex = ToHex(seed, sizeof seed);
        // Created readable by the owner only, before the key is written into it.
        const mode_t old = umask(077);
        {
            std::ofstream out(path, std::ios::trunc);
            out << hex << "\n";
            if (!out) {
                umask(old);
                sodium_memzero(seed, sizeof seed);
                throw std::runtime_error("cannot write the room ticket key file " + path.string());
            }
        }
        umask(old);
        // Sets the mode outright to read and write for the owner, whatever bits the creation left.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ec);
    } else {
        std::ifstream in(path);
        std::string hex;
        in >> hex;
        const bool ok = FromHex(hex, seed, sizeof seed);
        // Wiped before the result is looked at, so a malformed file clears the text as well.
        sodium_memzero(hex.data(), hex.size());
        if (!ok)
            throw std::runtime_error("the room ticket key file " + path.string() +
                                     " must hold 64 hex digits; delete it to have a new key made");
    }
    // The pair follows entirely from the seed, so the same key file gives the same public key
    // after each restart.
    crypto_sign_seed_keypair(s.public_.data(), s.secret_, seed);
    sodium_memzero(seed, sizeof seed);
    return s;
}

std::string TicketSigner::PublicHex() const { return ToHex(public_.data(), public_.size()); }

// Signs the claims as given, without checking them; the limits on user id and lifetime are applied
// by VerifyTicket.
std::string TicketSigner::Issue(const TicketClaims& c) const {
    nlohmann::json payload = {{"v", kTicketVersion}, {"aud", kAudience},    {"uid", c.userId},
                              {"nick", c.nickName},  {"iat", c.issuedAtMs}, {"exp", c.expiresAtMs}};
    std::vector<std::uint8_t> bytes = nlohmann::json::to_msgpack(payload);
    unsigned char sig[crypto_sign_BYTES];
    // The signature covers the exact MessagePack bytes. The receiver checks them as they arrived
    // and never encodes the map again, so key order and number widths need not be reproduced.
    crypto_sign_detached(sig, nullptr, bytes.data(), bytes.size(), secret_);
    bytes.insert(bytes.end(), sig, sig + sizeof sig);
    // The computed length includes a terminating zero: 200 bytes give 267 characters plus the
    // zero, which the resize below removes.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<PublicKey> ParsePublicKey(const std::string& hex) {
    PublicKey k{};
    if (!FromHex(hex, k.data(), k.size())) return std::nullopt;
    return k;
}

const char* Describe(TicketError e) {
    switch (e) {
        case TicketError::None:
            return "the ticket is valid";
        case TicketError::Malformed:
            return "the ticket is malformed";
        case TicketError::BadSignature:
            return "the ticket was not issued by this game's server";
        case TicketError::Expired:
            return "the ticket has expired; sign in again";
        case TicketError::NotYetValid:
            return "the ticket is not valid yet; check the device clock";
        case TicketError::WrongAudience:
            return "the ticket is not meant for the room server";
    }
    return "the ticket is not valid";
}

// Fills claims only when the result is None, and accepts null for a caller that needs just the
// verdict.
TicketError VerifyTicket(const std::string& ticket, const std::vector<PublicKey>& trusted, std::int64_t nowMs,
                         TicketClaims* claims) {
    InitSodiumOnce();
    // Bounds the work before anything is decoded. Base64 shrinks by a quarter, so a buffer as long
    // as the text always suffices: 2048 characters give at most 1536 bytes.
    if (ticket.empty() || ticket.size() > 2048) return TicketError::Malformed;
    std::vector<unsigned char> bytes(ticket.size());
    std::size_t len = 0;
    // With no end pointer given, sodium itself fails on trailing characters it cannot decode.
    // Requiring more than 64 bytes leaves at least one byte of payload and keeps the subtraction
    // below from wrapping.
    if (sodium_base642bin(bytes.data(), bytes.size(), ticket.data(), ticket.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        len <= crypto_sign_BYTES)
        return TicketError::Malformed;
    const std::size_t payloadLen = len - crypto_sign_BYTES;
    const unsigned char* sig = bytes.data() + payloadLen;
    bool signedByUs = false;
    // Any one matching key is enough, so several servers' keys can be accepted together; with an
    // empty list no ticket passes.
    for (const auto& key : trusted)
        if (crypto_sign_verify_detached(sig, bytes.data(), payloadLen, key.data()) == 0) signedByUs = true;
    if (!signedByUs) return TicketError::BadSignature;
    // Signed by our own server, but still parsed as carefully as any outside input.
    auto v = DecodePacket(bytes.data(), payloadLen);
    if (!v || !v->is_object()) return TicketError::Malformed;
    // The pointer refers into v, which must outlive it. A missing field and one of the wrong type
    // both come back as null.
    auto str = [&](const char* k) -> const std::string* {
        auto it = v->find(k);
        return it != v->end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    // Only whole numbers count; a floating-point time is treated like a missing one.
    auto num = [&](const char* k) -> std::optional<std::int64_t> {
        auto it = v->find(k);
        if (it == v->end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    const auto version = num("v");
    const auto iat = num("iat"), exp = num("exp");
    const std::string *aud = str("aud"), *uid = str("uid"), *nick = str("nick");
    // The user id must not be empty, while an empty nick name is let through.
    if (!version || *version != kTicketVersion || !iat || !exp || !aud || !uid || !nick || uid->empty())
        return TicketError::Malformed;
    if (*aud != kAudience) return TicketError::WrongAudience;
    // With the 30,000 ms allowance, a ticket issued at 1,000,000 is accepted from 970,000 on.
    if (*iat > nowMs + kClockAllowanceMs) return TicketError::NotYetValid;
    // The second test caps the signed lifetime at ten times the normal one, 20 minutes, and
    // reports a longer one as Expired even if its end lies ahead.
    if (*exp + kClockAllowanceMs < nowMs || *exp - *iat > 10 * kTicketLifetimeMs) return TicketError::Expired;
    if (claims) *claims = TicketClaims{*uid, *nick, *iat, *exp};
    return TicketError::None;
}

}  // namespace realtime
