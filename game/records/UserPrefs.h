#pragma once
// The game's process-wide state between screens and scenes (static fields only), and the
// operations that move it to and from the device's preference store (PlayerPrefs).
//
// The race set-up operations (SelectTrack, setCurrentRaceInformation, MakeEventRace,
// GenerateBots, unlockLevel, ResetRaceInformation) are declared here and implemented by
// the race library (game/race/RaceSetup.cpp): link camelrace_game_race to use them.
//
// Everything runs on the main thread; nothing here is locked.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/AttributesBO.h"
#include "game/records/BillboardsBO.h"
#include "game/records/CurrentRaceBO.h"
#include "game/records/DailyRewardBO.h"
#include "game/records/EventsBO.h"
#include "game/records/PlayerProfileBO.h"
#include "game/records/PlayerPropertiesHandler.h"
#include "game/records/StoreBO.h"

struct Texture2D;

class UserPrefs {
public:
    UserPrefs() = delete;

    // The kind of online race being arranged.
    enum class Mode : std::int32_t { QUICK, PRIVATE, CUSTOM };

    // Whips a player may use in a tier race, by track length.
    static constexpr std::int32_t FourKmTrackWhips = 10;
    static constexpr std::int32_t SixKmTrackWhips = 15;
    static constexpr std::int32_t EightKmTrackWhips = 25;

    // Names of the stored preference keys.
    struct Keys {
        static constexpr const char* AuthToken = "AuthToken";
        static constexpr const char* Id = "id";
        static constexpr const char* CurrentCamelPrefs = "CurrentCamelPrefs";
        static constexpr const char* Language = "language";
        static constexpr const char* Sound = "Sound";
        static constexpr const char* Music = "Music";
        static constexpr const char* Vibration = "Vibration";
        static constexpr const char* Graphics = "Graphics";
        static constexpr const char* IsTutorial = "IsTutorial";
        static constexpr const char* TC_Consent = "TC_Consent";
        static constexpr const char* UnlockTiers = "UnlockTiers";
        static constexpr const char* UnlockTiersTournament = "UnlockTiersTournament";
        // "UnlockTier<n>Levels" and "UnlockTier<n>TLevels", n in decimal.
        static std::string UnlockTierLevels(std::int32_t tier);
        static std::string UnlockTierTLevels(std::int32_t tier);
    };

    // ---- State, in declared order -------------------------------------------------------
    static std::string AuthToken;  // empty: signed out. A secret: never log it.
    static std::shared_ptr<PlayerProfileBO> PlayerProfile;
    static std::shared_ptr<CurrentRaceBO> currentRaceInfo;  // null: no race set up
    static std::optional<std::vector<BillboardsBO>> billboardsInfo;
    static std::shared_ptr<DailyRewardBO> dailyReward;
    static std::shared_ptr<TotalEvents> totalEvents;
    static std::string UserId;
    static std::string PushToken;
    static std::vector<StoreBO> Store;  // one entry per category name
    static bool catalogueAnswered;      // an answer to "/store" was read since the state was reset, whatever it said
    static bool defaultCamelWaitsForCatalogue;  // a new account's camel in use is chosen once the catalogue is in
    static bool photoPickedHere;  // a photo picked on this device until its upload is answered: no download covers it
    static bool isNewInstance;          // true until the first automatic login of this run
    static bool sound;
    static bool language;  // true: English, false: Arabic
    static bool music;
    static bool vibration;
    static bool graphics;  // true: high quality
    static std::int32_t AdShowOnSingleRace;
    static std::int32_t AdShowOnTournamentRace;
    static std::int32_t AdShowOnMultiplayerRace;
    static std::int32_t AdShowOnTraining;
    static std::int32_t AdShowOnUpgrade;
    static std::int32_t AdShowOnSell;
    static std::shared_ptr<Texture2D> ProfilePicImg;
    static bool isStartedGame;  // a race has been played since the main menu was last shown
    static Mode modeSelected;
    static std::vector<std::string> botLists;       // names of computer opponents
    static std::vector<std::string> botCamelLists;  // their camels' names
    static std::vector<PlayerPropertiesHandler> bots;

    // ---- Start state and stored preferences (UserPrefs.cpp) -----------------------------
    // Puts every field above back to its value at process start (the store is not read or
    // touched; installed readers such as currentCamelLoader stay). Tests start from it, so
    // none depends on what an earlier one left behind.
    static void ResetState();
    static void InitDefaultValues();
    // Writes AuthToken and UserId to the store and saves it.
    static void SaveAccessToken();
    // Stores PlayerProfile->currentHiredCamel as "CurrentCamelPrefs" (not saved).
    static void SaveCurrentCamelPrefs();
    // Hands the stored "CurrentCamelPrefs" text, when present, to currentCamelLoader.
    static void LoadCurrentCamelPrefs();
    // The response parser's reader of that text. Records cannot reach the parser (it sits
    // above them), so the parser installs itself here at start-up.
    static std::function<void(const std::string&)> currentCamelLoader;
    // The "CurrentCamelPrefs" text of a camel record.
    static std::string CurrentCamelPrefsJson(const CurrentHiredCamelBO& camel);

    // The catalogue category named `itemName`, or nullptr.
    static StoreBO* FindStore(std::string_view itemName);

    // ---- Race set-up (game/race/RaceSetup.cpp) -------------------------------------------
    // A single or tournament race; tier and level 1 to 10, anything else changes nothing.
    static void SelectTrack(std::int32_t TierNo, std::int32_t LevelNo, bool isTournament);
    // `track` is a CurrentRaceBO::Track value. Online races pass (track, budget, 0.25, 0, 0, false).
    static void setCurrentRaceInformation(std::int32_t track, std::int32_t numberofstaminasteps,
                                          float decreasinspeedrate, std::int32_t tiernum, std::int32_t levelno,
                                          bool istournament);
    // The record of an event race on `camel` (the camel the events screen shows as current).
    // Not stored: the events screen puts it into currentRaceInfo.
    static std::shared_ptr<CurrentRaceBO> MakeEventRace(const EventsBO& event, bool isDailyEvent,
                                                        const AttributesBO& camel);
    // Replaces bots with `temp` new computer opponents.
    static void GenerateBots(std::int32_t temp);
    // After an offline race, with the player's finishing position (1-based).
    static void unlockLevel(std::int32_t pos);
    static void ResetRaceInformation();
};
