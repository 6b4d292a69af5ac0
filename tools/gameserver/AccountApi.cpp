// Accounts: sign-up (manual, guest, social), sign-in, token login, the profile, one-time
// codes for e-mail change and password recovery, password change, name, photo, logo and
// the tutorial flag.
//
// Sections: helpers (passwords, sessions, photos, new accounts, one-time codes) · sign-up,
// sign-in and login · the profile · e-mail, name and password maintenance · photo, tutorial
// and logo.
//
// Password and code hashes are computed outside database transactions: they take tens of
// milliseconds each and must not hold the write lock.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "tools/gameserver/Api.h"
#include "tools/gameserver/Pictures.h"

namespace gameserver::handlers {
namespace {

// IssueCode's message states this lifetime in words, so the two must change together.
constexpr std::int64_t kCodeLifetimeMs = 10 * 60 * 1000;
// Five checks are let through, with stored counts 0 to 4; the sixth finds 5 and ReserveAttempt
// deletes the code.
constexpr int kCodeAttempts = 5;
// One text covers missing, expired, used-up, replaced and wrong codes, so the answer does not say
// which it was.
constexpr const char* kBadCode = "The code is not valid. Please request a new one";
constexpr const char* kBadSignIn = "Invalid user name or password";
constexpr const char* kTooManySignIns = "Too many sign-in attempts. Please try again later";
constexpr const char* kBusy = "The server is busy. Please try again later";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// For requests that set or confirm a password choice. SignIn reads its field directly instead, so
// that an empty password gets the same answer as a wrong one.
std::string Password(const Body& body, const char* key) {
    std::string p = body.Text(key, 256);
    if (p.empty()) throw Refusal("Please Enter Password!");
    return p;
}

// Hash returning no value is reported to the client as a busy server; nothing is retried here.
// Call it before opening a write, since hashing is slow.
std::string HashOrBusy(Api& api, const std::string& secret) {
    auto hash = api.hasher.Hash(secret);
    if (!hash) throw Refusal(kBusy);
    return *hash;
}

// The shared answer of sign-up, sign-in and token login. `id` is the account's public id, not its
// row number.
std::string SessionAnswer(const std::string& message, const std::string& token, const std::string& id) {
    Json j;
    j["status"] = true;
    j["result"] = message;
    j["token"] = token;
    j["id"] = id;
    return j.dump();
}

// Writes a re-encoded photo under pictures/users and returns its file name.
std::string StorePhoto(Api& api, const std::vector<std::uint8_t>& bytes) {
    // The upload is decoded and encoded again, so the file on disk is built from pixels and holds
    // none of the uploaded bytes as they came. Both the byte count and the side length are passed
    // to the decoder as limits.
    auto image = DecodePng(bytes, api.config.maxPhotoBytes, api.config.maxPhotoSide);
    if (!image)
        throw Refusal("The picture must be a PNG of at most " + std::to_string(api.config.maxPhotoSide) +
                      " pixels a side");
    auto png = EncodePng(*image);
    if (png.empty()) throw Refusal(kTryLater);
    // A fresh random name lets the old and new photos exist side by side, which is what allows
    // ProfilePhoto to switch the account over first and delete afterwards.
    std::string name = RandomHex(16) + ".png";
    auto dir = api.pictureDir / "users";
    // The temporary file sits in the same folder as the final one, so the rename stays within one
    // file system and a reader never sees a half-written picture under the final name.
    auto tmp = dir / ("." + name + ".tmp");
    // O_EXCL makes the open fail if the name already exists, so an existing file is not
    // overwritten.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write to the picture folder " + dir.string());
    // A short write counts as a failure, the same as an error.
    bool ok = ::write(fd, png.data(), png.size()) == static_cast<ssize_t>(png.size());
    // The file is flushed before it gets its final name. fsync stands first in the condition so
    // that it runs whatever the write returned.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write to the picture folder " + dir.string());
    }
    std::filesystem::rename(tmp, dir / name);
    return name;
}

// An empty name means the account has no photo. Errors are swallowed through `ec`: a leftover file
// is harmless to the request, and in the catch blocks that call this the first exception must be
// the one that goes on.
void RemovePhoto(Api& api, const std::string& name) {
    if (name.empty()) return;
    std::error_code ec;
    std::filesystem::remove(api.pictureDir / "users" / name, ec);
}

// New accounts start with a racing-age camel, a Basic farm, starter gear and supplies.
std::int64_t CreateAccount(Api& api, Connection& c, const std::string& userName, const std::string& email,
                           const std::string& name, const std::string& passwordHash, const std::string& deviceId,
                           const std::vector<unsigned char>& socialKey, const std::string& photo) {
    // Must run inside the caller's Write, so that the account row and its starter items are made
    // on one connection. The caller passes an empty value for whatever its kind of sign-up lacks.
    Query q(c,
            "INSERT INTO accounts (public_id, user_name, email, name, password_hash, device_id, "
            "social_key, coins, gems, ezba_id, profile_photo, last_visit_day, created_ms) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.Bind(1, NewPublicId());
    // Absent values are stored as NULL, not as empty text. In SQL, NULL matches no equality test,
    // so a lookup with an empty name or e-mail cannot find a guest or social account.
    userName.empty() ? q.BindNull(2) : q.Bind(2, userName);
    email.empty() ? q.BindNull(3) : q.Bind(3, email);
    q.Bind(4, name);
    passwordHash.empty() ? q.BindNull(5) : q.Bind(5, passwordHash);
    deviceId.empty() ? q.BindNull(6) : q.Bind(6, deviceId);
    socialKey.empty() ? q.BindNull(7) : q.BindBlob(7, socialKey.data(), socialKey.size());
    q.Bind(8, rules::kStartCoins).Bind(9, rules::kStartGems).Bind(10, rules::kStartEzba);
    q.Bind(11, photo).Bind(12, rules::DayIndex(api.NowMs())).Bind(13, api.NowMs());
    q.Run();
    // Read straight after the insert, before the calls below can add rows of their own.
    const std::int64_t id = c.LastInsertId();
    const CatalogueItem* camel = api.catalogue.Find("Camels", rules::kStartCamel);
    // A missing starter camel is a fault in the server's data, not in the request, so it is a
    // runtime_error and not a Refusal.
    if (!camel) throw std::runtime_error("the catalogue lacks the starter camel");
    api.AddCamel(c, id, *camel);
    Api::AddItem(c, id, "Reins", rules::kStartReins, 1);
    Api::AddItem(c, id, "Saddle", rules::kStartSaddle, 1);
    Api::AddItem(c, id, "Jockies", rules::kStartJockey, 1);
    Api::AddItem(c, id, "Foods", rules::kStartWater, rules::kStartWaterQty);
    Api::AddItem(c, id, "Foods", rules::kStartFood, rules::kStartFoodQty);
    return id;
}

// Empty when there is no such account.
std::string PublicId(Connection& c, std::int64_t id) {
    Query q(c, "SELECT public_id FROM accounts WHERE id = ?");
    q.Bind(1, id);
    return q.Step() ? q.Text(0) : std::string();
}

// A visit on a new day moves the reward calendar on; a finished calendar starts again.
void Visit(Api& api, Connection& c, Account& a) {
    const std::int64_t today = rules::DayIndex(api.NowMs());
    // A second visit on the same day changes nothing, and neither does a clock that has gone back.
    // This also makes it harmless for parallel requests to call Visit one after the other.
    if (a.lastVisitDay >= today) return;
    // One bit for each reward day: if kRewardDays were 7, the mask would be 127.
    const std::int64_t all = (1LL << rules::kRewardDays) - 1;
    // The calendar restarts when every day has been claimed; reaching the last day is not enough.
    if ((a.rewardClaimed & all) == all) {
        a.rewardDay = 1;
        a.rewardClaimed = 0;
    } else {
        // Moves one day however long the player was away, and stays on the last day while any
        // reward is unclaimed.
        a.rewardDay = std::min(rules::kRewardDays, a.rewardDay + 1);
    }
    a.lastVisitDay = today;
    // The caller's Account was changed above as well, so an answer built from it afterwards agrees
    // with the row.
    Query(c, "UPDATE accounts SET reward_day = ?, reward_claimed = ?, last_visit_day = ? WHERE id = ?")
        .Bind(1, a.rewardDay)
        .Bind(2, a.rewardClaimed)
        .Bind(3, a.lastVisitDay)
        .Bind(4, a.id)
        .Run();
}

// What a check needs after the row has been read: the hash for Verify and later for UseCode, and
// the address the code was sent to.
struct StoredCode {
    std::string hash;
    std::string target;
};

// Counts one attempt against the code before it is checked, so parallel guesses cannot
// exceed the allowance. nullopt when there is no live code for this target.
std::optional<StoredCode> ReserveAttempt(Api& api, std::int64_t accountId, const char* purpose,
                                         const std::string& target) {
    // Reading the count and raising it happen inside one Write. With a separate read, two parallel
    // guesses could both see a count of 4 and both pass.
    return api.db.Write([&](Connection& c) -> std::optional<StoredCode> {
        StoredCode code;
        std::int64_t expires = 0, attempts = 0;
        {
            // The block ends the SELECT's life before the same row is deleted or updated.
            Query q(c,
                    "SELECT code_hash, target, expires_ms, attempts FROM codes WHERE account_id = ? AND purpose = ?");
            q.Bind(1, accountId).Bind(2, purpose);
            if (!q.Step()) return std::nullopt;
            code.hash = q.Text(0);
            code.target = q.Text(1);
            expires = q.Int(2);
            attempts = q.Int(3);
        }
        // A code is still good in the exact millisecond it expires. Dead codes are removed here,
        // when someone next tries them.
        if (expires < api.NowMs() || attempts >= kCodeAttempts) {
            Query(c, "DELETE FROM codes WHERE account_id = ? AND purpose = ?")
                .Bind(1, accountId)
                .Bind(2, purpose)
                .Run();
            return std::nullopt;
        }
        // The attempt is spent whatever comes next, including when the target below does not
        // match.
        Query(c, "UPDATE codes SET attempts = attempts + 1 WHERE account_id = ? AND purpose = ?")
            .Bind(1, accountId)
            .Bind(2, purpose)
            .Run();
        // Letter case is ignored, so an address typed with other capitals still matches the one
        // the code went to.
        if (Lower(code.target) != Lower(target)) return std::nullopt;
        return code;
    });
}

// Deletes the code if it is still the one that was checked; false when it was replaced.
bool UseCode(Connection& c, std::int64_t accountId, const char* purpose, const std::string& hash) {
    // The hash in the condition makes a code work once. If two requests have both verified it, the
    // first deletes the row and the second changes none and gets false. A code issued in the
    // meantime has another hash and is left alone.
    Query(c, "DELETE FROM codes WHERE account_id = ? AND purpose = ? AND code_hash = ?")
        .Bind(1, accountId)
        .Bind(2, purpose)
        .Bind(3, hash)
        .Run();
    return c.Changes() == 1;
}

// A new code replaces the old one (and its used attempts).
void IssueCode(Api& api, std::int64_t accountId, const char* purpose, const std::string& target,
               const std::string& subject, const std::string& text) {
    // The readable code goes into the mail alone; the table gets its hash.
    const std::string code = NewCode();
    const std::string hash = HashOrBusy(api, code);
    // The conflict key is account and purpose, so an account can hold an "email" and a "password"
    // code at the same time, but not two of one kind.
    api.db.Write([&](Connection& c) {
        Query(c,
              "INSERT INTO codes (account_id, purpose, target, code_hash, expires_ms, attempts) "
              "VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT(account_id, purpose) DO UPDATE SET "
              "target = excluded.target, code_hash = excluded.code_hash, "
              "expires_ms = excluded.expires_ms, attempts = 0")
            .Bind(1, accountId)
            .Bind(2, purpose)
            .Bind(3, target)
            .Bind(4, hash)
            .Bind(5, api.NowMs() + kCodeLifetimeMs)
            .Run();
    });
    // Sent after the row is stored, so a code that arrives can already be checked, and outside the
    // Write, so mail does not hold the lock.
    api.mail.Send(target, subject,
                  text + "\r\n\r\n    " + code +
                      "\r\n\r\nThe code is valid for 10 minutes. "
                      "If you did not ask for it, ignore this message.",
                  api.NowMs());
}

// Every hash of a password or code is counted against the client's address first, so a
// flood from one address is refused before it costs anything.
void SpendHash(Api& api, const Request& r, const char* refusal) {
    // Throws instead of returning a flag, so callers need no check of their own; they pass the
    // text that suits their request. Call it before the Hash or Verify it pays for.
    if (!api.hashesByAddress.Take(r.address, std::chrono::steady_clock::now())) {
        spdlog::info("{} refused: too many password or code checks", r.address);
        throw Refusal(refusal);
    }
}

void CountNewAccount(Api& api, const Request& r) {
    // Counted separately from hashes, because guest and social accounts are created without
    // hashing anything.
    if (!api.newAccountsByAddress.Take(r.address, std::chrono::steady_clock::now())) {
        spdlog::info("{} refused: too many new accounts", r.address);
        throw Refusal("Too many new accounts from this network. Please try again later");
    }
}

std::string ValidUserName(const std::string& s) {
    if (s.empty()) throw Refusal("Please Enter Username!");
    if (s.size() > 32) throw Refusal("User names are at most 32 characters long");
    // Works on bytes: control characters, the space and 0x7F are refused, while bytes above 0x7F
    // pass, so UTF-8 names are accepted.
    for (unsigned char ch : s) {
        // "@" would make the name read as an e-mail address at sign-in.
        if (ch <= 0x20 || ch == 0x7F || ch == '@') throw Refusal("User names cannot hold spaces or \"@\"");
    }
    return s;
}

}  // namespace

// The fields sent choose the kind of sign-up, tested in this order: "fbid" for social, "deviceId"
// without "flag" for a guest, and "flag" = "Manual" for a user name with a password. A request
// with both "deviceId" and "flag" is therefore treated as manual. All three end with a new
// session.
std::string SignUp(Api& api, Request& r) {
    const Body& b = r.body;
    if (b.Has("fbid")) {
        const std::string fbid = b.Text("fbid", 4096);
        // Tested before the value is used at all: with the setting off, a social id neither opens
        // nor creates an account.
        if (!api.config.trustUnverifiedSocialIds) {
            return Api::Fail("Social sign-in is not available on this server. Please sign up with an e-mail");
        }
        if (fbid.empty()) throw Refusal("Invalid request: \"fbid\" is empty");
        // The social token is a secret: only its digest is kept, as the account's key.
        const auto key = Digest("social:" + fbid);
        // Search and creation share one Write, so two first sign-ins with the same token cannot
        // both miss the account and create it twice.
        return api.db.Write([&](Connection& c) {
            std::int64_t id = 0;
            {
                Query q(c, "SELECT id FROM accounts WHERE social_key = ?");
                q.BindBlob(1, key.data(), key.size());
                if (q.Step()) id = q.Int(0);
            }
            // 0 means that no account has this key. The new-account allowance is spent here and
            // not earlier, so returning players do not use it up.
            if (!id) {
                CountNewAccount(api, r);
                id = CreateAccount(api, c, "", "", "Player", "", "", key, "");
            }
            return SessionAnswer("Signed in successfully", api.OpenSession(c, id), PublicId(c, id));
        });
    }
    if (b.Has("deviceId") && !b.Has("flag")) {
        // A device id is no secret, so it never opens an existing account: every guest
        // sign-up is a new account, reached afterwards by its token.
        const std::string device = b.Text("deviceId", 256);
        CountNewAccount(api, r);
        return api.db.Write([&](Connection& c) {
            const std::int64_t id = CreateAccount(api, c, "", "", "Guest", "", device, {}, "");
            return SessionAnswer("Account created successfully", api.OpenSession(c, id), PublicId(c, id));
        });
    }
    if (!b.Has("flag") || b.Text("flag", 32) != "Manual") throw Refusal("Invalid request: unknown sign-up kind");
    const std::string userName = ValidUserName(b.Text("user_name", 256));
    const std::string name = CleanName(b.Text("name", 256));
    const std::string email = b.Text("email", 256);
    if (email.empty()) throw Refusal("Please Enter Email!");
    if (!LooksLikeEmail(email)) throw Refusal("Please enter a valid e-mail address");
    const std::string password = Password(b, "password");
    std::optional<std::vector<std::uint8_t>> photoBytes;
    // Taken from the request here but decoded later in StorePhoto, once the name check and the
    // allowances have passed.
    if (b.Has("profile_photo")) photoBytes = b.Bytes("profile_photo", api.config.maxPhotoBytes);

    // Returns the reason for refusal, or nullptr when both are free. The reasons are string
    // literals, so the pointer outlives the query. If both are taken, the user name is reported.
    auto taken = [&](Connection& c) -> const char* {
        Query q(c,
                "SELECT (SELECT COUNT(*) FROM accounts WHERE user_name = ?), "
                "(SELECT COUNT(*) FROM accounts WHERE email = ?)");
        q.Bind(1, userName).Bind(2, email);
        q.Step();
        if (q.Int(0) > 0) return "This user name is already taken";
        if (q.Int(1) > 0) return "This e-mail is already registered";
        return nullptr;
    };
    // The cheap check comes first: a taken name costs no allowance, no hash and no photo file.
    if (const char* why = api.db.Read(taken)) return Api::Fail(why);
    CountNewAccount(api, r);
    SpendHash(api, r, kTooManySignIns);
    const std::string hash = HashOrBusy(api, password);
    const std::string photo = photoBytes ? StorePhoto(api, *photoBytes) : std::string();
    try {
        return api.db.Write([&](Connection& c) {
            // Asked again under the write lock, because another sign-up may have taken the name or
            // e-mail while this one was hashing.
            if (const char* why = taken(c)) throw Refusal(why);
            const std::int64_t id = CreateAccount(api, c, userName, email, name, hash, "", {}, photo);
            return SessionAnswer("Account created successfully", api.OpenSession(c, id), PublicId(c, id));
        });
    } catch (...) {
        // The photo was stored before the account existed. If the Write throws, no row refers to
        // the file, so it is removed here; an empty name is ignored.
        RemovePhoto(api, photo);
        throw;
    }
}

std::string SignIn(Api& api, Request& r) {
    const Body& b = r.body;
    // The presence of "email" decides which column is searched, even if "user_name" is sent too.
    const bool byEmail = b.Has("email");
    const std::string who = byEmail ? b.Text("email", 256) : b.Text("user_name", 256);
    const std::string password = b.Text("password", 256);
    // Keyed on the name and the address together: a stranger's failures slow the
    // stranger, never the owner signing in from their own address.
    const std::string key = Lower(who) + "\n" + r.address;
    // This allowance is tried before the address-wide one, so attempts refused here do not use up
    // hashes for the others on the same address.
    if (!api.signIns.Take(key, std::chrono::steady_clock::now())) {
        spdlog::info("{} refused: sign-in attempts too fast for one account", r.address);
        return Api::Fail(kTooManySignIns);
    }
    SpendHash(api, r, kTooManySignIns);
    // The defaults stand for "no such account". `id` is used after Verify has succeeded.
    struct Found {
        std::int64_t id = 0;
        std::string hash;
    };
    Found found = api.db.Read([&](Connection& c) {
        Found f;
        // COALESCE turns the NULL of a social or guest account into empty text, the same value an
        // unknown account has.
        Query q(c, byEmail ? "SELECT id, COALESCE(password_hash, '') FROM accounts WHERE email = ?"
                           : "SELECT id, COALESCE(password_hash, '') FROM accounts WHERE user_name = ?");
        q.Bind(1, who);
        if (q.Step()) {
            f.id = q.Int(0);
            f.hash = q.Text(1);
        }
        return f;
    });
    // Unknown accounts and accounts without a password are checked against a dummy hash,
    // so neither the answer nor its timing tells whether the account exists.
    if (password.empty() || !api.hasher.Verify(found.hash, password)) return Api::Fail(kBadSignIn);
    // Reported once the password has proved right, and under the same key that Take was given.
    api.signIns.Succeeded(key);
    // The password check is over by now, so the write lock is held for opening the session and
    // reading the id.
    return api.db.Write([&](Connection& c) {
        return SessionAnswer("Signed in successfully", api.OpenSession(c, found.id), PublicId(c, found.id));
    });
}

// Token login: checks the stored token and hands the same one back instead of opening another
// session. It uses Write because Visit may move the reward calendar.
std::string Auth(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        Visit(api, c, a);
        return SessionAnswer("Signed in successfully", r.token, a.publicId);
    });
}

