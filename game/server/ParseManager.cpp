// The response parsers.
//
// Sections:
//   1. The routing table: who is told what
//   2. Envelope helpers (decode, status, answer map, error dialog)
//   3. Account: sign-up, sign-in, login
//   4. Profile
//   5. Catalogue readers: SetStoreData, SetCategoryData, SetBillBoardsData
//   6. Catalogue and item transactions
//   7. Events, race bookkeeping, leaderboards, rewards, account maintenance
//   8. Pictures
//   9. The camel in use
//  10. Dispatch, instance and follow-up requests

#include "game/server/ParseManager.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "game/records/JsonRead.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/server/ObjectPath.h"
#include "game/server/ServerReplies.h"
#include "game/server/ServerRequests.h"

using nlohmann::json;
using ParserType = ParseManager::ParserType;

namespace {

// ==== 1. The routing table: who is told what ==============================================

constexpr const char* True = "true";
constexpr const char* False = "false";

// What one kind of answer carries to the screen.
struct Answer {
    bool ok = false;                      // the answer's status
    const AnswerMap* map = nullptr;       // PurchaseReply
    const std::string* result = nullptr;  // ApiTextReply
    const json* object = nullptr;         // ObjectReply
};

// Tells a target one thing through one reply interface.
using Tell = void (*)(GameObject& target, const Answer& answer);

// The reply interface I on the target's object. A missing one is a warning, once per object
// and interface, so a screen that forgot to implement it shows in the log instead of
// waiting for ever.
template <typename I>
I* Reply(GameObject& target) {
    if (I* reply = target.GetComponent<I>()) return reply;
    static std::set<std::pair<std::int64_t, std::string_view>> warned;
    if (warned.emplace(target.GetInstanceID(), I::InterfaceName).second)
        spdlog::warn("Answer not delivered: \"{}\" has no component implementing {}", ObjectPath(target),
                     I::InterfaceName);
    return nullptr;
}

template <typename M>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <auto M>
using InterfaceOf = typename MemberOf<decltype(M)>::type;

// The ways of telling, by what the method takes.
template <auto M>
void SayStatusText(GameObject& t, const Answer& a) {  // "true" / "false" from the status
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(a.ok ? True : False);
}
template <auto M>
void SayTrue(GameObject& t, const Answer&) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(True);
}
template <auto M>
void SayFalse(GameObject& t, const Answer&) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(False);
}
template <auto M>
void SayStatus(GameObject& t, const Answer& a) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(a.ok);
}
template <auto M>
void SayMap(GameObject& t, const Answer& a) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(*a.map);
}
template <auto M>
void SayResult(GameObject& t, const Answer& a) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(*a.result);
}
template <auto M>
void SayObject(GameObject& t, const Answer& a) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)(a.object);
}
template <auto M>
void Call(GameObject& t, const Answer&) {
    if (auto* r = Reply<InterfaceOf<M>>(t)) (r->*M)();
}

constexpr Tell ProfileTrue = SayTrue<&ProfileReply::UserProfileResponse>;
constexpr Tell ProfileFalse = SayFalse<&ProfileReply::UserProfileResponse>;
constexpr Tell Bought = SayMap<&PurchaseReply::isBuyDone>;
constexpr Tell SellFailed = Call<&SellFailureReply::FailedSelling>;

enum class Refresh { Never, OnSuccess, Always };

// One screen's row: for each kind of answer, what it is told (null: nothing). The names are
// the screens' object names, exact and case-sensitive.
struct Route {
    std::string_view target;
    // "/signup", "/signin", "/auth": the status as "true"/"false".
    Tell signedUp = nullptr;
    Tell signedIn = nullptr;
    Tell loggedIn = nullptr;
    // "/users/id", read or failed. Screens that redraw from what they have are told "true"
    // on a failure too; quietProfileFailure leaves out the error dialog.
    Tell profileDone = nullptr;
    Tell profileFailed = nullptr;
    bool quietProfileFailure = false;
    // Items ("/buy" either way; the others when refused).
    Tell bought = nullptr;
    Tell sellFailed = nullptr;
    Tell consumeFailed = nullptr;
    Tell cleanFailed = nullptr;
    Tell trained = nullptr;                    // "/training", either way: the answer's "result"
    Tell trainingFailed = nullptr;             // "/training" not done, told instead of `trained`
    Tell renamed = nullptr;                    // "/modification/camel", either way
    Refresh currencyRefresh = Refresh::Never;  // "/updatecurrency": reload the profile
    Tell currencyFailed = nullptr;             // "/updatecurrency" refused, when not reloaded
    // Events, rewards, leaderboards, account maintenance.
    Tell events = nullptr;
    Tell leaderboard = nullptr;
    Tell medicalReport = nullptr;
    Tell rewardRefused = nullptr;  // "/reward" refused; a granted one reloads the profile
    Tell emailChanged = nullptr;
    Tell otpSent = nullptr;
    Tell passwordReset = nullptr;
    Tell passwordChanged = nullptr;
    Tell logoSaved = nullptr;      // "/modification/logo", either way
    Tell photoUploaded = nullptr;  // "/profilephoto", either way
    // Any request of this target found no server: told instead of the failure above, so a
    // stored login survives an outage (only a server that answers can refuse it).
    Tell unreachable = nullptr;
};

// Any target the table does not name: the account answers go to whoever asked.
constexpr Route kAnyTarget{.target = "",
                           .signedUp = SayStatusText<&SignUpReply::SignUpResponse>,
                           .signedIn = SayStatusText<&SignInReply::SignInResponse>,
                           .loggedIn = SayStatusText<&LoginReply::LoginResponse>};

