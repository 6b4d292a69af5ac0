/*
 * Turns a request's body into checked values, maps its path to a handler, and gives handlers the
 * shared steps on sessions, accounts, money, items and camels. A client's mistake is thrown as a
 * Refusal that carries the message. The functions that take a Connection work inside whatever
 * transaction the caller holds, so a check and the write that relies on it belong in the same one.
 * RequireAccount only queues a session's last use, and TouchSessions writes the queue later
 * through its own db.Write. Profile then gathers the account, its camels and its inventory into
 * one answer.
 */
#include "tools/gameserver/Api.h"

#include <fstream>

#include "engine/realtime/Ticket.h"
#include "tools/gameserver/JsonWriter.h"

#include <sodium.h>

#include <algorithm>

// The account's columns, in the order ReadAccount reads them, with "a" naming the
// accounts table; a literal, so each query that loads an account stays one cached statement.
#define CAMELRACE_ACCOUNT_COLUMNS                                                              \
    "a.id, a.public_id, COALESCE(a.user_name, ''), COALESCE(a.email, ''), a.name, a.country, " \
    "a.profile_photo, a.coins, a.gems, a.xp, a.races_won, a.races_lost, a.tournaments_won, "   \
    "a.tournaments_total, a.logo_shape, a.logo_color, a.ezba_id, a.jockey_upgrade_id, "        \
    "a.is_tutorial, a.reward_day, a.reward_claimed, a.last_visit_day, a.advert_day, a.advert_count"

namespace gameserver {

// ---- Body ----------------------------------------------------------------------------

namespace {

// Builds the document like nlohmann's own DOM parser, but stops the parse as soon as the
// body nests too deep or holds too many values, before it costs memory.
class LimitedSax : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off the base parser's exceptions, so every failure comes back as a false
    // return or a flag that Body can turn into a Refusal.
    LimitedSax(Json& j, std::size_t maxElements) : Base(j, false), left_(maxElements) {}

    // The parser calls these handlers on the LimitedSax type itself, so they hide the base's
    // versions rather than override them. The limit is tested before the base stores the value,
    // and a false return ends the parse at once.
    bool null() { return Count() && Base::null(); }
    bool boolean(bool v) { return Count() && Base::boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Count() && Base::number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Count() && Base::number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) { return Count() && Base::number_float(v, s); }
    bool string(std::string& v) { return Count() && Base::string(v); }
    bool binary(Json::binary_t& v) { return Count() && Base::binary(v); }
    // Keys use up the allowance as well as values: {"a":1} costs three, for the object, the key
    // and the number.
    bool key(std::string& v) { return Count() && Base::key(v); }
    bool start_object(std::size_t n) { return Enter() && Base::start_object(n); }
    bool start_array(std::size_t n) { return Enter() && Base::start_array(n); }
    bool end_object() {
        // Only containers that passed Enter reach their end call, so the depth goes back to what
        // it was before the container opened.
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        // Records malformed JSON and stops. Reaching a limit does not come through here, which is
        // why Body tests the two limit flags separately.
        failed_ = true;
        return false;
    }

    // Why the parse stopped, read by Body once sax_parse has returned. A false return alone cannot
    // tell a limit from bad JSON.
    bool tooDeep = false, tooMany = false, failed_ = false;

private:
    bool Count() {
        // The assignment sets the flag and its negation yields false in the same expression.
        // Testing for zero before the decrement keeps the unsigned counter from wrapping round to
        // a huge allowance.
        if (left_ == 0) return !(tooMany = true);
        --left_;
        return true;
    }
    bool Enter() {
        // Exactly kMaxBodyDepth nested containers are accepted and the next one is refused. A
        // container also counts as a value, so many shallow empty arrays still meet the value
        // limit.
        if (++depth_ > kMaxBodyDepth) return !(tooDeep = true);
        return Count();
    }
    std::size_t left_;
    int depth_ = 0;
};

}  // namespace

// Fills j_ or throws. Once a Body exists, j_ is an object, and the lookups below depend on that.
Body::Body(const std::string& text, std::size_t maxElements) {
    // An empty body acts as {}, so a request without parameters needs no body, and one that does
    // need them gets the ordinary "is missing" refusal from At.
    if (text.empty()) {
        j_ = Json::object();
        return;
    }
    LimitedSax sax(j_, maxElements);
    // Strict parsing also rejects anything that follows the closing brace, instead of ignoring it.
    const bool ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, /*strict=*/true);
    // The limits are tested first because a parse they stopped also leaves ok false, and the
    // client would otherwise be told that its JSON is not an object.
    if (sax.tooDeep) throw Refusal("Invalid request: the body is nested too deeply");
    if (sax.tooMany) throw Refusal("Invalid request: the body holds too many values");
    if (!ok || sax.failed_ || !j_.is_object()) throw Refusal("Invalid request: the body must be a JSON object");
}

// An explicit null counts as absent, the same rule as in At, so a key for which Has is true can be
// read without the "is missing" refusal.
bool Body::Has(const char* key) const {
    auto it = j_.find(key);
    return it != j_.end() && !it->is_null();
}

// The getters below all go through here, so a missing or null key gets the same refusal whatever
// its type. The reference points into j_ and must not outlive the Body.
const Json& Body::At(const char* key) const {
    auto it = j_.find(key);
    if (it == j_.end() || it->is_null()) throw Refusal(std::string("Invalid request: \"") + key + "\" is missing");
    return *it;
}