// Ends the session of the token it comes with; the account's other sessions stay.
std::string SignOut(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    return api.db.Write([&](Connection& c) {
        // The token must belong to the account named in the request before its session is ended.
        api.RequireAccount(c, id, r.token);
        Api::EndSession(c, r.token);
        return Api::Ok("Signed out");
    });
}

std::string UserProfile(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    // Empty optional means the client sent no push token, and the stored one is then left as it
    // is. A token sent as empty text is a value and is stored.
    std::optional<std::string> regToken;
    if (r.body.Has("reg_token")) regToken = r.body.Text("reg_token", 4096);
    const std::int64_t today = rules::DayIndex(api.NowMs());
    // Most profile reads change nothing and run beside other readers; only a new day or a
    // new push token takes the write lock.
    auto answer = api.db.Read([&](Connection& c) -> std::optional<std::string> {
        Account a = api.RequireAccount(c, id, r.token);
        // nullopt does not mean failure here: it sends the request on to the Write below.
        if (a.lastVisitDay < today) return std::nullopt;
        if (regToken) {
            Query q(c, "SELECT reg_token FROM accounts WHERE id = ?");
            q.Bind(1, a.id);
            // A token equal to the stored one needs no write, so repeated reads from one device
            // stay on the fast path.
            if (q.Step() && q.Text(0) != *regToken) return std::nullopt;
        }
        return api.Profile(c, a);
    });
    if (answer) return *answer;
    // Starts over from RequireAccount, because the session or the account may have changed since
    // the Read. If a parallel request has already counted today's visit, Visit does nothing.
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        Visit(api, c, a);
        if (regToken) Query(c, "UPDATE accounts SET reg_token = ? WHERE id = ?").Bind(1, *regToken).Bind(2, a.id).Run();
        return api.Profile(c, a);
    });
}