constexpr Route kRoutes[] = {
    {.target = "Menus",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileFalse,
     .quietProfileFailure = true,
     .unreachable = Call<&UnreachableReply::ServerUnreachable>},
    {.target = "StartupScene", .profileDone = ProfileTrue, .profileFailed = ProfileFalse},
    {.target = "LoginScene", .profileDone = ProfileTrue, .profileFailed = ProfileFalse},
    {.target = "SignUpScene", .profileDone = ProfileTrue, .profileFailed = ProfileFalse},
    {.target = "ForgotPasswordScene",
     .otpSent = SayStatus<&SendOtpReply::SendOtpResponse>,
     .passwordReset = SayStatus<&StatusReply::APIResponse>},
    // The main menu has already credited an advert's reward on screen: whatever the answer,
    // the profile puts the server's balance back.
    {.target = "MainMenu", .currencyRefresh = Refresh::Always, .events = SayStatus<&EventReply::EventResponse>},
    {.target = "PlayerLog",
     .emailChanged = SayStatus<&StatusReply::APIResponse>,
     .otpSent = SayStatus<&OtpReply::OtpAPIResponse>,
     .photoUploaded = SayStatus<&PhotoReply::PhotoUploaded>},
    {.target = "Settings", .passwordChanged = SayStatus<&StatusReply::APIResponse>},
    // The logo screen has closed by the time the answer comes; a refusal puts the old logo back.
    {.target = "LogoCreation", .logoSaved = SayStatus<&StatusReply::APIResponse>},
    {.target = "Tiers",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .currencyRefresh = Refresh::OnSuccess,
     // The screen took the price off on screen and waits with its overlay up.
     .currencyFailed = Call<&CurrencyFailureReply::UpdateCurrencyFailed>,
     .medicalReport = SayObject<&ObjectReply::APIResponse>},
    {.target = "Leaderboard", .leaderboard = SayObject<&ObjectReply::APIResponse>},
    {.target = "DailyReward",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .rewardRefused = SayResult<&ApiTextReply::ApiResponse>},
    {.target = "Food & Drink",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .bought = Bought,
     .consumeFailed = Bought},
    {.target = "Medicine",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .bought = Bought,
     .consumeFailed = Bought},
    {.target = "Feeding & Cleaning",
     .profileDone = SayTrue<&CleanReply::CleanResponse>,
     .profileFailed = SayTrue<&CleanReply::CleanResponse>,
     .cleanFailed = SayFalse<&CleanReply::CleanResponse>},
    {.target = "MyFarm",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .quietProfileFailure = true,
     .bought = Bought,
     .consumeFailed = SayFalse<&ConsumeReply::ConsumeResponse>},
    {.target = "Upgrades",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .quietProfileFailure = true,
     .bought = Bought},
    {.target = "Store",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .quietProfileFailure = true,
     .bought = Bought,
     .sellFailed = SellFailed},
    {.target = "Camels",
     .profileDone = ProfileTrue,
     .profileFailed = SayTrue<&ChangeNameReply::ChangeNameResponse>,
     .sellFailed = SellFailed,
     .renamed = SayStatusText<&ChangeNameReply::ChangeNameResponse>},
    // The push registration runs in the background: a failure is logged, not shown.
    {.target = "AdsManager", .quietProfileFailure = true},
    // The object made at run time from the template "Training Camel".
    // A run the server did not apply is not reported as completed.
    {.target = "Training Camel(Clone)",
     .trained = SayResult<&ApiTextReply::ApiResponse>,
     .trainingFailed = SayResult<&TrainingFailureReply::TrainingFailed>},
    // The online lobby scene's page, charged once the player is in a room: the room page
    // opens after the profile read that follows (a failed read still means it was paid).
    {.target = "CreateRoom",
     .profileDone = ProfileTrue,
     .profileFailed = ProfileTrue,
     .quietProfileFailure = true,
     .currencyRefresh = Refresh::OnSuccess,
     .currencyFailed = Call<&CurrencyFailureReply::UpdateCurrencyFailed>},
};

const Route* RouteFor(const GameObject* target) {
    if (!target) return nullptr;
    for (const Route& r : kRoutes)
        if (r.target == target->name) return &r;
    return nullptr;
}

// The target's entry for one kind of answer: its own row's, else the any-target row's.
template <typename Column>
Column Lookup(const GameObject* target, Column Route::*column) {
    if (const Route* r = RouteFor(target); r && r->*column) return r->*column;
    return kAnyTarget.*column;
}

// Tells the target what its row says for this kind of answer; false when it says nothing.
bool Deliver(GameObject* target, Tell Route::*column, const Answer& answer = {}) {
    if (!target) return false;
    Tell tell = Lookup(target, column);
    if (!tell) return false;
    tell(*target, answer);
    return true;
}

bool Routes(const GameObject* target, Tell Route::*column) { return target && Lookup(target, column); }

// An owned item named a catalogue category the catalogue does not have.
struct MissingObject {
    std::string what;
};

ServerDialogs*& Dialogs() {
    static ServerDialogs* dialogs = nullptr;
    return dialogs;
}

// ==== 2. Envelope helpers ================================================================

json Decode(std::string_view response) {
    json doc = json::parse(response, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) throw ParseError("", "the answer is not JSON");
    if (!doc.is_object()) throw ParseError("", "the answer is not a JSON object");
    return doc;
}

std::optional<bool> Status(const JsonReader& r) {
    const json* v = r.Find("status");
    if (!v) return std::nullopt;
    return JsonValue::ToBool(*v, "status");
}

// A message value as text; an object or list (a payload where a message was expected)
// gives its JSON text rather than failing the answer.
std::string MessageText(const json& v, std::string_view key) {
    if (v.is_object() || v.is_array()) return v.dump(-1, ' ', false, json::error_handler_t::replace);
    return JsonValue::ToText(v, key);
}

std::string OptionalMessage(const JsonReader& r, std::string_view key) {
    const json* v = r.Find(key);
    return v ? MessageText(*v, key) : std::string();
}