// The limit is in bytes, not characters: an Arabic letter takes two bytes in UTF-8, so 64 bytes
// hold 32 of them.
std::string Body::Text(const char* key, std::size_t maxBytes) const {
    const Json& v = At(key);
    if (!v.is_string()) throw Refusal(std::string("Invalid request: \"") + key + "\" must be text");
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > maxBytes) throw Refusal(std::string("Invalid request: \"") + key + "\" is too long");
    return s;
}

// Both bounds are inclusive. A number written with a fraction, such as 1.0, is parsed as floating
// point and refused even though its value is whole.
std::int64_t Body::Int(const char* key, std::int64_t min, std::int64_t max) const {
    const Json& v = At(key);
    if (!v.is_number_integer()) throw Refusal(std::string("Invalid request: \"") + key + "\" must be a whole number");
    std::int64_t n;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared while still unsigned: 9223372036854775808 would turn negative in the cast and
        // could then pass for a small number.
        if (u > static_cast<std::uint64_t>(max))
            throw Refusal(std::string("Invalid request: \"") + key + "\" is out of range");
        n = static_cast<std::int64_t>(u);
    } else {
        n = v.get<std::int64_t>();
    }
    if (n < min || n > max) throw Refusal(std::string("Invalid request: \"") + key + "\" is out of range");
    return n;
}

bool Body::Bool(const char* key) const {
    const Json& v = At(key);
    if (!v.is_boolean()) throw Refusal(std::string("Invalid request: \"") + key + "\" must be true or false");
    return v.get<bool>();
}

// Three outcomes: an empty string gives nullopt, a list gives its bytes (an empty list gives an
// empty vector, not nullopt), and the rest is refused.
std::optional<std::vector<std::uint8_t>> Body::Bytes(const char* key, std::size_t maxBytes) const {
    const Json& v = At(key);
    if (v.is_string() && v.get_ref<const std::string&>().empty()) return std::nullopt;
    if (!v.is_array()) throw Refusal(std::string("Invalid request: \"") + key + "\" must be a list of bytes");
    // Checked before the reserve and the loop, so an oversized list costs no further memory or
    // time.
    if (v.size() > maxBytes) throw Refusal("The picture is too large");
    std::vector<std::uint8_t> out;
    out.reserve(v.size());
    for (const auto& b : v) {
        // A number beyond the signed 64-bit range turns negative in get and is refused by the
        // first comparison. Only values from 0 to 255 reach the narrowing cast below.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
            throw Refusal(std::string("Invalid request: \"") + key + "\" must be a list of bytes");
        }
        out.push_back(static_cast<std::uint8_t>(b.get<int>()));
    }
    return out;
}

// ---- Api -----------------------------------------------------------------------------

// The events file: each field typed as the generated events carry it. The track name is
// any text on purpose: a designer may name a track the game does not know, and the game
// must cope with it.
Json LoadEventOverrides(const std::filesystem::path& path) {
    // No path means no overrides; a path that is given but cannot be read is an error.
    if (path.empty()) return Json::object();
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the events file " + path.string());
    // With exceptions off, a syntax error yields a discarded value, which is not an object. The
    // one test below therefore covers both bad JSON and a wrong top-level type.
    Json doc = Json::parse(in, nullptr, false);
    if (!doc.is_object()) throw std::runtime_error("the events file " + path.string() + " is not a JSON object");
    // The numeric fields an override may set. A key that is neither here nor track_name is an
    // error, so a misspelt field is reported instead of silently having no effect.
    static const char* const kNumbers[] = {"stamina",        "health",         "cleanliness",
                                           "track_length",   "required_coins", "required_gems",
                                           "rewarded_coins", "rewarded_gems",  "rewarded_xp"};
    for (const auto& [kind, fields] : doc.items()) {
        const std::string where = "the events file " + path.string() + ", \"" + kind + "\"";
        if (kind != "daily" && kind != "weekly")
            throw std::runtime_error(where + ": only \"daily\" and \"weekly\" are events");
        if (!fields.is_object()) throw std::runtime_error(where + " is not an object");
        for (const auto& [key, value] : fields.items()) {
            if (key == "track_name") {
                if (!value.is_string() || value.get_ref<const std::string&>().size() > 64)
                    throw std::runtime_error(where + ": \"track_name\" must be a text of at most 64 bytes");
                continue;
            }
            const bool number = std::find(std::begin(kNumbers), std::end(kNumbers), key) != std::end(kNumbers);
            if (!number) throw std::runtime_error(where + ": unknown field \"" + key + "\"");
            // The type is tested before get, and a number too large for 64 signed bits turns
            // negative there, so it fails the lower bound.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
                value.get<std::int64_t>() > 1'000'000'000)
                throw std::runtime_error(where + ": \"" + key + "\" must be a whole number from 0 to 1000000000");
        }
    }
    return doc;
}

