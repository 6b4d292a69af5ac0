#pragma once
// Internal to the game server: what the endpoint handlers share. Each handler reads a JSON
// object body through Body (which refuses wrong types), checks the caller's token where it
// acts for an account, does its work in one database transaction and answers with the
// envelope {"status": ..., "result": ...} (events and leaderboards answer without one).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/gameserver/Catalogue.h"
#include "tools/gameserver/Database.h"
#include "tools/gameserver/GameRules.h"
#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/MailDrop.h"
#include "tools/gameserver/Security.h"

namespace realtime {
class TicketSigner;
}

namespace gameserver {

class JsonWriter;

using Json = nlohmann::ordered_json;

// A refusal the player may see: answered as {"status": false, "result": message}.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kSignInAgain = "Please sign in again";
inline constexpr const char* kNotEnoughCurrency = "You dont have enough Coins or Gems to purchase!";
inline constexpr const char* kTryLater = "Unable to complete request at this time. Please try again later";

// The request body with typed access. A missing key or a value of the wrong type is a
// Refusal naming the key; nothing is coerced.
// Values in a body (every object, array, key and scalar counts) on routes without a photo.
inline constexpr std::size_t kMaxBodyElements = 1000;
inline constexpr int kMaxBodyDepth = 32;

class Body {
public:
    // Refuses text that is not one JSON object, that nests deeper than kMaxBodyDepth or
    // that holds more than maxElements values; parsing stops at the first excess.
    explicit Body(const std::string& text, std::size_t maxElements = kMaxBodyElements);
    bool Has(const char* key) const;
    std::string Text(const char* key, std::size_t maxBytes = 256) const;
    std::int64_t Int(const char* key, std::int64_t min, std::int64_t max) const;
    bool Bool(const char* key) const;
    // A JSON array of byte values 0..255, or nullopt for the empty text "".
    std::optional<std::vector<std::uint8_t>> Bytes(const char* key, std::size_t maxBytes) const;
    const Json& Raw() const { return j_; }

private:
    const Json& At(const char* key) const;
    Json j_;
};

struct Request {
    Body body;
    std::string token;    // the "token" header, possibly empty
    std::string address;  // the client's address, for rate limits
};

// One account row, as the handlers need it.
struct Account {
    std::int64_t id = 0;
    std::string publicId;
    std::string userName, email, name, country, profilePhoto;
    std::int64_t coins = 0, gems = 0, xp = 0;
    std::int64_t racesWon = 0, racesLost = 0, tournamentsWon = 0, tournamentsTotal = 0;
    int logoShape = 0, logoColor = 1;
    std::int64_t ezbaId = 0, jockeyUpgradeId = 0;
    bool isTutorial = true;
    int rewardDay = 1;
    std::int64_t rewardClaimed = 0;
    std::int64_t lastVisitDay = 0, advertDay = 0, advertCount = 0;
};

struct Camel {
    std::int64_t subId = 0, itemId = 0;
    std::string name, gender;
    std::int64_t age = 0;
    double height = 0, weight = 0, speed = 0, response = 0;
    std::int64_t health = 0, stamina = 0, cleanliness = 0, foodQuality = 0, medicineQuality = 0;
    std::int64_t racesWon = 0, racesLost = 0, tournamentsWon = 0, tournamentsTotal = 0;
};

// The events file of ServerConfig::eventsPath, checked field by field; an empty object for
// no file. Throws std::runtime_error naming what is wrong.
Json LoadEventOverrides(const std::filesystem::path& path);

class Api {
public:
    Api(const ServerConfig& config, Database& db, const Catalogue& catalogue, std::string baseUrl);

    const ServerConfig& config;
    Database& db;
    const Catalogue& catalogue;
    const std::string baseUrl;
    PasswordHasher hasher;
    MailDrop mail;
    SignInBackoff signIns;
    RateLimiter hashesByAddress;
    RateLimiter mailsByRecipient;
    RateLimiter codesByAccount;
    RateLimiter newAccountsByAddress;
    std::filesystem::path pictureDir;
    // Signs room tickets; null when no key file is configured (online play is then refused).
    std::shared_ptr<const realtime::TicketSigner> roomTickets;
    // The designer's event fields by kind ("daily", "weekly"); empty when none are set.
    Json eventOverrides = Json::object();

    // The current daily or weekly event as served: the generated one with the designer's
    // fields over it. An empty object for the other modes.
    Json Event(rules::Mode mode, std::int64_t nowMs) const;

    std::int64_t NowMs() const;