AnswerMap BuildAnswerMap(const JsonReader& r) {
    AnswerMap map;
    map.status = Status(r);
    if (const json* v = r.Find("result")) map.result = MessageText(*v, "result");
    return map;
}

// The status of an answer a screen waits for with its busy overlay up. An answer that does
// not read (no JSON object, no status, a status that is no truth value) is a refusal: the
// screen takes its overlay down and says the change was not made, instead of waiting for
// good.
bool StatusOrRefusal(std::string_view response, std::string_view what) {
    const json doc = json::parse(response, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
        try {
            if (const auto status = Status(JsonReader(doc))) return *status;
        } catch (const ParseError&) {}
    }
    spdlog::warn("{} answer without a readable status: taken as a refusal", what);
    return false;
}

// The answer map of a change a screen waits for behind its overlay (a purchase, a sale, a
// rename, a feeding, a cleaning, a training report). One that does not read (no JSON
// object, a status or message of the wrong kind) is a refusal in the transport's words, so
// the screen says the change was not made instead of waiting for good.
AnswerMap AnswerOrRefusal(std::string_view response, std::string_view what) {
    const json doc = json::parse(response, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
        try {
            return BuildAnswerMap(JsonReader(doc));
        } catch (const ParseError&) {}
    }
    spdlog::warn("{} answer does not read: taken as a refusal", what);
    return {.status = false, .result = NetworkManager::UnableToComplete};
}

void ShowError(GameObject* target, const std::string& message) {
    ServerDialogs* dialogs = Dialogs();
    if (target && dialogs) {
        dialogs->ShowDialog(target->transform(), "Error", message);
        return;
    }
    spdlog::warn("Server error (no dialog shown): {}", message);
}

// ==== 3. Account =========================================================================

void SignUpResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (!status) return;
    spdlog::debug("status: {}", *status ? True : False);
    if (*status) {
        r.Read("token", UserPrefs::AuthToken);
        r.Read("id", UserPrefs::UserId);
        if (UserPrefs::AuthToken.empty() || UserPrefs::UserId.empty()) return;
        UserPrefs::SaveAccessToken();
        Deliver(target, &Route::signedUp, {.ok = true});
    } else {
        const std::string message = OptionalMessage(r, "result");
        Deliver(target, &Route::signedUp, {.ok = false});
        ShowError(target, message);
    }
}

void SignInResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (!status) return;
    spdlog::debug("status: {}", *status ? True : False);
    if (*status) {
        r.Read("token", UserPrefs::AuthToken);
        r.Read("id", UserPrefs::UserId);
        if (UserPrefs::AuthToken.empty() || UserPrefs::UserId.empty()) return;
        UserPrefs::SaveAccessToken();
        Deliver(target, &Route::signedIn, {.ok = true});
    } else {
        std::string message = OptionalMessage(r, "error");
        if (r.Has("result")) message = OptionalMessage(r, "result");
        Deliver(target, &Route::signedIn, {.ok = false});
        ShowError(target, message);
    }
}

void LogInResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (!status) return;
    spdlog::debug("status: {}", *status ? True : False);
    if (*status) {
        r.Read("token", UserPrefs::AuthToken);
        r.Read("id", UserPrefs::UserId);
        if (UserPrefs::AuthToken.empty()) return;
        UserPrefs::SaveAccessToken();
        Deliver(target, &Route::loggedIn, {.ok = true});
    } else {
        const std::string message = OptionalMessage(r, "result");
        Deliver(target, &Route::loggedIn, {.ok = false});
        ShowError(target, message);
    }
}

// ==== 4. Profile =========================================================================

const json& ListAt(const JsonReader& r, std::string_view key) {
    const json& v = *r.Find(key);
    if (!v.is_array()) throw ParseError(std::string(key), "expected a list");
    return v;
}

void ReadUser(const JsonReader& user) {
    PlayerProfileBO& p = *UserPrefs::PlayerProfile;
    if (auto c = user.Child("coinAmount")) {
        std::int64_t v = 0;
        if (c->ReadRounded("coins", v)) p.SetCoins(v);
        if (c->ReadRounded("gems", v)) p.SetGems(v);
    }
    if (auto logo = user.Child("logo")) {
        logo->Read("color", p.LogoColor);
        logo->Read("shape", p.LogoShape);
    }
    if (auto stats = user.Child("stats")) {
        stats->Read("racesWon", p.RacesWon);
        stats->Read("racesLost", p.RacesLost);
        stats->Read("tournamentsWon", p.tournamentWon);
        stats->Read("tournamentsTotal", p.tournamentTotal);
    }
    if (auto tier = user.Child("tier")) {
        tier->Read("no", p.TierNo);
        tier->Read("name", p.RankTitle);
        tier->Read("subrank", p.SubTier);
        tier->ReadRounded("xp", p.TotalXp);
    }
    user.Read("_id", p.UserId);
    if (std::int32_t level = 0; user.Read("level", level)) p.SetLevel(level);
    if (std::string name; user.Read("name", name, NullIs::Empty)) p.SetName(name);
    user.Read("email", p.Email);
    if (user.Read("profilePhoto", p.ProfilePic))
        ParseManager::StartPictureDownload(p.ProfilePic, std::nullopt, nullptr, false);
    (void)user.Has("achievements");  // carried by the server, shown by no screen
    user.Read("user_name", p.UserName);
    user.Read("is_tutorial", p.isTutorial);
    user.Read("country", p.Country);
    if (user.Has("currentDay")) {
        auto reward = std::make_shared<DailyRewardBO>();
        UserPrefs::dailyReward = reward;
        user.Read("currentDay", reward->CurrentDay);
        if (user.Has("dailyReward")) {
            const json& list = ListAt(user, "dailyReward");
            reward->daysBOs.emplace(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                const JsonReader d(list[i]);
                DaysBO& day = (*reward->daysBOs)[i];
                d.Read("day", day.day);
                d.Read("claimed", day.isClaimed);
                d.Read("coins", day.rewardCoins);
                d.Read("gems", day.rewardGems);
            }
        }
    }
    if (user.Has("camels")) ParseManager::SetStoreData("CamelsOnSale", *user.Find("camels"));
    if (auto ezba = user.Child("ezba")) {
        ezba->Read("type", p.CurrentEzbaType);
        ezba->Read("space", p.CurrentEzbaLimit);
        ezba->Read("_id", p.CurrentEzbaId);
        ezba->Read("next_ezba_id", p.NextEzbaId);
    }
    if (auto jockey = user.Child("jockeyUpgrades")) {
        jockey->Read("speed", p.CurrentJockeySpeed);
        jockey->Read("level", p.CurrentJockeyLevel);
        jockey->Read("_id", p.CurrentJockeyId);
        jockey->Read("next_jockey_id", p.NextJockeyId);
        jockey->Read("changeInSpeed", p.ChangeInSpeed);
    }
}