// Builds the generated event for the moment nowMs, then lays the overrides on top. A mode that is
// neither daily nor weekly gives an empty object, not an error.
Json Api::Event(rules::Mode mode, std::int64_t nowMs) const {
    const char* kind = mode == rules::Mode::Daily ? "daily" : mode == rules::Mode::Weekly ? "weekly" : nullptr;
    if (!kind) return Json::object();
    Json event = mode == rules::Mode::Daily ? rules::DailyEvent(nowMs) : rules::WeeklyEvent(nowMs);
    // Replaces field by field: with {"daily":{"required_coins":50}} the daily event keeps its
    // generated track, stamina and rewards and changes only required_coins, and the weekly event
    // is untouched. The names and types were checked by LoadEventOverrides, so they are copied as
    // they are.
    if (auto it = eventOverrides.find(kind); it != eventOverrides.end())
        for (const auto& [key, value] : it->items()) event[key] = value;
    return event;
}

// Derives the limiters from the configuration, whose windows and delays are in seconds.
// mailsByRecipient and codesByAccount share the same two settings but count separately, so
// changing mailsPerRecipient or mailWindowSeconds moves both.
Api::Api(const ServerConfig& cfg, Database& database, const Catalogue& cat, std::string base)
    : config(cfg),
      db(database),
      catalogue(cat),
      baseUrl(std::move(base)),
      hasher(cfg.passwordOpsLimit, cfg.passwordMemLimit, cfg.maxConcurrentHashes),
      mail(cfg.mailDir),
      signIns(cfg.signInFreeFailures, std::chrono::seconds(cfg.signInMaxDelaySeconds),
              std::chrono::seconds(cfg.signInWindowSeconds)),
      hashesByAddress(cfg.hashesPerAddress, std::chrono::seconds(cfg.hashWindowSeconds)),
      mailsByRecipient(cfg.mailsPerRecipient, std::chrono::seconds(cfg.mailWindowSeconds)),
      codesByAccount(cfg.mailsPerRecipient, std::chrono::seconds(cfg.mailWindowSeconds)),
      newAccountsByAddress(cfg.newAccountsPerAddress, std::chrono::seconds(cfg.newAccountWindowSeconds)),
      pictureDir(cfg.pictureDir),
      roomTickets(LoadRoomTicketSigner(cfg)) {
    // Created here so the directory exists before the first request is handled.
    CreatePrivateDirectories(pictureDir / "users");
}