std::string CreateOtp(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::string email = r.body.Text("email", 256);
    if (!LooksLikeEmail(email)) return Api::Fail("Please enter a valid e-mail address");
    // An address used by another account is refused before any allowance is spent. The account's
    // own current address passes, since its row is left out of the count.
    const Account a = api.db.Read([&](Connection& c) {
        Account acc = api.RequireAccount(c, id, r.token);
        Query q(c, "SELECT COUNT(*) FROM accounts WHERE email = ? AND id <> ?");
        q.Bind(1, email).Bind(2, acc.id);
        if (q.Step() && q.Int(0) > 0) throw Refusal("This e-mail is already registered");
        return acc;
    });
    const auto now = std::chrono::steady_clock::now();
    constexpr const char* kTooManyCodes = "Too many codes requested. Please try again later";
    // Allowances are taken from the narrowest outwards: account, recipient, then network address.
    // An account over its own limit therefore uses up nothing of the recipient's.
    if (!api.codesByAccount.Take(a.publicId, now)) return Api::Fail(kTooManyCodes);
    // Lower-cased, so spelling one address with different capitals does not give it a fresh
    // allowance.
    if (!api.mailsByRecipient.Take(Lower(email), now)) return Api::Fail(kTooManyCodes);
    SpendHash(api, r, kTooManyCodes);
    IssueCode(api, a.id, "email", email, "Your Camel Race e-mail code",
              "Use this code to confirm your new e-mail address in Camel Race:");
    return Api::Ok("A code has been sent to your e-mail");
}

