/*
 * Defines the shared static state with its start values and carries the parts that outlive a run
 * to and from PlayerPrefs. ResetState restores the start values in memory alone, while
 * InitDefaultValues also reads the stored token, user id and options. The camel in use travels as
 * JSON text: it is written here but read back through currentCamelLoader, so that reader has to be
 * installed before InitDefaultValues runs, or a stored camel is not restored.
 */
#include "game/records/UserPrefs.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/platform/PlayerPrefs.h"

std::string UserPrefs::AuthToken;
// Starts as an empty record and is reset to one, not to null, because SaveCurrentCamelPrefs
// dereferences it without a check.
std::shared_ptr<PlayerProfileBO> UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
std::shared_ptr<CurrentRaceBO> UserPrefs::currentRaceInfo;
std::optional<std::vector<BillboardsBO>> UserPrefs::billboardsInfo;
std::shared_ptr<DailyRewardBO> UserPrefs::dailyReward;
std::shared_ptr<TotalEvents> UserPrefs::totalEvents;
std::string UserPrefs::UserId;
std::string UserPrefs::PushToken;
std::vector<StoreBO> UserPrefs::Store;
bool UserPrefs::isNewInstance = true;
bool UserPrefs::catalogueAnswered = false;
bool UserPrefs::defaultCamelWaitsForCatalogue = false;
bool UserPrefs::photoPickedHere = false;
bool UserPrefs::sound = true;
bool UserPrefs::language = true;
bool UserPrefs::music = false;
bool UserPrefs::vibration = true;
bool UserPrefs::graphics = true;
std::int32_t UserPrefs::AdShowOnSingleRace = 1;
std::int32_t UserPrefs::AdShowOnTournamentRace = 1;
std::int32_t UserPrefs::AdShowOnMultiplayerRace = 1;
std::int32_t UserPrefs::AdShowOnTraining = 1;
std::int32_t UserPrefs::AdShowOnUpgrade = 1;
std::int32_t UserPrefs::AdShowOnSell = 1;
std::shared_ptr<Texture2D> UserPrefs::ProfilePicImg;
bool UserPrefs::isStartedGame = false;
UserPrefs::Mode UserPrefs::modeSelected = UserPrefs::Mode::QUICK;
namespace {
// The static initialiser and ResetState both call this, so the start list is kept in one place.
std::vector<std::string> DefaultBotNames() {
    return {"James", "Big Papa", "Freddie", "Alfie", "Shoaib", "Jacob", "Leo", "Henry", "Psycho", "Noah", "Layla"};
}
std::vector<std::string> DefaultBotCamelNames() {
    return {"Phantom", "Freak", "Axe-Camel", "The Unholy", "Lynch",  "Ranger",
            "Clink",   "Colt",  "Cobra",     "Rigs",       "Bruise", "Venom"};
}
}  // namespace

std::vector<std::string> UserPrefs::botLists = DefaultBotNames();
std::vector<std::string> UserPrefs::botCamelLists = DefaultBotCamelNames();
std::vector<PlayerPropertiesHandler> UserPrefs::bots;
std::function<void(const std::string&)> UserPrefs::currentCamelLoader;

// The values repeat the initialisers above, so a start value changed there needs the same change
// here.
void UserPrefs::ResetState() {
    catalogueAnswered = false;
    defaultCamelWaitsForCatalogue = false;
    photoPickedHere = false;
    AuthToken.clear();
    PlayerProfile = std::make_shared<PlayerProfileBO>();
    currentRaceInfo.reset();
    billboardsInfo.reset();
    dailyReward.reset();
    totalEvents.reset();
    UserId.clear();
    PushToken.clear();
    Store.clear();
    isNewInstance = true;
    sound = true;
    language = true;
    music = false;
    vibration = true;
    graphics = true;
    AdShowOnSingleRace = AdShowOnTournamentRace = AdShowOnMultiplayerRace = 1;
    AdShowOnTraining = AdShowOnUpgrade = AdShowOnSell = 1;
    ProfilePicImg.reset();
    isStartedGame = false;
    modeSelected = Mode::QUICK;
    botLists = DefaultBotNames();
    botCamelLists = DefaultBotCamelNames();
    bots.clear();
}

std::string UserPrefs::Keys::UnlockTierLevels(std::int32_t tier) {
    return "UnlockTier" + std::to_string(tier) + "Levels";
}

