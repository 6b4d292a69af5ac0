#pragma once
// The requests of the game server's endpoints: each builder returns a Request that carries
// its row of the endpoint table (path, parser, whether the endpoint needs the token) and
// the body built from the game state. Nothing else names a path or a parser:
//
//   // in a screen (MenuScreen): sent on the screen, its own object as target
//   Send(ServerRequests::Buy(StoreMenuCategory::Foods, item.Id));
//   // anywhere else: the routine belongs to `owner`, the answer goes to `target`
//   NetworkManager::Send(owner, ServerRequests::UserProfile(), target);
//
// "id" is always UserPrefs::UserId at the moment the body is built. Keys are in the order
// the server expects. A new endpoint is a row in kEndpoints (ServerRequests.cpp) and a
// builder here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/records/Categories.h"
#include "game/server/ParseManager.h"
#include "game/server/RequestData.h"

struct CurrentRaceBO;

namespace ServerRequests {

struct Endpoint {
    const char* name;  // the NetworkConstants name
    const char* path;
    std::optional<ParseManager::ParserType> parser;  // none: the client never sends to it
    bool token;  // the endpoint needs the token to work (every request carries it anyway)
};
// Every endpoint of the server's interface, in table order.
std::span<const Endpoint> Endpoints();
const Endpoint* FindEndpoint(std::string_view name);

// One request: its endpoint row and its body.
struct Request {
    const Endpoint* endpoint;  // never null: a row of Endpoints()
    RequestData body;

    std::string ToJson() const { return body.ToJson(); }
};

// ---- Account ---------------------------------------------------------------------------
// "profile_photo" is the PNG bytes, or "" when no picture was chosen.
Request SignUpManual(std::string user_name, std::string name, std::string email, std::string password,
                     std::optional<ByteArray> profilePhotoPng);
// An empty device id becomes "n/a" followed by the current UTC date and time.
Request SignUpGuest(std::string deviceId);
Request SignUpSocial(std::string accessToken);
Request Auth();
// "email" when `isEmail`, otherwise "user_name"; then "password".
Request SignIn(std::string userNameOrEmail, bool isEmail, std::string password);
// "id", plus "reg_token" when `afterSignIn` and UserPrefs::PushToken is not empty.
Request UserProfile(bool afterSignIn = false);

// ---- Catalogue and items ---------------------------------------------------------------
// The catalogue: no body.
Request Store();
Request Buy(std::string_view category, std::int64_t itemId);
template <typename E>
requires std::is_enum_v<E> Request Buy(E category, std::int64_t itemId) { return Buy(ToString(category), itemId); }
// The age booster, bought within "Medicines".
inline constexpr std::int64_t AgeBoosterId = 20014;
Request Sell(std::int64_t camelId, std::int64_t subId);
// Of the camel in use.
Request ConsumeFood(std::int64_t foodId);
Request ConsumeMedicine(std::int64_t medId);
Request Clean();
// kind: "speed", "rhythm" or "strength".
Request Training(bool skip, std::string kind);
Request DeductCurrency(std::int32_t coins, std::int32_t gems);
// The reward of a watched advert.
Request AddCurrency();
Request UpdateName(std::int64_t camelId, std::int64_t subId, std::string name);
Request LogoModification(std::int32_t shape, std::int32_t color);

// ---- Races, events, rewards ------------------------------------------------------------
// "daily", "weekly", "tournament", "single" or "multi".
std::string RaceMode(const CurrentRaceBO& race, bool online);
// A skipped medical report raises the race's gem and coin costs by 50 and 500 (the record
// is changed) and sends 0 for stamina, health and cleanliness.
Request Gameplay(CurrentRaceBO& race, bool online);
Request GameplayUpdate(const CurrentRaceBO& race, bool online, std::int32_t place);
Request EventsAddRace(bool daily);
// The daily and weekly events: no body.
Request Events();
Request Leaderboard();
// The events' leaderboards: no body.
Request EventsLeaderboard();
Request DailyRewards(std::int32_t day);
Request UpdateTutorial();
Request UploadPhoto(ByteArray png);

// ---- Account maintenance ---------------------------------------------------------------
Request CreateOtp(std::string email);
Request UpdateEmail(std::string email, std::string otp);
Request UpdateUserName(std::string name);
Request Forget(std::string email);
Request ForgetPassword(std::string password, std::string email, std::string otp);
Request ChangePassword(std::string oldPassword, std::string newPassword);
// Ends the session of the token the request carries: "id".
Request SignOut();

}  // namespace ServerRequests