std::string UpdateEmail(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::string email = r.body.Text("email", 256);
    const std::string otp = r.body.Text("otp", 16);
    // Checks the token first, so that attempts can be spent only by the account that owns the
    // code.
    const Account a = api.db.Read([&](Connection& c) { return api.RequireAccount(c, id, r.token); });
    SpendHash(api, r, kTooManySignIns);
    // `email` must be the address the code was sent to; a code asked for one address cannot
    // confirm another.
    auto code = ReserveAttempt(api, a.id, "email", email);
    if (!code || !api.hasher.Verify(code->hash, otp)) return Api::Fail(kBadCode);
    return api.db.Write([&](Connection& c) {
        // The code was verified outside this Write, so it may have been used or replaced since.
        if (!UseCode(c, a.id, "email", code->hash)) throw Refusal(kBadCode);
        // CreateOtp made this check too, but someone else may have registered the address while
        // the code was on its way.
        Query q(c, "SELECT COUNT(*) FROM accounts WHERE email = ? AND id <> ?");
        q.Bind(1, email).Bind(2, a.id);
        if (q.Step() && q.Int(0) > 0) throw Refusal("This e-mail is already registered");
        Query(c, "UPDATE accounts SET email = ? WHERE id = ?").Bind(1, email).Bind(2, a.id).Run();
        return Api::Ok("Upgraded Data Successfully!");
    });
}

