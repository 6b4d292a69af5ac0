#pragma once
// The checks that stand between a player and a race, in the order the screens apply them,
// as plain functions of the profile, the camel and the race: the tiers screen's Continue
// (currency, racing age, medical check, jockey level, a chosen level) and the online
// lobby's gates of the main menu and the tiers screen.

#include <cstdint>
#include <string>

struct AttributesBO;
struct CurrentRaceBO;
class PlayerProfileBO;

namespace RaceGates {

enum class Gate {
    Passed,
    Currency,   // coins or gems below the race's reward amounts
    TooYoung,   // camel under 7
    TooOld,     // camel over 15
    Medical,    // the camel failed the medical check
    Jockey,     // the jockey's level is below what the level needs
    NoLevel,    // no level chosen since the last start: nothing happens
    Condition,  // lobby: health, energy or cleanliness below 30
    Coins,      // lobby: fewer than 500 coins
};

inline constexpr std::int32_t MinRacingAge = 7;
inline constexpr std::int32_t MaxRacingAge = 15;
inline constexpr float LobbyMinCondition = 30.0f;
inline constexpr std::int64_t LobbyCoins = 500;
// The paid skip of a failed medical report.
inline constexpr std::int64_t SkipGems = 50;
inline constexpr std::int64_t SkipCoins = 500;

// The camel in use: the entry of "CamelsOnSale" whose Id and SubId are the profile's
// currentHiredCamel. When none matches and `orFirst` is set, the category's first camel
// becomes the camel in use. Null when there is no such camel (or no profile).
AttributesBO* CurrentCamel(bool orFirst);

// The camel passes when its energy, health and cleanliness each cover the race's costs.
bool MedicalPasses(const AttributesBO& camel, const CurrentRaceBO& race);
// The jockey level a tier or tournament level needs: 0 for level 1, then 1 for 2..3,
// 2 for 4..5, 3 for 6..7, 4 for 8..9 and 5 for 10.
std::int32_t JockeyLevelNeeded(std::int32_t tierLevel);

struct ContinueInput {
    std::int64_t coins = 0, gems = 0;
    const CurrentRaceBO* race = nullptr;  // null: nothing chosen yet
    const AttributesBO* camel = nullptr;  // null: the player owns no camel
    bool isMedicalApproved = false;
    std::int32_t jockeyLevel = 0;
    bool levelSelected = false;
};
// The first gate of Continue that fails, or Passed. Without a race record there is
// nothing to check (NoLevel); without a camel the age and medical gates fail as for an
// unfit camel.
Gate CheckContinue(const ContinueInput& in);

// The online lobby's gates: racing age, condition, then (main menu only) 500 coins.
Gate CheckLobby(const AttributesBO* camel, std::int64_t coins, bool checkCoins);

// A gate's refusal dialog. `title`/`text` are shown in English; in Arabic the
// translations of `titleTerm`/`textTerm`, followed by `textTermSuffix`'s when not empty.
struct Refusal {
    const char* title;
    const char* text;
    const char* titleTerm;
    const char* textTerm;
    const char* textTermSuffix;
};
// Null for Passed, NoLevel and Medical (the medical report is its answer) and for Coins
// (the lobby's coin message differs by language: see the main menu).
const Refusal* RefusalOf(Gate gate);

// The refusal's title and text in the current language.
std::string RefusalTitle(const Refusal& r);
std::string RefusalText(const Refusal& r);

}  // namespace RaceGates