// The one source of time for session ages, in milliseconds. A clock set in the configuration
// replaces the system clock, which lets expiry be driven without waiting.
std::int64_t Api::NowMs() const {
    if (config.clock) return config.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const std::map<std::string, Api::Handler>& Api::Routes() {
    using namespace handlers;
    // Built on the first call and shared afterwards; C++ makes that first construction safe
    // between threads, and the const map is only read later. Paths are matched whole, so "/events"
    // does not also cover "/events/leaderboard".
    static const std::map<std::string, Handler> routes = {
        {"/signup", SignUp},
        {"/auth", Auth},
        {"/signout", SignOut},
        {"/signin", SignIn},
        {"/users/id", UserProfile},
        {"/store", Store},
        {"/buy", Buy},
        {"/sell", Sell},
        {"/modification/logo", Logo},
        {"/leaderboard", Leaderboard},
        {"/consume", Consume},
        {"/cleanliness", Clean},
        {"/reward", Reward},
        {"/updatecurrency", DeductCurrency},
        {"/updatecurrency/add", AddCurrency},
        {"/training", Training},
        {"/gameplay", Gameplay},
        {"/gameplay/after", GameplayAfter},
        {"/modification/camel", RenameCamel},
        {"/profilephoto", ProfilePhoto},
        {"/update/tutorial", handlers::Tutorial},
        {"/devapi/users/update/email", UpdateEmail},
        {"/devapi/users/update/name", UpdateName},
        {"/devapi/users/createotp", CreateOtp},
        {"/devapi/users/forget", Forget},
        {"/devapi/users/forget/password", ForgetPassword},
        {"/devapi/users/update/password", ChangePassword},
        {"/events", Events},
        {"/events/leaderboard", EventsLeaderboard},
        {"/events/addRace", EventsAddRace},
        {"/rooms/ticket", RoomTicket},
        {"/rooms/key", RoomKey},
    };
    return routes;
}

// The photo upload, and the manual sign-up, which may carry the new account's photo.
bool Api::LargeBody(const std::string& path) { return path == "/profilephoto" || path == "/signup"; }

// The last test is a prefix match, as rfind from position 0 can only match at the start. A new
// route under /devapi/users/ is therefore slow without being named here.
bool Api::Slow(const std::string& path) {
    return path == "/signup" || path == "/signin" || path == "/profilephoto" || path.rfind("/devapi/users/", 0) == 0;
}

// Looks at the text without parsing it: status must be the first member and be written without
// spaces, or a refusal is not recognised.
bool Api::IsRefusal(const std::string& answer) {
    static constexpr std::string_view kFalse = "{\"status\":false";
    return answer.compare(0, kFalse.size(), kFalse) == 0;
}

namespace {
// An account row read from CAMELRACE_ACCOUNT_COLUMNS, which start at column `first`.
Account ReadAccount(const Query& q, int first) {
    // Read by position, so the 24 offsets must follow the macro's order exactly. A new column goes
    // at the end of both, or each later offset has to shift.
    Account a;
    a.id = q.Int(first);
    a.publicId = q.Text(first + 1);
    a.userName = q.Text(first + 2);
    a.email = q.Text(first + 3);
    a.name = q.Text(first + 4);
    a.country = q.Text(first + 5);
    a.profilePhoto = q.Text(first + 6);
    a.coins = q.Int(first + 7);
    a.gems = q.Int(first + 8);
    a.xp = q.Int(first + 9);
    a.racesWon = q.Int(first + 10);
    a.racesLost = q.Int(first + 11);
    a.tournamentsWon = q.Int(first + 12);
    a.tournamentsTotal = q.Int(first + 13);
    a.logoShape = static_cast<int>(q.Int(first + 14));
    a.logoColor = static_cast<int>(q.Int(first + 15));
    a.ezbaId = q.Int(first + 16);
    a.jockeyUpgradeId = q.Int(first + 17);
    a.isTutorial = q.Int(first + 18) != 0;
    a.rewardDay = static_cast<int>(q.Int(first + 19));
    a.rewardClaimed = q.Int(first + 20);
    a.lastVisitDay = q.Int(first + 21);
    a.advertDay = q.Int(first + 22);
    a.advertCount = q.Int(first + 23);
    return a;
}
}  // namespace

// Finds the session by the token's key, checks that it belongs to publicId and has not expired,
// and returns the account. Each failure gives the same kSignInAgain, so the client cannot tell a
// wrong token from a wrong id or an old session.
Account Api::RequireAccount(Connection& c, const std::string& publicId, const std::string& token) {
    auto key = TokenKey(token);
    if (key.empty()) throw Refusal(kSignInAgain);
    // The session and its account in one query: nearly every request starts here.
    Query q(c, "SELECT s.created_ms, s.used_ms, " CAMELRACE_ACCOUNT_COLUMNS
               " FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ?");
    q.BindBlob(1, key.data(), key.size());
    if (!q.Step()) throw Refusal(kSignInAgain);
    const std::int64_t created = q.Int(0), used = q.Int(1);
    // The two session times take columns 0 and 1, so the account's columns start at 2.
    Account account = ReadAccount(q, 2);
    // Compared in constant time so the answer's timing says nothing about the id.
    const std::string& owner = account.publicId;
    // sodium_memcmp compares equal lengths only, so the sizes are tested first; otherwise it would
    // read past the shorter text.
    if (owner.size() != publicId.size() || sodium_memcmp(owner.data(), publicId.data(), owner.size()) != 0) {
        throw Refusal(kSignInAgain);
    }
    // An expired session stays refused until a new sign-in of the account clears it away.
    const std::int64_t now = NowMs();
    const std::int64_t idleMs = config.sessionIdleSeconds * 1000LL;
    // Two separate limits: the age since sign-in, which use does not extend, and the time since
    // last use. A session exactly at a limit is still accepted.
    if (now - created > config.sessionLifetimeSeconds * 1000LL || now - used > idleMs) throw Refusal(kSignInAgain);
    // The last use is kept to within a twentieth of the idle lifetime (at most an hour), so
    // reads rarely cost a write.
    // It is moved once the request's transactions are over (a read transaction cannot write it).
    if (now - used > std::min<std::int64_t>(idleMs / 20, 3'600'000)) {
        // The key is queued and the flag raised under one lock, so TouchSessions cannot clear the
        // flag between them and leave the key waiting. Parallel requests may queue the same key
        // twice, which only repeats the same update.
        std::lock_guard lock(staleMutex_);
        staleSessions_.push_back(std::move(key));
        anyStale_.store(true, std::memory_order_release);
    }
    return account;
}

// Writes the queued last uses through db.Write, so it must be called when the request holds no
// transaction of its own.
void Api::TouchSessions() {
    // Spares the lock for the usual request, which has nothing queued.
    if (!anyStale_.load(std::memory_order_acquire)) return;
    std::vector<std::vector<unsigned char>> keys;
    {
        std::lock_guard lock(staleMutex_);
        // The swap empties the queue under the lock, and the database write runs after it is
        // released, so other requests are not held up by it. The flag is cleared in the same
        // locked step, so a key pushed later raises it again.
        keys.swap(staleSessions_);
        anyStale_.store(false, std::memory_order_relaxed);
    }
    if (keys.empty()) return;
    const std::int64_t now = NowMs();
    db.Write([&](Connection& c) {
        for (const auto& key : keys) {
            // An update, not an insert: a session ended since it was queued matches no row and
            // does not come back.
            Query(c, "UPDATE sessions SET used_ms = ? WHERE token_hash = ?")
                .Bind(1, now)
                .BindBlob(2, key.data(), key.size())
                .Run();
        }
    });
}

// Removes just the session of this token; the account's other sessions stay signed in.
void Api::EndSession(Connection& c, const std::string& token) {
    const auto key = TokenKey(token);
    Query(c, "DELETE FROM sessions WHERE token_hash = ?").BindBlob(1, key.data(), key.size()).Run();
}

// Looks up by the internal id and checks no session, unlike RequireAccount. An unknown id gives
// nullopt.
std::optional<Account> Api::LoadAccount(Connection& c, std::int64_t id) {
    Query q(c, "SELECT " CAMELRACE_ACCOUNT_COLUMNS " FROM accounts a WHERE a.id = ?");
    q.Bind(1, id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q, 0);
}

namespace {

// The positions follow the column list of both LoadCamels and LoadCamel, so the two SELECTs and
// this function must change together.
Camel ReadCamel(const Query& q) {
    Camel m;
    m.subId = q.Int(0);
    m.itemId = q.Int(1);
    m.name = q.Text(2);
    m.age = q.Int(3);
    m.gender = q.Text(4);
    m.height = q.Real(5);
    m.weight = q.Real(6);
    m.speed = q.Real(7);
    m.response = q.Real(8);
    m.health = q.Int(9);
    m.stamina = q.Int(10);
    m.cleanliness = q.Int(11);
    m.foodQuality = q.Int(12);
    m.medicineQuality = q.Int(13);
    m.racesWon = q.Int(14);
    m.racesLost = q.Int(15);
    m.tournamentsWon = q.Int(16);
    m.tournamentsTotal = q.Int(17);
    return m;
}

}  // namespace

// Sorted by sub_id so the list keeps its order from one answer to the next. An account without
// camels gives an empty vector.
std::vector<Camel> Api::LoadCamels(Connection& c, std::int64_t accountId) {
    Query q(c,
            "SELECT sub_id, item_id, name, age, gender, height, weight, speed, response, health, "
            "stamina, cleanliness, food_quality, medicine_quality, races_won, races_lost, "
            "tournaments_won, tournaments_total FROM camels WHERE account_id = ? ORDER BY sub_id");
    q.Bind(1, accountId);
    std::vector<Camel> out;
    while (q.Step()) out.push_back(ReadCamel(q));
    return out;
}

// All three ids must match, so a camel of another account, or a sub_id paired with the wrong
// breed, comes back as nullopt, just like one that does not exist.
std::optional<Camel> Api::LoadCamel(Connection& c, std::int64_t accountId, std::int64_t itemId, std::int64_t subId) {
    Query q(c,
            "SELECT sub_id, item_id, name, age, gender, height, weight, speed, response, health, "
            "stamina, cleanliness, food_quality, medicine_quality, races_won, races_lost, "
            "tournaments_won, tournaments_total FROM camels "
            "WHERE account_id = ? AND item_id = ? AND sub_id = ?");
    q.Bind(1, accountId).Bind(2, itemId).Bind(3, subId);
    if (!q.Step()) return std::nullopt;
    return ReadCamel(q);
}

// Writes whole values rather than differences, so the camel must have been loaded in the same
// transaction or a change made in between is lost. The row is found by sub_id alone: ownership has
// to be settled beforehand, as LoadCamel does. The breed, gender and owner are not written.
void Api::SaveCamelCondition(Connection& c, const Camel& m) {
    Query(c,
          "UPDATE camels SET name = ?, age = ?, height = ?, weight = ?, speed = ?, response = ?, "
          "health = ?, stamina = ?, cleanliness = ?, food_quality = ?, medicine_quality = ?, "
          "races_won = ?, races_lost = ?, tournaments_won = ?, tournaments_total = ? "
          "WHERE sub_id = ?")
        .Bind(1, m.name)
        .Bind(2, m.age)
        .Bind(3, m.height)
        .Bind(4, m.weight)
        .Bind(5, m.speed)
        .Bind(6, m.response)
        .Bind(7, m.health)
        .Bind(8, m.stamina)
        .Bind(9, m.cleanliness)
        .Bind(10, m.foodQuality)
        .Bind(11, m.medicineQuality)
        .Bind(12, m.racesWon)
        .Bind(13, m.racesLost)
        .Bind(14, m.tournamentsWon)
        .Bind(15, m.tournamentsTotal)
        .Bind(16, m.subId)
        .Run();
}

// Refuses before touching anything, so both currencies are taken or neither. With 500 coins, a
// price of 500 leaves 0 and 501 is refused. The test uses the balance in the account passed in, so
// it must have been read in the same transaction.
void Api::Spend(Connection& c, Account& a, std::int64_t coins, std::int64_t gems) {
    // A negative amount is refused because subtracting it would add money.
    if (coins < 0 || gems < 0 || a.coins < coins || a.gems < gems) throw Refusal(kNotEnoughCurrency);
    Query(c, "UPDATE accounts SET coins = coins - ?, gems = gems - ? WHERE id = ?")
        .Bind(1, coins)
        .Bind(2, gems)
        .Bind(3, a.id)
        .Run();
    // Keeps the copy in step with the row, so a second Spend, or Profile, in the same request sees
    // the new balance.
    a.coins -= coins;
    a.gems -= gems;
}

// The counterpart of Spend, updating both the row and the caller's copy. It tests no amounts, so
// their sign and size are the caller's responsibility.
void Api::Earn(Connection& c, Account& a, std::int64_t coins, std::int64_t gems) {
    Query(c, "UPDATE accounts SET coins = coins + ?, gems = gems + ? WHERE id = ?")
        .Bind(1, coins)
        .Bind(2, gems)
        .Bind(3, a.id)
        .Run();
    a.coins += coins;
    a.gems += gems;
}

// A missing row means none owned, so the caller gets 0 and need not treat the first purchase as a
// special case.
std::int64_t Api::OwnedQty(Connection& c, std::int64_t accountId, const std::string& category, std::int64_t itemId) {
    Query q(c, "SELECT qty FROM inventory WHERE account_id = ? AND category = ? AND item_id = ?");
    q.Bind(1, accountId).Bind(2, category).Bind(3, itemId);
    return q.Step() ? q.Int(0) : 0;
}

// Adds to the row or creates it in one statement: with 3 in the row and 2 passed, excluded.qty is
// the 2 and the result is 5. The conflict clause needs a unique key over account, category and
// item.
void Api::AddItem(Connection& c, std::int64_t accountId, const std::string& category, std::int64_t itemId, int qty) {
    Query(c,
          "INSERT INTO inventory (account_id, category, item_id, qty) VALUES (?, ?, ?, ?) "
          "ON CONFLICT(account_id, category, item_id) DO UPDATE SET qty = qty + excluded.qty")
        .Bind(1, accountId)
        .Bind(2, category)
        .Bind(3, itemId)
        .Bind(4, qty)
        .Run();
}

// Uses up one unit and returns true, or returns false and changes nothing. The count is read first
// and written after, so both must share one write transaction, or two requests could take the same
// last unit.
bool Api::TakeItem(Connection& c, std::int64_t accountId, const std::string& category, std::int64_t itemId) {
    const std::int64_t qty = OwnedQty(c, accountId, category, itemId);
    if (qty <= 0) return false;
    // The last unit removes the row instead of leaving a zero, so Inventory lists only what is
    // owned.
    if (qty == 1) {
        Query(c, "DELETE FROM inventory WHERE account_id = ? AND category = ? AND item_id = ?")
            .Bind(1, accountId)
            .Bind(2, category)
            .Bind(3, itemId)
            .Run();
    } else {
        Query(c, "UPDATE inventory SET qty = qty - 1 WHERE account_id = ? AND category = ? AND item_id = ?")
            .Bind(1, accountId)
            .Bind(2, category)
            .Bind(3, itemId)
            .Run();
    }
    return true;
}

// Order matters: expired sessions go first so they do not take places under the cap, then the rest
// are trimmed, then the new one is added.
std::string Api::OpenSession(Connection& c, std::int64_t accountId) {
    const std::int64_t now = NowMs();
    // Expired sessions of the account go, and the least recently used beyond the cap, so
    // repeated sign-ins never pile up live tokens.
    Query(c, "DELETE FROM sessions WHERE account_id = ? AND (created_ms < ? OR used_ms < ?)")
        .Bind(1, accountId)
        .Bind(2, static_cast<std::int64_t>(now - config.sessionLifetimeSeconds * 1000))
        .Bind(3, static_cast<std::int64_t>(now - config.sessionIdleSeconds * 1000))
        .Run();
    // Keeps the cap minus one, to leave room for the new session: with a cap of 5, the four most
    // recently used stay. LIMIT -1 means no limit, and is there because OFFSET cannot stand
    // without LIMIT. A cap of 0 or 1 removes all older sessions, and the new one is still created.
    Query(c,
          "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions WHERE account_id = ? "
          "ORDER BY used_ms DESC, created_ms DESC LIMIT -1 OFFSET ?)")
        .Bind(1, accountId)
        .Bind(2, std::max(0, config.maxSessionsPerAccount - 1))
        .Run();
    // Only the key derived from the token is stored. The token itself leaves through the return
    // value and cannot be read back from the database later.
    std::string token = NewToken();
    auto key = TokenKey(token);
    Query(c, "INSERT INTO sessions (token_hash, account_id, created_ms, used_ms) VALUES (?, ?, ?, ?)")
        .BindBlob(1, key.data(), key.size())
        .Bind(2, accountId)
        .Bind(3, now)
        .Bind(4, now)
        .Run();
    return token;
}

// Copies the breed's values into a row of the account's own, so later renaming or training does
// not touch the catalogue. The five condition values start at 100, an empty gender becomes "M",
// and the new row's id is returned.
std::int64_t Api::AddCamel(Connection& c, std::int64_t accountId, const CatalogueItem& item) {
    Query(c,
          "INSERT INTO camels (account_id, item_id, name, age, gender, height, weight, speed, "
          "response, health, stamina, cleanliness, food_quality, medicine_quality) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 100, 100, 100, 100, 100)")
        .Bind(1, accountId)
        .Bind(2, item.id)
        .Bind(3, item.Text("name"))
        .Bind(4, item.Int("age", rules::kMinRacingAge))
        .Bind(5, item.Text("gender").empty() ? std::string("M") : item.Text("gender"))
        .Bind(6, item.Real("height", 2.0))
        .Bind(7, item.Real("weight", 450))
        .Bind(8, item.Real("speed", 8))
        .Bind(9, item.Real("response", 60))
        .Run();
    return c.LastInsertId();
}

// Appends one complete object, so the writer must be at a place where a value may stand, such as
// inside Profile's camels array.
void Api::WriteCamel(JsonWriter& w, const Camel& m) const {
    // The breed may be absent from the catalogue; the camel is still listed, with both prices 0
    // and an empty Arabic name.
    const CatalogueItem* item = catalogue.Find("Camels", m.itemId);
    const std::int64_t priceCoins = item ? item->Coins() : 0;
    const std::int64_t priceGems = item ? item->Gems() : 0;
    // Worked out on each read from the catalogue price and the races won, so a price change shows
    // at once for camels already owned.
    const auto value = rules::MarketValue(priceCoins, priceGems, m.racesWon);
    w.Object();
    w.Key("_id").Int(m.itemId).Key("sub_id").Int(m.subId).Key("name").Text(m.name);
    // The breed's Arabic name stands for the breed's own name only: a camel its owner named
    // is called that in every language.
    const bool breedName = item && m.name == item->Text("name");
    // Three cases: an unchanged breed name gives the Arabic one, a name that differs from it is
    // repeated as it is, and an unknown breed gives empty text.
    w.Key("name_ar").Text(breedName ? item->Text("name_ar") : item ? m.name : std::string());
    w.Key("foodQuality").Int(m.foodQuality).Key("medicineQuality").Int(m.medicineQuality);
    w.Key("camelCleanliness").Int(m.cleanliness).Key("age").Int(m.age).Key("gender").Text(m.gender);
    w.Key("response").Real(m.response).Key("speed").Real(m.speed).Key("health").Int(m.health);
    w.Key("racesWon").Int(m.racesWon).Key("totalRaces").Int(m.racesWon + m.racesLost);
    w.Key("stats").Object();
    w.Key("racesWon").Int(m.racesWon).Key("racesLost").Int(m.racesLost);
    w.Key("tournamentsWon").Int(m.tournamentsWon).Key("tournamentsTotal").Int(m.tournamentsTotal);
    w.EndObject();
    w.Key("height").Real(m.height).Key("weight").Real(m.weight).Key("stamina").Int(m.stamina);
    w.Key("price").Object().Key("coins").Int(priceCoins).Key("gems").Int(priceGems).EndObject();
    w.Key("marketValue").Object().Key("coins").Int(value.coins).Key("gems").Int(value.gems).EndObject();
    w.Key("image").Text(Catalogue::PictureLink(baseUrl, "Camels", m.itemId));
    w.EndObject();
}

namespace {

// One inventory row. Inventory fills it by position, so the order of the fields matters.
struct Owned {
    std::string category;
    std::int64_t itemId, qty;
};

// One query reads every category of the account's inventory.
std::vector<Owned> Inventory(Connection& c, std::int64_t accountId) {
    std::vector<Owned> rows;
    Query q(c, "SELECT category, item_id, qty FROM inventory WHERE account_id = ? ORDER BY category, item_id");
    q.Bind(1, accountId);
    while (q.Step()) rows.push_back({q.Text(0), q.Int(1), q.Int(2)});
    return rows;
}

// Consumables are listed once per unit: clients count units by repeated ids.
void WriteOwned(JsonWriter& w, const std::vector<Owned>& rows, const char* key, std::string_view category) {
    // Three units of item 7 become {"_id":7} three times. The array is written even when nothing
    // matches, so the key is present in each answer.
    w.Key(key).Array();
    for (const Owned& o : rows)
        if (o.category == category)
            for (std::int64_t i = 0; i < o.qty; ++i) w.Object().Key("_id").Int(o.itemId).EndObject();
    w.EndArray();
}

}  // namespace

// Written straight as text: this is the server's most frequent answer, and building it as
// a document first cost more than everything else the request does.
std::string Api::Profile(Connection& c, const Account& a) const {
    std::string out;
    // Reserves space up front so that appending a typical profile seldom has to move the text.
    out.reserve(4096);
    JsonWriter w(out);
    w.Object().Key("status").Bool(true).Key("result").Object().Key("user").Object();
    w.Key("coinAmount").Object().Key("coins").Int(a.coins).Key("gems").Int(a.gems).EndObject();
    w.Key("logo").Object().Key("color").Int(a.logoColor).Key("shape").Int(a.logoShape).EndObject();
    w.Key("stats").Object();
    w.Key("racesWon").Int(a.racesWon).Key("racesLost").Int(a.racesLost);
    w.Key("tournamentsWon").Int(a.tournamentsWon).Key("tournamentsTotal").Int(a.tournamentsTotal);
    w.EndObject();
    // Rank and level are derived from xp here and not stored, so they cannot disagree with it.
    const auto rank = rules::RankForXp(a.xp);
    w.Key("tier").Object().Key("no").Int(rank.no).Key("name").Text(rank.name);
    w.Key("subrank").Int(rank.subrank).Key("xp").Int(a.xp).EndObject();
    w.Key("_id").Text(a.publicId).Key("level").Int(rules::LevelForXp(a.xp));
    w.Key("name").Text(a.name).Key("email").Text(a.email);
    // The account keeps only a file name and the link is built on reading, so a new base address
    // needs no change to the data. Without a photo the text is empty, not a link to nothing.
    w.Key("profilePhoto").Text(a.profilePhoto.empty() ? std::string() : baseUrl + "/pictures/users/" + a.profilePhoto);
    w.Key("achievements").Array();
    // Worked out from the counters on each read. An account with 3 wins, 2 losses and no
    // tournament won gets 95011 and 95012.
    if (a.racesWon + a.racesLost > 0) w.Int(95011);
    if (a.racesWon > 0) w.Int(95012);
    if (a.tournamentsWon > 0) w.Int(95013);
    if (a.racesWon >= 10) w.Int(95014);
    w.EndArray();
    w.Key("user_name").Text(a.userName).Key("is_tutorial").Bool(a.isTutorial);
    w.Key("country").Text(a.country).Key("currentDay").Int(a.rewardDay);
    w.Key("dailyReward").Array();
    for (int d = 1; d <= rules::kRewardDays; ++d) {
        const auto reward = rules::DailyReward(d);
        // rewardClaimed is a bit mask in which day d is bit d - 1: the value 5, binary 101, marks
        // days 1 and 3 as claimed.
        w.Object().Key("day").Int(d).Key("claimed").Bool((a.rewardClaimed & (1LL << (d - 1))) != 0);
        w.Key("coins").Int(reward.coins).Key("gems").Int(reward.gems).EndObject();
    }
    w.EndArray();
    w.Key("camels").Array();
    for (const auto& m : LoadCamels(c, a.id)) WriteCamel(w, m);
    w.EndArray();

    const auto& grades = catalogue.Items("Ezba");
    std::string ezbaType;
    std::int64_t space = 0, nextEzba = 0;
    // The next grade is simply the one that follows in the catalogue's list, so that order decides
    // the upgrade path. The last grade gives 0, and an id not in the list leaves the text empty
    // and both numbers 0.
    for (std::size_t i = 0; i < grades.size(); ++i) {
        if (grades[i]->id != a.ezbaId) continue;
        ezbaType = grades[i]->Text("type");
        space = grades[i]->Int("space");
        nextEzba = i + 1 < grades.size() ? grades[i + 1]->id : 0;
    }
    w.Key("ezba").Object().Key("type").Text(ezbaType).Key("space").Int(space);
    w.Key("_id").Int(a.ezbaId).Key("next_ezba_id").Int(nextEzba).EndObject();

    const auto& upgrades = catalogue.Items("JockeyUpgrades");
    // Unlike the grades above, an account whose id matches no upgrade is offered the first one.
    // With ids 1, 2 and 3, holding 0 gives next 1, holding 2 gives 3, and holding 3 gives 0.
    std::int64_t speed = 0, level = 0, nextJockey = upgrades.empty() ? 0 : upgrades.front()->id;
    for (std::size_t i = 0; i < upgrades.size(); ++i) {
        if (upgrades[i]->id != a.jockeyUpgradeId) continue;
        speed = upgrades[i]->Int("speed");
        level = upgrades[i]->Int("level");
        nextJockey = i + 1 < upgrades.size() ? upgrades[i + 1]->id : 0;
    }
    w.Key("jockeyUpgrades").Object().Key("speed").Int(speed).Key("level").Int(level);
    w.Key("_id").Int(a.jockeyUpgradeId).Key("next_jockey_id").Int(nextJockey);
    w.Key("changeInSpeed").Real(rules::kChangeInSpeed).EndObject();
    w.EndObject();  // user

    // Read once and filtered for each list below. The last argument of WriteOwned must equal the
    // stored category letter for letter, including "Jockies", or the list comes out empty.
    const auto owned = Inventory(c, a.id);
    w.Key("inventory").Object();
    WriteOwned(w, owned, "foods", "Foods");
    // Drinks are sold in the "Foods" category and counted there by the feeding screen.
    w.Key("drinks").Array().EndArray();
    WriteOwned(w, owned, "medicines", "Medicines");
    WriteOwned(w, owned, "pots", "Pots");
    WriteOwned(w, owned, "wallhangings", "WallHangings");
    WriteOwned(w, owned, "walltextures", "WallTextures");
    w.EndObject();
    w.Key("accessories").Object();
    WriteOwned(w, owned, "saddle", "Saddle");
    WriteOwned(w, owned, "jockey", "Jockies");
    WriteOwned(w, owned, "reins", "Reins");
    w.EndObject();
    w.EndObject().EndObject();  // result, answer
    return out;
}

// Builds the short answer for actions that return just a message. dump escapes quotes and control
// characters but throws on text that is not valid UTF-8.
std::string Api::Ok(const std::string& message) {
    Json j;
    j["status"] = true;
    j["result"] = message;
    return j.dump();
}

// Has the same two members as Ok, so a client can read the message in result whichever way status
// turned out.
std::string Api::Fail(const std::string& message) {
    Json j;
    j["status"] = false;
    j["result"] = message;
    return j.dump();
}

// Returns the name without outer spaces and tabs, or throws a Refusal with the reason. Spaces
// inside are kept; a line break at the end is not trimmed but refused as a control character.
std::string CleanName(const std::string& text) {
    auto begin = text.find_first_not_of(" \t");
    auto end = text.find_last_not_of(" \t");
    // Text made only of spaces and tabs becomes empty here and is refused below as a missing name.
    std::string s = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    std::size_t characters = 0;
    // Read as unsigned char, because where char is signed the bytes of non-English letters would
    // be negative and fail the control character test.
    for (unsigned char ch : s) {
        if (ch < 0x20 || ch == 0x7F) throw Refusal("Names cannot hold control characters");
        // Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx:
        // "é" is C3 A9, where C3 counts and A9 does not. The limit of 32 is thus the same for
        // Arabic and English names.
        if ((ch & 0xC0) != 0x80) ++characters;
    }
    if (characters == 0) throw Refusal("Please Enter Name!");
    if (characters > 32) throw Refusal("Names are at most 32 characters long");
    return s;
}

// A test of shape only; it does not show that the mailbox exists. Exactly one "@" is required,
// with something before it.
bool LooksLikeEmail(const std::string& text) {
    if (text.size() < 3 || text.size() > 254) return false;
    auto at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos) return false;
    auto dot = text.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= text.size()) return false;
    for (unsigned char ch : text) {
        // Spaces and line breaks would split a mail header, and the four signs bracket or separate
        // addresses there, so one text could be taken for several recipients. Bytes above 0x7F are
        // accepted.
        if (ch <= 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == ',' || ch == ';') return false;
    }
    return true;
}

}  // namespace gameserver
