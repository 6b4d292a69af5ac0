#pragma once
// The parameters of the race about to run or running (UserPrefs::currentRaceInfo). Race
// set-up and the events screen make a fresh one; the race scene changes its speed, whip
// and reward fields while it runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CurrentRaceBO {
    // Three venues in three lengths. The value is the venue's base (Al Marmoom 1,
    // Al Wathba 4, Al Rehma 7) plus 0, 1 or 2 for 4, 6 or 8 km.
    enum class Track : std::int32_t {
        None,
        AlMarmoom4KM,
        AlMarmoom6KM,
        AlMarmoom8KM,
        AlWathba4KM,
        AlWathba6KM,
        AlWathba8KM,
        AlRehma4KM,
        AlRehma6KM,
        AlRehma8KM,
    };

    std::int32_t numberOfStaminaSteps = 0;  // the whip budget
    std::int32_t numberOfStaminaStepsLeft = 0;
    float decreaseInSpeedRate = 0;
    float defaultCamelSpeed = 0;
    float currentSpeed = 0;
    float defaultIncreaseCamelSpeed = 0;  // jockey bonus included
    float uncertainityInAIStartSpeed = 0;
    bool isRaceStarted = false;
    std::int32_t tierNo = 0;
    std::int32_t tierLevel = 0;
    bool isTournament = false;
    std::int32_t sceneNo = 0;  // build index of the race scene
    std::string isCamelGender = "M";
    std::int32_t rewardCoins = 0;
    std::int32_t rewardGems = 0;
    std::int32_t rewardXP = 0;
    std::int32_t deductEnergy = 0;
    std::int32_t deductHealth = 0;
    std::int32_t deductCleaniness = 0;
    std::int32_t deductCoins = 0;
    std::int32_t deductGems = 0;
    bool isSkip = false;  // the pre-race medical report was skipped
    bool isEvent = false;
    bool isDailyEvent = false;
    // A race from the track selection: no fee, no prize, no report, no unlocking.
    bool isPractice = false;
    Track currentTrack = Track::None;
};

// "AlMarmoom4KM" and so on; "None" for None and for values outside the enumeration.
std::string_view ToString(CurrentRaceBO::Track track);
std::optional<CurrentRaceBO::Track> TrackFromName(std::string_view name);
