#pragma once
// Room tickets: the game server vouches for a signed-in player with a short-lived ticket
// signed by its Ed25519 key, and the room server admits the player by checking the
// signature against the game server's public key, without asking the game server. The
// player's user id and nick name in a room come from the ticket only.
//
// A ticket is the base64url text (no padding) of a MessagePack map {"v", "aud", "uid",
// "nick", "iat", "exp"} followed by its 64-byte detached signature. The secret key lives
// in a file of the game server's own (created on first use, readable by its owner only)
// and is never logged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace realtime {

using PublicKey = std::array<unsigned char, 32>;

struct TicketClaims {
    std::string userId;
    std::string nickName;
    std::int64_t issuedAtMs = 0;
    std::int64_t expiresAtMs = 0;
};

class TicketSigner {
public:
    // Reads the key file (64 hex digits: the Ed25519 seed), creating it with a fresh key
    // when it does not exist. Throws std::runtime_error saying what to fix.
    static TicketSigner FromKeyFile(const std::filesystem::path& path);
    // A fresh key held only in memory (tests, throw-away servers).
    static TicketSigner Generate();

    std::string Issue(const TicketClaims& claims) const;
    const PublicKey& Public() const { return public_; }
    std::string PublicHex() const;

    TicketSigner(const TicketSigner&) = delete;
    TicketSigner& operator=(const TicketSigner&) = delete;
    TicketSigner(TicketSigner&&) noexcept;
    TicketSigner& operator=(TicketSigner&&) noexcept;
    ~TicketSigner();

private:
    TicketSigner();
    unsigned char* secret_ = nullptr;  // 64 bytes in guarded memory (sodium_malloc)
    PublicKey public_{};
};

// 64 hex digits to a key; nullopt when malformed.
std::optional<PublicKey> ParsePublicKey(const std::string& hex);

enum class TicketError { None, Malformed, BadSignature, Expired, NotYetValid, WrongAudience };
const char* Describe(TicketError e);

// Checks the signature against each trusted key, then the audience and the validity
// window (with a little allowance for clocks that differ).
TicketError VerifyTicket(const std::string& ticket, const std::vector<PublicKey>& trusted, std::int64_t nowMs,
                         TicketClaims* claims);

inline constexpr std::int64_t kTicketLifetimeMs = 2 * 60 * 1000;
inline constexpr std::int64_t kClockAllowanceMs = 30 * 1000;

}  // namespace realtime