void ReadOwned(const JsonReader& group, std::initializer_list<std::pair<std::string_view, const char*>> keys) {
    for (const auto& [key, category] : keys) {
        if (!group.Has(key)) continue;
        if (!ParseManager::SetCategoryData(category, *group.Find(key)))
            throw MissingObject{std::string("catalogue category ") + category};
    }
}

void UserProfileResponse(std::string_view response, GameObject* target) {
    if (response.empty()) {
        // An empty answer is asked again once per answer; the transport never hands one over.
        ParseManager::RefreshProfile(target);
        return;
    }
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (!status) return;
    if (!*status) {
        const std::string message = OptionalMessage(r, "result");
        if (!target) return;
        Deliver(target, &Route::profileFailed);
        if (!Lookup(target, &Route::quietProfileFailure)) ShowError(target, message);
        return;
    }
    if (auto result = r.Child("result")) {
        if (auto user = result->Child("user")) ReadUser(*user);
        if (auto inventory = result->Child("inventory")) {
            ReadOwned(*inventory, {{"foods", "Foods"},
                                   {"drinks", "Drinks"},
                                   {"medicines", "Medicines"},
                                   {"pots", "Pots"},
                                   {"wallhangings", "WallHangings"},
                                   {"walltextures", "WallTextures"}});
        }
        if (auto accessories = result->Child("accessories"))
            ReadOwned(*accessories, {{"saddle", "Saddle"}, {"jockey", "Jockies"}, {"reins", "Reins"}});
    }
    Deliver(target, &Route::profileDone);
}

// ==== 6. Catalogue and item transactions =================================================

void StoreResponse(std::string_view response, GameObject* target) {
    UserPrefs::catalogueAnswered = true;  // the menu waits for an answer, not for a good one
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (!status) return;
    if (!*status) {
        std::string message = OptionalMessage(r, "error");
        if (r.Has("result")) message = OptionalMessage(r, "result");
        ShowError(target, message);
        return;
    }
    const auto result = r.Child("result");
    if (!result) return;
    static constexpr const char* categories[] = {"Foods",        "Medicines",    "Camels", "Ezba",
                                                 "Jockies",      "Saddle",       "Reins",  "JockeyUpgrades",
                                                 "WallHangings", "WallTextures", "Pots",   "Achievements"};
    for (const char* key : categories)
        if (const json* list = result->Find(key)) ParseManager::SetStoreData(key, *list);
    if (const json* boards = result->Find("Billboards")) ParseManager::SetBillBoardsData(*boards);
    if (UserPrefs::defaultCamelWaitsForCatalogue) ParseManager::SetDefaultCamelData();
}

void BuyResponse(std::string_view response, GameObject* target) {
    spdlog::debug("###### {}", target ? target->name : std::string());
    const AnswerMap map = AnswerOrRefusal(response, "Buy");
    // The screens update the balances and reload the profile themselves.
    Deliver(target, &Route::bought, {.map = &map});
}

void SellResponse(std::string_view response, GameObject* target) {
    const AnswerMap map = AnswerOrRefusal(response, "Sell");
    if (map.status.value_or(false))
        ParseManager::RefreshProfile(target);
    else
        Deliver(target, &Route::sellFailed);
}

void ConsumeResponse(std::string_view response, GameObject* target) {
    const AnswerMap map = AnswerOrRefusal(response, "Consume");
    if (map.status.value_or(false))
        ParseManager::RefreshProfile(target);
    else
        Deliver(target, &Route::consumeFailed, {.map = &map});
}

void CleanResponse(std::string_view response, GameObject* target) {
    const AnswerMap map = AnswerOrRefusal(response, "Clean");
    if (map.status.value_or(false))
        ParseManager::RefreshProfile(target);  // the care screen is told through the profile
    else
        Deliver(target, &Route::cleanFailed);
}

void TrainingResponse(std::string_view response, GameObject* target) {
    const auto failed = [target](const std::string& message) {
        if (!Deliver(target, &Route::trainingFailed, {.result = &message}))
            Deliver(target, &Route::trained, {.result = &message});
    };
    if (response.empty() && Routes(target, &Route::trained)) {
        failed("Unable To Ugrade\nTry Again Later!");
        return;
    }
    const AnswerMap map = AnswerOrRefusal(response, "Training");
    const std::string result = map.result.value_or("");
    if (!map.status.value_or(false)) {
        failed(result);
        return;
    }
    Deliver(target, &Route::trained, {.result = &result});
    ParseManager::RefreshProfile(target);
}

void UpdateCurrencyResponse(std::string_view response, GameObject* target) {
    spdlog::debug("Updae Currency {}", response);
    const json doc = Decode(response);
    const AnswerMap map = BuildAnswerMap(JsonReader(doc));
    const Route* route = RouteFor(target);
    const Refresh refresh = route ? route->currencyRefresh : Refresh::Never;
    if (refresh == Refresh::Always || (refresh == Refresh::OnSuccess && map.status.value_or(false)))
        ParseManager::RefreshProfile(target);
    else
        Deliver(target, &Route::currencyFailed);
}

void UpdateResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    if (Status(r).value_or(false)) ParseManager::RefreshProfile(target);
}

void UpdateNameResponse(std::string_view response, GameObject* target) {
    const AnswerMap map = AnswerOrRefusal(response, "UpdateName");
    const bool ok = map.status.value_or(false);
    Deliver(target, &Route::renamed, {.ok = ok});
    if (ok) ParseManager::RefreshProfile(nullptr);  // the screen has been told already
}

// ==== 7. Events, race bookkeeping, leaderboards, rewards, account maintenance ============

void ReadEvent(const JsonReader& e, EventsBO& event) {
    e.Read("stamina", event.staminaRequired);
    e.Read("health", event.healthRequired);
    e.Read("cleanliness", event.cleaninessRequired);
    e.Read("track_length", event.trackLength);
    e.Read("required_coins", event.coinsRequired);
    e.Read("required_gems", event.gemsRequired);
    e.Read("rewarded_coins", event.coinsReward);
    e.Read("rewarded_gems", event.gemsReward);
    e.Read("rewarded_xp", event.xpReward);
    e.Read("track_name", event.trackName);
    if (const json* left = e.Find("time_left")) {
        const double ms = JsonValue::ToFloat(*left, "time_left");
        event.dateTimeLeft =
            std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                   std::chrono::duration<double, std::milli>(ms));
    }
}

void EventsResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    if (const auto status = Status(r)) {
        if (*status) return;
        (void)OptionalMessage(r, "error");
        (void)OptionalMessage(r, "result");
        Deliver(target, &Route::events, {.ok = false});
        return;
    }
    UserPrefs::totalEvents = std::make_shared<TotalEvents>();
    if (auto daily = r.Child("daily")) ReadEvent(*daily, UserPrefs::totalEvents->dailyEvent);
    if (auto weekly = r.Child("weekly")) ReadEvent(*weekly, UserPrefs::totalEvents->weeklyEvent);
    Deliver(target, &Route::events, {.ok = true});
}

void GameplayResponse(std::string_view response, GameObject* /*target*/) {
    if (response.empty()) return;
    const json doc = Decode(response);
    const JsonReader r(doc);
    if (Status(r)) ParseManager::RefreshProfile(nullptr);
}

const json* ObjectOrNull(std::string_view response, json& holder) {
    holder = json::parse(response, nullptr, /*allow_exceptions=*/false);
    return holder.is_object() ? &holder : nullptr;
}

void LeaderboardResponse(std::string_view response, GameObject* target) {
    json holder;
    const json* answer = ObjectOrNull(response, holder);
    Deliver(target, &Route::leaderboard, {.object = answer});
}

void MedicalReportResponse(std::string_view response, GameObject* target) {
    json holder;
    const json* report = ObjectOrNull(response, holder);
    Deliver(target, &Route::medicalReport, {.object = report});
}

void DailyRewardsResponse(std::string_view response, GameObject* target) {
    spdlog::debug("response daily rewards: {}", response);
    const json doc = json::parse(response, nullptr, /*allow_exceptions=*/false);
    // An answer that does not read is a refusal, said as a request that did not complete.
    AnswerMap map{.status = false, .result = NetworkManager::UnableToComplete};
    if (doc.is_object()) {
        try {
            map = BuildAnswerMap(JsonReader(doc));
        } catch (const ParseError&) {
            spdlog::warn("DailyRewards answer without a readable status or message: taken as a refusal");
            map = {.status = false, .result = NetworkManager::UnableToComplete};
        }
    } else {
        spdlog::warn("DailyRewards answer is no JSON object: taken as a refusal");
    }
    const std::string result = map.result.value_or("");
    if (!Routes(target, &Route::rewardRefused)) return;
    if (map.status.value_or(false))
        ParseManager::RefreshProfile(target);  // the screen is told through the profile
    else
        Deliver(target, &Route::rewardRefused, {.result = &result});
}

void UpdateEmailResponse(std::string_view response, GameObject* target) {
    Deliver(target, &Route::emailChanged, {.ok = StatusOrRefusal(response, "UpdateEmail")});
}

void SendOTPResponse(std::string_view response, GameObject* target) {
    Deliver(target, &Route::otpSent, {.ok = StatusOrRefusal(response, "SendOTP")});
}

void ForgetPasswordResponse(std::string_view response, GameObject* target) {
    Deliver(target, &Route::passwordReset, {.ok = StatusOrRefusal(response, "ForgetPassword")});
}

void LogoModificationResponse(std::string_view response, GameObject* target) {
    Deliver(target, &Route::logoSaved, {.ok = StatusOrRefusal(response, "LogoModification")});
}

void ChangePasswordResponse(std::string_view response, GameObject* target) {
    Deliver(target, &Route::passwordChanged, {.ok = StatusOrRefusal(response, "ChangePassword")});
}

void TutorialResponse(std::string_view response, GameObject* /*target*/) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    if (r.Has("status") && r.Has("is_tutorial")) r.Read("is_tutorial", UserPrefs::PlayerProfile->isTutorial);
}

void UploadPhotoResponse(std::string_view response, GameObject* target) {
    const json doc = Decode(response);
    const JsonReader r(doc);
    const auto status = Status(r);
    if (status.value_or(false) && r.Has("link")) r.Read("link", UserPrefs::PlayerProfile->ProfilePic);
    if (status) Deliver(target, &Route::photoUploaded, {.ok = *status});
}

void DeviceTokenResponse(std::string_view response, GameObject* /*target*/) {
    const json doc = Decode(response);
    (void)Status(JsonReader(doc));
}

