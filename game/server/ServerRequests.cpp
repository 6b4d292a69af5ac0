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
};

const CurrentHiredCamelBO& Camel() { return UserPrefs::PlayerProfile->currentHiredCamel; }

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

std::span<const Endpoint> Endpoints() { return kEndpoints; }

const Endpoint* FindEndpoint(std::string_view name) {
    for (const Endpoint& e : kEndpoints)
        if (name == e.name) return &e;
    return nullptr;
}

RequestData SignUpManual(std::string user_name, std::string name, std::string email, std::string password,
                         std::optional<ByteArray> profilePhotoPng) {
    RequestData body{{"flag", "Manual"},
                     {"user_name", std::move(user_name)},
                     {"name", std::move(name)},
                     {"email", std::move(email)},
                     {"password", std::move(password)}};
    if (profilePhotoPng)
        body.Add("profile_photo", std::move(*profilePhotoPng));
    else
        body.Add("profile_photo", "");
    return body;
}

RequestData SignUpGuest(std::string deviceId) {
    if (deviceId.empty()) deviceId = "n/a" + UtcNow();
    return RequestData{{"deviceId", std::move(deviceId)}};
}

RequestData SignUpSocial(std::string accessToken) { return RequestData{{"fbid", std::move(accessToken)}}; }

RequestData Auth() { return RequestData{{"id", UserPrefs::UserId}}; }

RequestData SignIn(std::string userNameOrEmail, bool isEmail, std::string password) {
    return RequestData{{isEmail ? "email" : "user_name", std::move(userNameOrEmail)},
                       {"password", std::move(password)}};
}

RequestData UserProfile(bool afterSignIn) {
    RequestData body{{"id", UserPrefs::UserId}};
    if (afterSignIn && !UserPrefs::PushToken.empty()) body.Add("reg_token", UserPrefs::PushToken);
    return body;
}

RequestData Buy(std::string_view category, std::int64_t itemId) {
    return RequestData{{"category", category}, {"item_id", itemId}, {"id", UserPrefs::UserId}};
}

RequestData Sell(std::int64_t camelId, std::int64_t subId) {
    return RequestData{{"category", "CamelsOnSale"}, {"_id", camelId}, {"sub_id", subId}, {"id", UserPrefs::UserId}};
}

RequestData ConsumeFood(std::int64_t foodId) {
    return RequestData{{"id", UserPrefs::UserId},
                       {"camel_id", Camel().CamelId},
                       {"camel_sub_id", Camel().CamelSubId},
                       {"category", "food"},
                       {"food_id", foodId}};
}

RequestData ConsumeMedicine(std::int64_t medId) {
    return RequestData{{"id", UserPrefs::UserId},
                       {"camel_id", Camel().CamelId},
                       {"camel_sub_id", Camel().CamelSubId},
                       {"category", "medicine"},
                       {"med_id", medId}};
}

RequestData Clean() {
    return RequestData{{"id", UserPrefs::UserId},
                       {"camel_id", Camel().CamelId},
                       {"sub_id", Camel().CamelSubId},
                       {"cleanliness", true}};
}

RequestData Training(bool skip, std::string kind) {
    return RequestData{{"id", UserPrefs::UserId},
                       {"camel_id", Camel().CamelId},
                       {"sub_id", Camel().CamelSubId},
                       {"skip", skip},
                       {"training", std::move(kind)}};
}

RequestData DeductCurrency(std::int32_t coins, std::int32_t gems) {
    return RequestData{{"coins", coins}, {"gems", gems}, {"id", UserPrefs::UserId}};
}

RequestData AddCurrency() { return RequestData{{"id", UserPrefs::UserId}, {"coins", 100}, {"gems", 0}}; }

RequestData UpdateName(std::int64_t camelId, std::int64_t subId, std::string name) {
    return RequestData{{"camel_id", camelId}, {"sub_id", subId}, {"id", UserPrefs::UserId}, {"name", std::move(name)}};
}

RequestData LogoModification(std::int32_t shape, std::int32_t color) {
    return RequestData{{"id", UserPrefs::UserId}, {"shape", shape}, {"color", color}};
}

std::string RaceMode(const CurrentRaceBO& race, bool online) {
    if (race.isEvent) return race.isDailyEvent ? "daily" : "weekly";
    if (online) return "multi";
    return race.isTournament ? "tournament" : "single";
}

RequestData Gameplay(CurrentRaceBO& race, bool online) {
    std::int32_t stamina = race.deductEnergy, health = race.deductHealth, cleanliness = race.deductCleaniness;
    if (race.isSkip) {
        race.deductGems += 50;
        race.deductCoins += 500;
        stamina = health = cleanliness = 0;
    }
    return RequestData{
        {"id", UserPrefs::UserId},        {"camel_id", Camel().CamelId}, {"camel_sub_id", Camel().CamelSubId},
        {"mode", RaceMode(race, online)}, {"stamina", stamina},          {"health", health},
        {"cleanliness", cleanliness},     {"gems", race.deductGems},     {"coins", race.deductCoins}};
}

RequestData GameplayUpdate(const CurrentRaceBO& race, bool online, std::int32_t place) {
    return RequestData{{"id", UserPrefs::UserId},   {"place", place},          {"mode", RaceMode(race, online)},
                       {"coins", race.rewardCoins}, {"gems", race.rewardGems}, {"xp", race.rewardXP}};
}

RequestData EventsAddRace(bool daily) {
    return RequestData{{"type", daily ? "daily" : "weekly"}, {"id", UserPrefs::UserId}};
}

RequestData Leaderboard() { return RequestData{{"id", UserPrefs::UserId}}; }

RequestData DailyRewards(std::int32_t day) { return RequestData{{"id", UserPrefs::UserId}, {"day", day}}; }

RequestData UpdateTutorial() { return RequestData{{"id", UserPrefs::UserId}, {"istutorial", false}}; }

RequestData UploadPhoto(ByteArray png) {
    return RequestData{{"id", UserPrefs::UserId}, {"profile_photo", std::move(png)}};
}

RequestData CreateOtp(std::string email) { return RequestData{{"id", UserPrefs::UserId}, {"email", std::move(email)}}; }

RequestData UpdateEmail(std::string email, std::string otp) {
    return RequestData{{"id", UserPrefs::UserId}, {"email", std::move(email)}, {"otp", std::move(otp)}};
}

RequestData UpdateUserName(std::string name) {
    return RequestData{{"id", UserPrefs::UserId}, {"name", std::move(name)}};
}

RequestData Forget(std::string email) { return RequestData{{"email", std::move(email)}}; }

RequestData ForgetPassword(std::string password, std::string email, std::string otp) {
    return RequestData{{"password", std::move(password)}, {"email", std::move(email)}, {"otp", std::move(otp)}};
}

RequestData ChangePassword(std::string oldPassword, std::string newPassword) {
    return RequestData{
        {"id", UserPrefs::UserId}, {"old_password", std::move(oldPassword)}, {"new_password", std::move(newPassword)}};
}

}  // namespace ServerRequests