std::string UpdateName(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    // Cleaned before the Write, so the lock is held for the account check and the update.
    const std::string name = CleanName(r.body.Text("name", 256));
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        Query(c, "UPDATE accounts SET name = ? WHERE id = ?").Bind(1, name).Bind(2, a.id).Run();
        return Api::Ok("Upgraded Data Successfully!");
    });
}

std::string Forget(Api& api, Request& r) {
    const std::string email = r.body.Text("email", 256);
    // Spent before the lookup, so registered and unknown addresses use up the allowance alike.
    SpendHash(api, r, "Too many codes requested. Please try again later");
    // The same answer whether or not the address is registered.
    const std::string answer = Api::Ok("If this e-mail is registered, a code has been sent to it");
    std::int64_t accountId = api.db.Read([&](Connection& c) -> std::int64_t {
        Query q(c, "SELECT id FROM accounts WHERE email = ?");
        q.Bind(1, email);
        return q.Step() ? q.Int(0) : 0;
    });
    // The recipient's allowance is touched for registered addresses only, because || stops at the
    // first true test. A recipient over the limit gets no mail but still the usual answer.
    if (!accountId || !api.mailsByRecipient.Take(Lower(email), std::chrono::steady_clock::now())) {
        // Spend the time a real code would take, so the timing tells nothing either.
        HashOrBusy(api, NewCode());
        return answer;
    }
    IssueCode(api, accountId, "password", email, "Your Camel Race password code",
              "Use this code to choose a new password for Camel Race:");
    return answer;
}