    // Handlers by path; each returns the answer's JSON text.
    using Handler = std::function<std::string(Api&, Request&)>;
    static const std::map<std::string, Handler>& Routes();
    // Routes whose bodies may be large (they carry a photo); every other takes a few KiB.
    static bool LargeBody(const std::string& path);
    // Routes whose handlers may take long: they hash passwords or codes (and may wait for a
    // hashing slot) or decode a photo.
    static bool Slow(const std::string& path);
    // Whether an answer's text is a refusal ({"status": false, ...}).
    static bool IsRefusal(const std::string& answer);

    // ---- shared steps (Api.cpp parts live beside the handlers that use them most) ----
    // The account whose public id is `publicId` when `token` is one of its sessions;
    // otherwise a Refusal. Runs inside the caller's transaction.
    Account RequireAccount(Connection& c, const std::string& publicId, const std::string& token);
    static std::optional<Account> LoadAccount(Connection& c, std::int64_t id);
    static std::vector<Camel> LoadCamels(Connection& c, std::int64_t accountId);
    static std::optional<Camel> LoadCamel(Connection& c, std::int64_t accountId, std::int64_t itemId,
                                          std::int64_t subId);
    static void SaveCamelCondition(Connection& c, const Camel& camel);
    // Moves the account's balance by the deltas; a Refusal when it would go below zero.
    static void Spend(Connection& c, Account& a, std::int64_t coins, std::int64_t gems);
    static void Earn(Connection& c, Account& a, std::int64_t coins, std::int64_t gems);
    static std::int64_t OwnedQty(Connection& c, std::int64_t accountId, const std::string& category,
                                 std::int64_t itemId);
    static void AddItem(Connection& c, std::int64_t accountId, const std::string& category, std::int64_t itemId,
                        int qty);
    static bool TakeItem(Connection& c, std::int64_t accountId, const std::string& category, std::int64_t itemId);
    // Creates a session and returns its token (only its hash is stored); ends the account's
    // expired sessions and the least recently used ones beyond the cap.
    std::string OpenSession(Connection& c, std::int64_t accountId);
    // Ends the session of a token (sign-out).
    static void EndSession(Connection& c, const std::string& token);
    // Records the use of the sessions RequireAccount found stale; called by the request
    // wrapper once the handler's transactions are over. (A write may run on another
    // request's thread, so they are kept for any thread to record, not per thread.)
    void TouchSessions();
    // Gives a camel of the catalogue to the account; returns its sub id.
    std::int64_t AddCamel(Connection& c, std::int64_t accountId, const CatalogueItem& item);
    void WriteCamel(JsonWriter& w, const Camel& camel) const;
    // The "/users/id" answer's text.
    std::string Profile(Connection& c, const Account& a) const;

    // Builders of the envelope.
    static std::string Ok(const std::string& message);
    static std::string Fail(const std::string& message);

private:
    std::mutex staleMutex_;
    std::vector<std::vector<unsigned char>> staleSessions_;  // token keys
    std::atomic<bool> anyStale_{false};                       // read by every request, unlocked
};

// Handlers, grouped by file.
namespace handlers {
// AccountApi.cpp
std::string SignUp(Api&, Request&);
std::string SignIn(Api&, Request&);
std::string Auth(Api&, Request&);
std::string SignOut(Api&, Request&);
std::string UserProfile(Api&, Request&);
std::string CreateOtp(Api&, Request&);
std::string UpdateEmail(Api&, Request&);
std::string UpdateName(Api&, Request&);
std::string Forget(Api&, Request&);
std::string ForgetPassword(Api&, Request&);
std::string ChangePassword(Api&, Request&);
std::string ProfilePhoto(Api&, Request&);
std::string Tutorial(Api&, Request&);
std::string Logo(Api&, Request&);
// ShopApi.cpp
std::string Store(Api&, Request&);
std::string Buy(Api&, Request&);
std::string Sell(Api&, Request&);
std::string RenameCamel(Api&, Request&);
std::string DeductCurrency(Api&, Request&);
std::string AddCurrency(Api&, Request&);
// CareApi.cpp
std::string Consume(Api&, Request&);
std::string Clean(Api&, Request&);
std::string Training(Api&, Request&);
// RaceApi.cpp
std::string Gameplay(Api&, Request&);
std::string GameplayAfter(Api&, Request&);
std::string EventsAddRace(Api&, Request&);
// ProgressApi.cpp
std::string Events(Api&, Request&);
std::string Leaderboard(Api&, Request&);
std::string EventsLeaderboard(Api&, Request&);
std::string Reward(Api&, Request&);
// RoomTicketApi.cpp
std::string RoomTicket(Api&, Request&);
std::string RoomKey(Api&, Request&);
}  // namespace handlers

std::shared_ptr<const realtime::TicketSigner> LoadRoomTicketSigner(const ServerConfig& config);

// Checks a display or camel name: trimmed, 1..32 characters, no control characters.
std::string CleanName(const std::string& text);
bool LooksLikeEmail(const std::string& text);

}  // namespace gameserver