// The game has already left the account when the answer comes: a refusal only says the
// session was not ended on the server (it ends there by itself when unused).
void SignOutResponse(std::string_view response, GameObject* /*target*/) {
    const json doc = Decode(response);
    if (!Status(JsonReader(doc)).value_or(false))
        spdlog::warn("Sign-out: the server did not end the session; it lapses on the server when unused");
}

// ==== 8. Pictures ========================================================================

void SetPicture(GameObject* target, const std::shared_ptr<Texture2D>& image) {
    if (auto* raw = target->GetComponent<RawImage>())
        raw->texture = image;
    else if (auto* img = target->GetComponent<Image>())
        img->sprite = Sprite::Create(image);
}

}  // namespace

// ==== 5. Catalogue readers ===============================================================

void ParseManager::SetStoreData(const std::string& itemName, const json& list) {
    if (!list.is_array()) throw ParseError(itemName, "expected a list of items");
    StoreBO store;
    store.ItemName = itemName;
    store.Attributes.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JsonReader e(list[i]);
        AttributesBO& a = store.Attributes[i];
        e.Read("_id", a.Id);
        e.Read("sub_id", a.SubId);
        e.Read("name", a.Name);
        e.Read("name_ar", a.NameAr);
        e.Read("effect", a.Effect);
        e.Read("foodQuality", a.FoodQuality);
        e.Read("medicineQuality", a.MedicineQuality);
        e.Read("camelCleanliness", a.CamelCleanliness);
        e.Read("message", a.Message);
        e.Read("age", a.Age);
        e.Read("space", a.Quantity);
        e.Read("gender", a.Gender);
        e.Read("type", a.Type);
        e.Read("color", a.color);
        e.Read("response", a.Response);
        e.Read("speed", a.Speed);
        e.Read("level", a.Level);
        e.Read("health", a.Health);
        e.Read("qty", a.Quantity);
        e.Read("racesWon", a.RacesWon);
        e.Read("totalRaces", a.TotalRaces);
        if (auto stats = e.Child("stats")) {
            stats->Read("racesWon", a.RacesWon);
            stats->Read("racesLost", a.RacesLost);
            stats->Read("tournamentsWon", a.TournamentsWon);
            stats->Read("tournamentsTotal", a.TournamentsTotal);
        }
        e.ReadLenient("package_price", a.Price);
        e.Read("height", a.Height);
        e.Read("weight", a.Weight);
        e.Read("stamina", a.Energy);
        if (auto price = e.Child("price")) {
            price->Read("coins", a.Coins);
            price->Read("gems", a.Gems);
        }
        if (auto value = e.Child("marketValue")) {
            value->Read("coins", a.MarketValueCoins);
            value->Read("gems", a.MarketValueGems);
        }
        if (e.Read("image", a.ImgLink))
            StartPictureDownload(a.ImgLink, PictureOwner{itemName, a.Id, {}, 0}, nullptr, false);
    }
    if (StoreBO* existing = UserPrefs::FindStore(itemName))
        *existing = std::move(store);
    else
        UserPrefs::Store.push_back(std::move(store));
}

bool ParseManager::SetCategoryData(const std::string& itemName, const json& list) {
    if (!list.is_array()) throw ParseError(itemName, "expected a list of owned items");
    InventoryBO inventory;
    inventory.ItemName = itemName;
    inventory.InventoryAttributes.reserve(list.size());
    for (const json& element : list) {
        const JsonReader e(element);
        InventoryAttributesBO owned;
        if (std::int32_t id = 0; e.Read("_id", id)) owned.Id = id;
        // Owned items may name their catalogue item instead of giving its id.
        auto match = [&](std::string_view key, auto&& equals) -> bool {
            const json* v = e.Find(key);
            if (!v) return true;
            const StoreBO* category = UserPrefs::FindStore(itemName);
            if (!category) return false;
            for (const AttributesBO& item : category->Attributes) {
                if (equals(item, *v)) {
                    owned.Id = item.Id;
                    return true;
                }
            }
            throw ParseError(std::string(key), "owned item matches nothing in the catalogue category " + itemName);
        };
        const bool found =
            match("name",
                  [](const AttributesBO& a, const json& v) { return a.Name == JsonValue::ToText(v, "name"); }) &&
            match("color",
                  [](const AttributesBO& a, const json& v) { return a.color == JsonValue::ToText(v, "color"); }) &&
            match("type",
                  [](const AttributesBO& a, const json& v) { return a.Type == JsonValue::ToText(v, "type"); }) &&
            match("level",
                  [](const AttributesBO& a, const json& v) { return a.Level == JsonValue::ToInt(v, "level"); });
        if (!found) return false;
        inventory.InventoryAttributes.push_back(owned);
    }
    std::stable_sort(inventory.InventoryAttributes.begin(), inventory.InventoryAttributes.end(),
                     [](const InventoryAttributesBO& a, const InventoryAttributesBO& b) { return a.Id < b.Id; });
    auto& owned = UserPrefs::PlayerProfile->Inventory;
    auto it = std::find_if(owned.begin(), owned.end(), [&](const InventoryBO& i) { return i.ItemName == itemName; });
    if (it != owned.end())
        it->InventoryAttributes = std::move(inventory.InventoryAttributes);
    else
        owned.push_back(std::move(inventory));
    return true;
}

void ParseManager::SetBillBoardsData(const json& list) {
    if (!list.is_array()) throw ParseError("Billboards", "expected a list of billboard sets");
    UserPrefs::billboardsInfo.emplace(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JsonReader e(list[i]);
        BillboardsBO board;
        e.Read("type", board.type);
        e.Read("name", board.name);
        if (e.Has("images")) {
            const json& images = ListAt(e, "images");
            board.ImgLink.reserve(images.size());
            for (const json& link : images) board.ImgLink.push_back(JsonValue::ToText(link, "images"));
            board.Img.resize(board.ImgLink.size());
        }
        // Stored before the downloads start, so a picture always finds its set.
        (*UserPrefs::billboardsInfo)[i] = board;
        for (std::size_t j = 0; j < board.ImgLink.size(); ++j)
            StartPictureDownload(board.ImgLink[j],
                                 PictureOwner{board.name, 0, board.type, static_cast<std::int32_t>(j)}, nullptr, true);
    }
}

