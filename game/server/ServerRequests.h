#pragma once
// The request bodies of the game server's endpoints, built from the game state, and the
// endpoint table (path, parser, whether the endpoint needs the token to work).
//
//   StartCoroutine(NetworkManager::Instance()->PostRequest(
//       ServerRequests::Buy(StoreMenuCategory::Foods, item.Id), NetworkConstants::Buy,
//       ParseManager::ParserType::Buy, false, &gameObject()));
//
// "id" is always UserPrefs::UserId at the moment the body is built. Keys are in the order
// the server expects.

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

// ---- Account ---------------------------------------------------------------------------
// "profile_photo" is the PNG bytes, or "" when no picture was chosen.
RequestData SignUpManual(std::string user_name, std::string name, std::string email, std::string password,
                         std::optional<ByteArray> profilePhotoPng);
// An empty device id becomes "n/a" followed by the current UTC date and time.
RequestData SignUpGuest(std::string deviceId);
RequestData SignUpSocial(std::string accessToken);
RequestData Auth();
// "email" when `isEmail`, otherwise "user_name"; then "password".
RequestData SignIn(std::string userNameOrEmail, bool isEmail, std::string password);
// "id", plus "reg_token" when `afterSignIn` and UserPrefs::PushToken is not empty.
RequestData UserProfile(bool afterSignIn = false);

// ---- Catalogue and items ---------------------------------------------------------------
RequestData Buy(std::string_view category, std::int64_t itemId);
template <typename E>
requires std::is_enum_v<E> RequestData Buy(E category, std::int64_t itemId) { return Buy(ToString(category), itemId); }
// The age booster, bought within "Medicines".
inline constexpr std::int64_t AgeBoosterId = 20014;
RequestData Sell(std::int64_t camelId, std::int64_t subId);
// Of the camel in use.
RequestData ConsumeFood(std::int64_t foodId);
RequestData ConsumeMedicine(std::int64_t medId);
RequestData Clean();
// kind: "speed", "rhythm" or "strength".
RequestData Training(bool skip, std::string kind);
RequestData DeductCurrency(std::int32_t coins, std::int32_t gems);
// The reward of a watched advert.
RequestData AddCurrency();
RequestData UpdateName(std::int64_t camelId, std::int64_t subId, std::string name);
RequestData LogoModification(std::int32_t shape, std::int32_t color);

// ---- Races, events, rewards ------------------------------------------------------------
// "daily", "weekly", "tournament", "single" or "multi".
std::string RaceMode(const CurrentRaceBO& race, bool online);
// A skipped medical report raises the race's gem and coin costs by 50 and 500 (the record
// is changed) and sends 0 for stamina, health and cleanliness.
RequestData Gameplay(CurrentRaceBO& race, bool online);
RequestData GameplayUpdate(const CurrentRaceBO& race, bool online, std::int32_t place);
RequestData EventsAddRace(bool daily);
RequestData Leaderboard();
RequestData DailyRewards(std::int32_t day);
RequestData UpdateTutorial();
RequestData UploadPhoto(ByteArray png);

// ---- Account maintenance ---------------------------------------------------------------
RequestData CreateOtp(std::string email);
RequestData UpdateEmail(std::string email, std::string otp);
RequestData UpdateUserName(std::string name);
RequestData Forget(std::string email);
RequestData ForgetPassword(std::string password, std::string email, std::string otp);
RequestData ChangePassword(std::string oldPassword, std::string newPassword);

}  // namespace ServerRequests