// Recovery without a session: the mailed code takes the place of the token, and the account is
// found by its e-mail. The steps are to reserve an attempt, verify, hash the new password, then
// use up the code and store the hash in one Write.
std::string ForgetPassword(Api& api, Request& r) {
    const std::string password = Password(r.body, "password");
    const std::string email = r.body.Text("email", 256);
    const std::string otp = r.body.Text("otp", 16);
    SpendHash(api, r, kTooManySignIns);
    std::int64_t accountId = api.db.Read([&](Connection& c) -> std::int64_t {
        Query q(c, "SELECT id FROM accounts WHERE email = ?");
        q.Bind(1, email);
        return q.Step() ? q.Int(0) : 0;
    });
    std::optional<StoredCode> code;
    if (accountId) code = ReserveAttempt(api, accountId, "password", email);
    // Verify comes before the test of `code`, so an unknown address or a dead code still costs a
    // hash check. With the order reversed, those cases would answer faster.
    if (!api.hasher.Verify(code ? code->hash : std::string(), otp) || !code) return Api::Fail(kBadCode);
    // The new password is hashed once the code has proved right, so a wrong guess costs one hash
    // computation and not two.
    const std::string hash = HashOrBusy(api, password);
    return api.db.Write([&](Connection& c) {
        // Two requests may both have verified the same code; the one that deletes it sets the
        // password and the other is refused.
        if (!UseCode(c, accountId, "password", code->hash)) throw Refusal(kBadCode);
        Query(c, "UPDATE accounts SET password_hash = ? WHERE id = ?").Bind(1, hash).Bind(2, accountId).Run();
        // Whoever knew the old password may hold a session: recovery ends them all.
        Query(c, "DELETE FROM sessions WHERE account_id = ?").Bind(1, accountId).Run();
        return Api::Ok("Upgraded Data Successfully!");
    });
}