// ==== 8. Pictures (hand-overs) ===========================================================

void ParseManager::ParseImage(std::shared_ptr<Texture2D> image, const std::optional<PictureOwner>& data,
                              GameObject* target) {
    if (data) {
        if (StoreBO* category = UserPrefs::FindStore(data->Name))
            for (AttributesBO& item : category->Attributes)
                if (item.Id == data->Id) item.Img = image;
        if (target && target->name == std::to_string(data->Id)) SetPicture(target, image);
        return;
    }
    // The profile's photo: a download of the photo the server had, started before the player
    // picked a new one, must not put the old one back over it.
    if (UserPrefs::photoPickedHere) return;
    UserPrefs::ProfilePicImg = image;
    if (target) SetPicture(target, image);
}

void ParseManager::ParseImage(std::shared_ptr<Texture2D> image, const PictureOwner& data) {
    if (!UserPrefs::billboardsInfo) return;
    for (BillboardsBO& board : *UserPrefs::billboardsInfo) {
        if (board.type != data.Type) continue;
        // A slot the set does not have (its list changed meanwhile) is skipped.
        if (data.Index >= 0 && static_cast<std::size_t>(data.Index) < board.Img.size()) board.Img[data.Index] = image;
    }
}

// ==== 9. The camel in use ================================================================

void ParseManager::LoadCurrentCamel(std::string_view json) {
    LoadCurrentCamel(json, UserPrefs::PlayerProfile->currentHiredCamel);
}

bool ParseManager::LoadCurrentCamel(std::string_view text, CurrentHiredCamelBO& camel) {
    const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        spdlog::warn("CurrentCamelPrefs: stored text is not JSON; keeping the camel in use");
        return false;
    }
    // Read into a copy so that a bad value halfway leaves the record as it was.
    CurrentHiredCamelBO next = camel;
    try {
        const JsonReader r(doc);
        r.Read("isCurrentlyHired", next.isCurrentlyHired);
        r.Read("CamelId", next.CamelId);
        r.Read("CamelSubId", next.CamelSubId);
        // These six are stored as 32-bit numbers and widened.
        auto readNarrow = [&r](const char* key, std::int64_t& field) {
            std::int32_t v = 0;
            if (r.Read(key, v)) field = v;
        };
        readNarrow("JockeyId", next.JockeyId);
        readNarrow("SaddleId", next.SaddleId);
        readNarrow("ReinsId", next.ReinsId);
        readNarrow("WallTexturesId", next.WallTexturesId);
        readNarrow("WallHangingsId", next.WallHangingsId);
        readNarrow("PotsId", next.PotsId);
    } catch (const ParseError& e) {
        spdlog::warn("CurrentCamelPrefs: {}; keeping the camel in use", e.what());
        return false;
    }
    camel = next;
    return true;
}

void ParseManager::SetDefaultCamelData() {
    PlayerProfileBO& profile = *UserPrefs::PlayerProfile;
    CurrentHiredCamelBO& camel = profile.currentHiredCamel;
    if (camel.isCurrentlyHired) return;
    if (camel.CamelId == 0) {
        const StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
        if (!own || own->Attributes.empty()) {
            spdlog::warn("No own camel to choose as the camel in use; choice left open");
            return;
        }
        camel.CamelId = own->Attributes.front().Id;
        camel.CamelSubId = own->Attributes.front().SubId;
    }
    // The gear falls back on the catalogue, which goes out beside the sign-in and may come
    // after the profile: choosing before it came would store a camel in use with no gear
    // for good. The catalogue's answer finishes the choice.
    const bool catalogueIn = std::any_of(UserPrefs::Store.begin(), UserPrefs::Store.end(),
                                         [](const StoreBO& s) { return s.ItemName != "CamelsOnSale"; });
    if (!catalogueIn) {
        spdlog::info("The camel in use takes its gear once the catalogue is in");
        UserPrefs::defaultCamelWaitsForCatalogue = true;
        return;
    }
    UserPrefs::defaultCamelWaitsForCatalogue = false;
    auto owned = [&profile](std::string_view name) -> const InventoryBO* {
        for (const InventoryBO& i : profile.Inventory)
            if (i.ItemName == name) return &i;
        return nullptr;
    };
    // Gear with nothing owned falls back on the catalogue's first item; the jockey has no
    // such fallback.
    auto chooseGear = [&owned](const StoreBO& category, std::int64_t& field) -> bool {
        const InventoryBO* inv = owned(category.ItemName);
        if (!inv) return false;
        field = inv->InventoryAttributes.empty() ? category.Attributes.front().Id : inv->InventoryAttributes.front().Id;
        return true;
    };
    for (const StoreBO& category : UserPrefs::Store) {
        if (category.Attributes.empty()) break;
        bool ok = true;
        if (category.ItemName == "Reins" && camel.ReinsId == 0)
            ok = chooseGear(category, camel.ReinsId);
        else if (category.ItemName == "Saddle" && camel.SaddleId == 0)
            ok = chooseGear(category, camel.SaddleId);
        else if (category.ItemName == "Jockies" && camel.JockeyId == 0) {
            const InventoryBO* inv = owned("Jockies");
            ok = inv != nullptr;
            if (inv && !inv->InventoryAttributes.empty()) camel.JockeyId = 30011;
        }
        if (!ok) {
            spdlog::warn("No inventory entry \"{}\" to choose gear from; choice left open", category.ItemName);
            return;
        }
    }
    camel.isCurrentlyHired = true;
    UserPrefs::SaveCurrentCamelPrefs();
}

