/*
 * Builds requests for the game server by pairing a row of a constant endpoint table with a body
 * made from the arguments and the current player state. A builder fills a RequestData and hands it
 * to Make with a Row, which serves as the index into kEndpoints; nothing is sent here. Player and
 * camel ids are read from UserPrefs while building, so a request keeps those values even if the
 * state changes before it goes out. Gameplay is the one builder that also changes the record
 * passed to it.
 */
#include "game/server/ServerRequests.h"

#include <chrono>
#include <ctime>

#include "game/records/CurrentRaceBO.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkConstants.h"

namespace ServerRequests {

namespace {

using PT = ParseManager::ParserType;
using NC = NetworkConstants;

// Rows of kEndpoints by name; the static_assert below keeps the two in step.
enum class Row : std::size_t {
    // Make uses the enumerator's value as an array index, so the order here has to be that of the
    // table: SignUp is 0 and Buy is 5, which picks the sixth row of kEndpoints.
    SignUp,
    Login,
    SignIn,
    UserProfile,
    Store,
    Buy,
    Sell,
    LogoModification,
    Leaderboard,
    MedicalReport,
    Consume,
    Clean,
    DailyRewards,
    DeductCurrency,
    AddCurrency,
    Training,
    Update,
    Gameplay,
    GameplayUpdate,
    UpdateCoins,
    UpdateExperience,
    UpdateName,
    UploadPhoto,
    UpdateTutorial,
    DeviceToken,
    UpdateEmail,
    UpdateUserName,
    SendOTP,
    senOtpForget,
    ForgetPassword,
    ChangePassword,
    events,
    eventsLeaderboard,
    eventsAddRace,
    downloadPhoto,
    SignOut,
};

// Some rows share a parser, for example DeductCurrency with AddCurrency, Gameplay with
// GameplayUpdate, and UpdateEmail with UpdateUserName, so a change to such a parser affects the
// answers of both. The rows with std::nullopt have no builder below.
constexpr Endpoint kEndpoints[] = {
    {"SignUp", NC::SignUp, PT::SignUp, false},
    {"Login", NC::Login, PT::Login, true},
    {"SignIn", NC::SignIn, PT::SignIn, false},
    {"UserProfile", NC::UserProfile, PT::UserProfile, true},
    {"Store", NC::Store, PT::Store, true},
    {"Buy", NC::Buy, PT::Buy, false},
    {"Sell", NC::Sell, PT::Sell, false},
    {"LogoModification", NC::LogoModification, PT::LogoModification, true},
    {"Leaderboard", NC::Leaderboard, PT::Leaderboard, true},
    {"MedicalReport", NC::MedicalReport, PT::MedicalReport, false},
    {"Consume", NC::Consume, PT::Consume, false},
    {"Clean", NC::Clean, PT::Clean, false},
    {"DailyRewards", NC::DailyRewards, PT::DailyRewards, false},
    {"DeductCurrency", NC::DeductCurrency, PT::UpdateCurrency, false},
    {"AddCurrency", NC::AddCurrency, PT::UpdateCurrency, false},
    {"Training", NC::Training, PT::Training, false},
    {"Update", NC::Update, PT::Update, false},
    {"Gameplay", NC::Gameplay, PT::Gameplay, false},
    {"GameplayUpdate", NC::GameplayUpdate, PT::Gameplay, false},
    {"UpdateCoins", NC::UpdateCoins, std::nullopt, false},
    {"UpdateExperience", NC::UpdateExperience, std::nullopt, false},
    {"UpdateName", NC::UpdateName, PT::UpdateName, false},
    {"UploadPhoto", NC::UploadPhoto, PT::UploadPhoto, false},
    {"UpdateTutorial", NC::UpdateTutorial, PT::Tutorial, false},
    {"DeviceToken", NC::DeviceToken, PT::DeviceToken, false},
    {"UpdateEmail", NC::UpdateEmail, PT::UpdateEmail, false},
    {"UpdateUserName", NC::UpdateUserName, PT::UpdateEmail, false},
    {"SendOTP", NC::SendOTP, PT::SendOTP, false},
    {"senOtpForget", NC::senOtpForget, PT::SendOTP, false},
    {"ForgetPassword", NC::ForgetPassword, PT::ForgetPassword, false},
    {"ChangePassword", NC::ChangePassword, PT::ChangePassword, false},
    {"events", NC::events, PT::Events, true},
    {"eventsLeaderboard", NC::eventsLeaderboard, PT::Leaderboard, true},
    {"eventsAddRace", NC::eventsAddRace, PT::EventsAddRace, true},
    {"downloadPhoto", NC::downloadPhoto, std::nullopt, false},
    {"SignOut", NC::SignOut, PT::SignOut, true},
};

// Compares the table with the list of names written here while compiling, so adding, renaming or
// moving a row stops the build until this list is changed as well.
constexpr bool RowsInOrder() {
    constexpr std::string_view names[] = {"SignUp",
                                          "Login",
                                          "SignIn",
                                          "UserProfile",
                                          "Store",
                                          "Buy",
                                          "Sell",
                                          "LogoModification",
                                          "Leaderboard",
                                          "MedicalReport",
                                          "Consume",
                                          "Clean",
                                          "DailyRewards",
                                          "DeductCurrency",
                                          "AddCurrency",
                                          "Training",
                                          "Update",
                                          "Gameplay",
                                          "GameplayUpdate",
                                          "UpdateCoins",
                                          "UpdateExperience",
                                          "UpdateName",
                                          "UploadPhoto",
                                          "UpdateTutorial",
                                          "DeviceToken",
                                          "UpdateEmail",
                                          "UpdateUserName",
                                          "SendOTP",
                                          "senOtpForget",
                                          "ForgetPassword",
                                          "ChangePassword",
                                          "events",
                                          "eventsLeaderboard",
                                          "eventsAddRace",
                                          "downloadPhoto",
                                          "SignOut"};
    // The count is checked first because a table longer than names would make the loop index past
    // its end.
    if (std::size(names) != std::size(kEndpoints)) return false;
    // Since names holds string_views, the comparison is of the text and not of pointer addresses.
    for (std::size_t i = 0; i < std::size(kEndpoints); ++i)
        if (names[i] != kEndpoints[i].name) return false;
    return true;
}
static_assert(RowsInOrder(), "Row and kEndpoints list the endpoints in the same order");

// The request points into the constant table, which lives as long as the program, so it can be
// copied or kept without the pointer going stale. A call without a body leaves it empty, which
// serializes as {}.
Request Make(Row row, RequestData body = {}) {
    return Request{&kEndpoints[static_cast<std::size_t>(row)], std::move(body)};
}

// The camel in use, read from the loaded profile. PlayerProfile must be set before any builder
// that calls this: ConsumeFood, ConsumeMedicine, Clean, Training and Gameplay.
const CurrentHiredCamelBO& Camel() { return UserPrefs::PlayerProfile->currentHiredCamel; }

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // gmtime_r fills the caller's own tm, whereas gmtime would return a buffer shared between
    // threads.
    gmtime_r(&now, &tm);
    // The format gives 19 characters for a four-digit year, plus the terminator, so 32 leaves
    // room.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

std::span<const Endpoint> Endpoints() { return kEndpoints; }

// Linear search by exact, case-sensitive name: "events" is found, "Events" gives null. Callers
// must handle null for an unknown name.
const Endpoint* FindEndpoint(std::string_view name) {
    for (const Endpoint& e : kEndpoints)
        if (name == e.name) return &e;
    return nullptr;
}

// The three sign-up builders use the same row and differ only in their bodies: this one sends
// "flag" and the typed details, SignUpGuest only "deviceId", SignUpSocial only "fbid".
Request SignUpManual(std::string user_name, std::string name, std::string email, std::string password,
                     std::optional<ByteArray> profilePhotoPng) {
    RequestData body{{"flag", "Manual"},
                     {"user_name", std::move(user_name)},
                     {"name", std::move(name)},
                     {"email", std::move(email)},
                     {"password", std::move(password)}};
    // Added after the braced list because Add can move the bytes, while the list constructor
    // copies its elements. The test is for presence, not size: an empty array that was passed in
    // goes out as [], not as "".
    if (profilePhotoPng)
        body.Add("profile_photo", std::move(*profilePhotoPng));
    else
        body.Add("profile_photo", "");
    return Make(Row::SignUp, std::move(body));
}

Request SignUpGuest(std::string deviceId) {
    if (deviceId.empty()) deviceId = "n/a" + UtcNow();
    return Make(Row::SignUp, RequestData{{"deviceId", std::move(deviceId)}});
}

Request SignUpSocial(std::string accessToken) {
    // The access token travels under "fbid", one of the keys ToLogJson leaves out.
    return Make(Row::SignUp, RequestData{{"fbid", std::move(accessToken)}});
}

Request Auth() { return Make(Row::Login, RequestData{{"id", UserPrefs::UserId}}); }

Request SignIn(std::string userNameOrEmail, bool isEmail, std::string password) {
    // The caller's flag alone picks the key; the text is not inspected. With isEmail false and the
    // name "sam", the body starts with "user_name":"sam".
    return Make(Row::SignIn, RequestData{{isEmail ? "email" : "user_name", std::move(userNameOrEmail)},
                                         {"password", std::move(password)}});
}

Request UserProfile(bool afterSignIn) {
    RequestData body{{"id", UserPrefs::UserId}};
    // Without a push token the key is left out altogether, not sent as an empty string.
    if (afterSignIn && !UserPrefs::PushToken.empty()) body.Add("reg_token", UserPrefs::PushToken);
    return Make(Row::UserProfile, std::move(body));
}

// The category text is copied into the body, so the view need not outlive the call. The
// enumeration overload in the header ends up here with the category's name.
Request Buy(std::string_view category, std::int64_t itemId) {
    return Make(Row::Buy, RequestData{{"category", category}, {"item_id", itemId}, {"id", UserPrefs::UserId}});
}

// The ids come from the caller instead of Camel(), so the camel sold need not be the one in use.
// Its id goes under "_id" here, not "camel_id".
Request Sell(std::int64_t camelId, std::int64_t subId) {
    return Make(
        Row::Sell,
        RequestData{{"category", "CamelsOnSale"}, {"_id", camelId}, {"sub_id", subId}, {"id", UserPrefs::UserId}});
}

// Food and medicine share the Consume row; "category" and the name of the last key, "food_id" or
// "med_id", tell them apart and have to change together.
Request ConsumeFood(std::int64_t foodId) {
    return Make(Row::Consume, RequestData{{"id", UserPrefs::UserId},
                                          {"camel_id", Camel().CamelId},
                                          {"camel_sub_id", Camel().CamelSubId},
                                          {"category", "food"},
                                          {"food_id", foodId}});
}

Request ConsumeMedicine(std::int64_t medId) {
    return Make(Row::Consume, RequestData{{"id", UserPrefs::UserId},
                                          {"camel_id", Camel().CamelId},
                                          {"camel_sub_id", Camel().CamelSubId},
                                          {"category", "medicine"},
                                          {"med_id", medId}});
}

// The camel's second id is keyed "sub_id" here and in Training, but "camel_sub_id" in the Consume
// and Gameplay bodies, so key lists cannot be copied between them. "cleanliness" is a truth value
// here and a number in Gameplay.
Request Clean() {
    return Make(Row::Clean, RequestData{{"id", UserPrefs::UserId},
                                        {"camel_id", Camel().CamelId},
                                        {"sub_id", Camel().CamelSubId},
                                        {"cleanliness", true}});
}

Request Training(bool skip, std::string kind) {
    return Make(Row::Training, RequestData{{"id", UserPrefs::UserId},
                                           {"camel_id", Camel().CamelId},
                                           {"sub_id", Camel().CamelSubId},
                                           {"skip", skip},
                                           {"training", std::move(kind)}});
}

// The amounts are passed on as given, with no sign change or range check.
Request DeductCurrency(std::int32_t coins, std::int32_t gems) {
    return Make(Row::DeductCurrency, RequestData{{"coins", coins}, {"gems", gems}, {"id", UserPrefs::UserId}});
}

Request AddCurrency() {
    // The amounts are fixed at 100 coins and 0 gems; the zero is still sent.
    return Make(Row::AddCurrency, RequestData{{"id", UserPrefs::UserId}, {"coins", 100}, {"gems", 0}});
}

// Renames a camel, identified by the caller's ids; UpdateUserName is the one that sends the
// player's name.
Request UpdateName(std::int64_t camelId, std::int64_t subId, std::string name) {
    return Make(
        Row::UpdateName,
        RequestData{{"camel_id", camelId}, {"sub_id", subId}, {"id", UserPrefs::UserId}, {"name", std::move(name)}});
}

Request LogoModification(std::int32_t shape, std::int32_t color) {
    return Make(Row::LogoModification, RequestData{{"id", UserPrefs::UserId}, {"shape", shape}, {"color", color}});
}

Request Store() { return Make(Row::Store); }

Request Events() { return Make(Row::events); }

Request EventsLeaderboard() { return Make(Row::eventsLeaderboard); }

// The order of the tests decides when several flags are set: an event wins over online play, and
// online play over a tournament. A daily event played online is "daily", and an online tournament
// race is "multi".
std::string RaceMode(const CurrentRaceBO& race, bool online) {
    if (race.isEvent) return race.isDailyEvent ? "daily" : "weekly";
    if (online) return "multi";
    return race.isTournament ? "tournament" : "single";
}

Request Gameplay(CurrentRaceBO& race, bool online) {
    // Working on local copies lets a skip send zeros while the record keeps its own energy, health
    // and cleanliness costs.
    std::int32_t stamina = race.deductEnergy, health = race.deductHealth, cleanliness = race.deductCleaniness;
    if (race.isSkip) {
        // The surcharge is written to the record, so later readers of the race see it too. Costs
        // of 5 gems and 200 coins become 55 and 705 − 5 = 700; a second call on the same record
        // would give 105 and 1200, so build this once per race.
        race.deductGems += 50;
        race.deductCoins += 500;
        stamina = health = cleanliness = 0;
    }
    return Make(Row::Gameplay, RequestData{{"id", UserPrefs::UserId},
                                           {"camel_id", Camel().CamelId},
                                           {"camel_sub_id", Camel().CamelSubId},
                                           {"mode", RaceMode(race, online)},
                                           {"stamina", stamina},
                                           {"health", health},
                                           {"cleanliness", cleanliness},
                                           {"gems", race.deductGems},
                                           {"coins", race.deductCoins}});
}

// Reports the outcome from the record's reward fields and leaves the record unchanged. Pass the
// same online flag as to Gameplay, or the two requests may name different modes.
Request GameplayUpdate(const CurrentRaceBO& race, bool online, std::int32_t place) {
    return Make(Row::GameplayUpdate, RequestData{{"id", UserPrefs::UserId},
                                                 {"place", place},
                                                 {"mode", RaceMode(race, online)},
                                                 {"coins", race.rewardCoins},
                                                 {"gems", race.rewardGems},
                                                 {"xp", race.rewardXP}});
}

Request EventsAddRace(bool daily) {
    // The event kind goes under "type", using the same two words that RaceMode returns for event
    // races.
    return Make(Row::eventsAddRace, RequestData{{"type", daily ? "daily" : "weekly"}, {"id", UserPrefs::UserId}});
}

Request Leaderboard() { return Make(Row::Leaderboard, RequestData{{"id", UserPrefs::UserId}}); }

Request DailyRewards(std::int32_t day) {
    return Make(Row::DailyRewards, RequestData{{"id", UserPrefs::UserId}, {"day", day}});
}

Request UpdateTutorial() {
    // The value is fixed, so this builder can only turn the flag off.
    return Make(Row::UpdateTutorial, RequestData{{"id", UserPrefs::UserId}, {"istutorial", false}});
}

// The bytes go out as decimal numbers, which enlarges the body: 137 takes three characters plus a
// comma, so the text can reach about four times the picture's size.
Request UploadPhoto(ByteArray png) {
    return Make(Row::UploadPhoto, RequestData{{"id", UserPrefs::UserId}, {"profile_photo", std::move(png)}});
}

// Sends the player's id with the address; Forget, the password recovery counterpart, sends the
// address alone through a different row. Both answers go to the same parser.
Request CreateOtp(std::string email) {
    return Make(Row::SendOTP, RequestData{{"id", UserPrefs::UserId}, {"email", std::move(email)}});
}

Request UpdateEmail(std::string email, std::string otp) {
    return Make(Row::UpdateEmail,
                RequestData{{"id", UserPrefs::UserId}, {"email", std::move(email)}, {"otp", std::move(otp)}});
}

Request UpdateUserName(std::string name) {
    return Make(Row::UpdateUserName, RequestData{{"id", UserPrefs::UserId}, {"name", std::move(name)}});
}

Request Forget(std::string email) { return Make(Row::senOtpForget, RequestData{{"email", std::move(email)}}); }

// No "id" is sent, so the e-mail and the code are what identify the account in this body.
Request ForgetPassword(std::string password, std::string email, std::string otp) {
    return Make(Row::ForgetPassword,
                RequestData{{"password", std::move(password)}, {"email", std::move(email)}, {"otp", std::move(otp)}});
}

// Both passwords use keys that IsHiddenFromLog lists; renaming either means updating that list
// too.
Request ChangePassword(std::string oldPassword, std::string newPassword) {
    return Make(Row::ChangePassword, RequestData{{"id", UserPrefs::UserId},
                                                 {"old_password", std::move(oldPassword)},
                                                 {"new_password", std::move(newPassword)}});
}

// The id is read here, so build this request before UserPrefs::UserId is cleared.
Request SignOut() { return Make(Row::SignOut, RequestData{{"id", UserPrefs::UserId}}); }

}  // namespace ServerRequests