std::string ChangePassword(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const std::string oldPassword = r.body.Text("old_password", 256);
    const std::string newPassword = Password(r.body, "new_password");
    struct Found {
        Account a;
        std::string hash;
    };
    // Fetches the account and its hash in one Read, so the slow check below runs with no database
    // work open.
    Found f = api.db.Read([&](Connection& c) {
        Found x{api.RequireAccount(c, id, r.token), {}};
        Query q(c, "SELECT COALESCE(password_hash, '') FROM accounts WHERE id = ?");
        q.Bind(1, x.a.id);
        if (q.Step()) x.hash = q.Text(0);
        return x;
    });
    // The "change" prefix keeps this count apart from SignIn's, so mistakes made here do not slow
    // down signing in.
    const std::string key = "change\n" + f.a.publicId + "\n" + r.address;
    if (!api.signIns.Take(key, std::chrono::steady_clock::now())) return Api::Fail(kTooManySignIns);
    SpendHash(api, r, kTooManySignIns);
    if (!api.hasher.Verify(f.hash, oldPassword)) return Api::Fail("The current password is not correct");
    api.signIns.Succeeded(key);
    const std::string hash = HashOrBusy(api, newPassword);
    // The sessions table is matched on this key, not on the token itself.
    const auto current = TokenKey(r.token);
    return api.db.Write([&](Connection& c) {
        // The new hash and the removal of the other sessions belong in the same Write: once the
        // password has changed, sessions opened under the old one are gone too.
        Query(c, "UPDATE accounts SET password_hash = ? WHERE id = ?").Bind(1, hash).Bind(2, f.a.id).Run();
        // Other sessions end; the device that changed the password stays signed in.
        Query(c, "DELETE FROM sessions WHERE account_id = ? AND token_hash <> ?")
            .Bind(1, f.a.id)
            .BindBlob(2, current.data(), current.size())
            .Run();
        return Api::Ok("Upgraded Data Successfully!");
    });
}