// ==== 10. Dispatch, instance and follow-up requests ======================================

std::string_view ParseManager::ToString(ParserType type) {
    static constexpr std::string_view names[ParserTypeCount] = {
        "SignUp",         "Login",         "SignIn",           "UserProfile",  "Buy",
        "Store",          "Events",        "LogoModification", "Gameplay",     "EventsAddRace",
        "Leaderboard",    "MedicalReport", "UpdateEmail",      "DailyRewards", "UpdateCurrency",
        "ChangePassword", "Training",      "Consume",          "Update",       "UpdateName",
        "UploadPhoto",    "SendOTP",       "ForgetPassword",   "Clean",        "Sell",
        "Tutorial",       "DeviceToken",   "SignOut"};
    const auto i = static_cast<std::int32_t>(type);
    return i >= 0 && i < ParserTypeCount ? names[i] : std::string_view{};
}

ParseOutcome ParseManager::ParseUnreachable(std::string_view failureAnswer, ParserType parserType, GameObject* target) {
    if (Deliver(target, &Route::unreachable)) return ParseOutcome::Done;
    return ParseResponse(failureAnswer, parserType, target);
}

ParseOutcome ParseManager::ParseResponse(std::string_view response, ParserType parserType, GameObject* target) {
    try {
        switch (parserType) {
            case ParserType::SignUp:
                SignUpResponse(response, target);
                break;
            case ParserType::Login:
                LogInResponse(response, target);
                break;
            case ParserType::SignIn:
                SignInResponse(response, target);
                break;
            case ParserType::UserProfile:
                UserProfileResponse(response, target);
                break;
            case ParserType::Buy:
                BuyResponse(response, target);
                break;
            case ParserType::Store:
                StoreResponse(response, target);
                break;
            case ParserType::Events:
                EventsResponse(response, target);
                break;
            case ParserType::LogoModification:
                LogoModificationResponse(response, target);
                break;
            case ParserType::Gameplay:
                GameplayResponse(response, target);
                break;
            case ParserType::EventsAddRace:
                break;  // nothing to read back
            case ParserType::Leaderboard:
                LeaderboardResponse(response, target);
                break;
            case ParserType::MedicalReport:
                MedicalReportResponse(response, target);
                break;
            case ParserType::UpdateEmail:
                UpdateEmailResponse(response, target);
                break;
            case ParserType::DailyRewards:
                DailyRewardsResponse(response, target);
                break;
            case ParserType::UpdateCurrency:
                UpdateCurrencyResponse(response, target);
                break;
            case ParserType::ChangePassword:
                ChangePasswordResponse(response, target);
                break;
            case ParserType::Training:
                TrainingResponse(response, target);
                break;
            case ParserType::Consume:
                ConsumeResponse(response, target);
                break;
            case ParserType::Update:
                UpdateResponse(response, target);
                break;
            case ParserType::UpdateName:
                UpdateNameResponse(response, target);
                break;
            case ParserType::UploadPhoto:
                UploadPhotoResponse(response, target);
                break;
            case ParserType::SendOTP:
                SendOTPResponse(response, target);
                break;
            case ParserType::ForgetPassword:
                ForgetPasswordResponse(response, target);
                break;
            case ParserType::Clean:
                CleanResponse(response, target);
                break;
            case ParserType::Sell:
                SellResponse(response, target);
                break;
            case ParserType::Tutorial:
                TutorialResponse(response, target);
                break;
            case ParserType::DeviceToken:
                DeviceTokenResponse(response, target);
                break;
            case ParserType::SignOut:
                SignOutResponse(response, target);
                break;
            default:
                spdlog::warn("Answer dropped: no parser {}", static_cast<std::int32_t>(parserType));
                return ParseOutcome::Failed;
        }
    } catch (const ParseError& e) {
        spdlog::warn("{} answer not read to its end: {}", ToString(parserType), e.what());
        return ParseOutcome::Failed;
    } catch (const MissingObject& e) {
        spdlog::warn("{} answer names a missing {}", ToString(parserType), e.what);
        return ParseOutcome::MissingObject;
    } catch (const std::exception& e) {
        spdlog::error("{} answer not read: {}", ToString(parserType), e.what());
        return ParseOutcome::Failed;
    }
    return ParseOutcome::Done;
}

void ParseManager::Install() {
    UserPrefs::currentCamelLoader = [](const std::string& text) { LoadCurrentCamel(text); };
}

void ParseManager::SetDialogs(ServerDialogs* dialogs) { Dialogs() = dialogs; }

ServerDialogs* ParseManager::GetDialogs() { return Dialogs(); }

void ParseManager::Awake() { KeepAcrossScenesAndRegister(); }

void ParseManager::RefreshProfile(GameObject* target) {
    // The parser only asks: the request is a value like any screen's, run on this manager.
    ParseManager* pm = Instance();
    if (!pm || !pm->isActiveAndEnabled()) {
        spdlog::warn("Profile refresh skipped: no running ParseManager");
        return;
    }
    NetworkManager::Send(*pm, ServerRequests::UserProfile(), target);
}

void ParseManager::StartPictureDownload(const std::string& link, std::optional<PictureOwner> owner, GameObject* target,
                                        bool isBillboards) {
    if (link.empty()) return;
    ParseManager* pm = Instance();
    NetworkManager* nm = NetworkManager::Instance();
    if (!pm || !nm || !pm->isActiveAndEnabled()) return;  // parsing without an engine (tools, benchmarks)
    pm->StartCoroutine(nm->GetRequest(link, std::move(owner), target, isBillboards));
}

void RegisterServerComponents() {
    ComponentRegistry::Register<ParseManager, Behaviour>("ParseManager");
    ComponentRegistry::Register<NetworkManager, Behaviour>("NetworkManager");
}