// The extra T is all that keeps these keys apart: tier 3 gives "UnlockTier3TLevels" here and
// "UnlockTier3Levels" above.
std::string UserPrefs::Keys::UnlockTierTLevels(std::int32_t tier) {
    return "UnlockTier" + std::to_string(tier) + "TLevels";
}

// Unlike ResetState, this leaves the race, billboards, daily reward, events and bot lists as they
// are.
void UserPrefs::InitDefaultValues() {
    AuthToken = PlayerPrefs::GetString(Keys::AuthToken, "");
    UserId = PlayerPrefs::GetString(Keys::Id, "");
    PushToken = "";
    Store.clear();
    catalogueAnswered = false;
    defaultCamelWaitsForCatalogue = false;
    photoPickedHere = false;
    PlayerProfile = std::make_shared<PlayerProfileBO>();
    // Has to follow the new PlayerProfile: a record replaced afterwards would lose whatever the
    // reader had put into it.
    LoadCurrentCamelPrefs();
    isNewInstance = true;
    AdShowOnSingleRace = 1;
    AdShowOnTournamentRace = 1;
    AdShowOnMultiplayerRace = 1;
    AdShowOnTraining = 1;
    AdShowOnUpgrade = 1;
    AdShowOnSell = 1;
    ProfilePicImg.reset();
    // A key that was never stored falls back to its second argument, so on a fresh device music
    // alone is off.
    language = PlayerPrefs::GetInt(Keys::Language, 1) != 0;
    sound = PlayerPrefs::GetInt(Keys::Sound, 1) != 0;
    music = PlayerPrefs::GetInt(Keys::Music, 0) != 0;
    // Vibration and graphics are on for exactly 1, whereas the three above accept any non-zero
    // number: a stored 2 gives sound on but vibration off.
    vibration = PlayerPrefs::GetInt(Keys::Vibration, 1) == 1;
    graphics = PlayerPrefs::GetInt(Keys::Graphics, 1) == 1;
    modeSelected = Mode::QUICK;
    isStartedGame = false;
}

void UserPrefs::SaveAccessToken() {
    PlayerPrefs::SetString(Keys::AuthToken, AuthToken);
    PlayerPrefs::SetString(Keys::Id, UserId);
    PlayerPrefs::Save();
}

std::string UserPrefs::CurrentCamelPrefsJson(const CurrentHiredCamelBO& camel) {
    // ordered_json writes the keys in the order they are added; plain nlohmann::json would sort
    // them by name.
    nlohmann::ordered_json j;
    j["isCurrentlyHired"] = camel.isCurrentlyHired;
    j["CamelId"] = camel.CamelId;
    j["CamelSubId"] = camel.CamelSubId;
    j["JockeyId"] = camel.JockeyId;
    j["SaddleId"] = camel.SaddleId;
    j["ReinsId"] = camel.ReinsId;
    j["WallHangingsId"] = camel.WallHangingsId;
    j["WallTexturesId"] = camel.WallTexturesId;
    j["PotsId"] = camel.PotsId;
    return j.dump();
}

void UserPrefs::SaveCurrentCamelPrefs() {
    const std::string text = CurrentCamelPrefsJson(PlayerProfile->currentHiredCamel);
    PlayerPrefs::SetString(Keys::CurrentCamelPrefs, text);
    spdlog::info("{}: {}", Keys::CurrentCamelPrefs, text);
}

void UserPrefs::LoadCurrentCamelPrefs() {
    if (!PlayerPrefs::HasKey(Keys::CurrentCamelPrefs)) return;
    // Calling an empty std::function throws, so a missing reader is logged instead and the stored
    // text stays where it is.
    if (!currentCamelLoader) {
        spdlog::error("UserPrefs: no reader for \"{}\" is installed; call ParseManager::Install() at start-up",
                      Keys::CurrentCamelPrefs);
        return;
    }
    currentCamelLoader(PlayerPrefs::GetString(Keys::CurrentCamelPrefs, ""));
}

// Scans for an exact, case-sensitive match. The pointer leads into Store, so it must not be kept
// once the vector grows or is cleared.
StoreBO* UserPrefs::FindStore(std::string_view itemName) {
    for (StoreBO& s : Store)
        if (s.ItemName == itemName) return &s;
    return nullptr;
}