std::string ProfilePhoto(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    // The token is checked before the picture is decoded, so strangers cost no decoding.
    api.db.Read([&](Connection& c) { api.RequireAccount(c, id, r.token); });
    auto bytes = r.body.Bytes("profile_photo", api.config.maxPhotoBytes);
    if (!bytes) return Api::Fail("Please choose a picture");
    // The file is complete on disk before any row names it, so a profile cannot link to a picture
    // that is still being written.
    const std::string name = StorePhoto(api, *bytes);
    std::string old;
    try {
        api.db.Write([&](Connection& c) {
            // Checked again, as the session may have ended while the picture was being decoded.
            Account a = api.RequireAccount(c, id, r.token);
            // Read inside the Write, not in the earlier check: of two parallel uploads, the later
            // one then sees the earlier one's file as the old photo and removes it.
            old = a.profilePhoto;
            Query(c, "UPDATE accounts SET profile_photo = ? WHERE id = ?").Bind(1, name).Bind(2, a.id).Run();
        });
    } catch (...) {
        // The account still names its old photo, so the new file is the one to drop.
        RemovePhoto(api, name);
        throw;
    }
    // Deleted after the row has moved to the new name; doing it sooner would leave the profile
    // without a picture if the update failed.
    RemovePhoto(api, old);
    Json j;
    j["status"] = true;
    j["result"] = "Upgraded Data Successfully!";
    j["link"] = api.baseUrl + "/pictures/users/" + name;
    return j.dump();
}

std::string Tutorial(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    const bool value = r.body.Bool("istutorial");
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        // The flag is stored as 1 or 0 but goes back to the client as a JSON boolean.
        Query(c, "UPDATE accounts SET is_tutorial = ? WHERE id = ?").Bind(1, value ? 1 : 0).Bind(2, a.id).Run();
        Json j;
        j["status"] = true;
        j["result"] = "Upgraded Data Successfully!";
        j["is_tutorial"] = value;
        return j.dump();
    });
}

std::string Logo(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    // Both numbers are read with their bounds before the Write. The lower bound is 0 for the shape
    // but 1 for the colour.
    const auto shape = r.body.Int("shape", 0, 5);
    const auto color = r.body.Int("color", 1, 14);
    return api.db.Write([&](Connection& c) {
        Account a = api.RequireAccount(c, id, r.token);
        Query(c, "UPDATE accounts SET logo_shape = ?, logo_color = ? WHERE id = ?")
            .Bind(1, shape)
            .Bind(2, color)
            .Bind(3, a.id)
            .Run();
        return Api::Ok("Upgraded Data Successfully!");
    });
}

}  // namespace gameserver::handlers
