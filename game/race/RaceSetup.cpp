/*
 * Works out a race's track, whip budget, speed decay, prizes and costs, and keeps them in one
 * CurrentRaceBO record. For a tier race, SelectTrack reads a table cell and
 * setCurrentRaceInformation adds the hired camel and the prizes, then replaces currentRaceInfo. A
 * practice race takes the same path with tier and level 0 and afterwards clears the money and care
 * costs. MakeEventRace fills a record from the event instead and returns it without touching
 * currentRaceInfo. PlayerProfile must be set before any of these run, and unlockLevel needs the
 * record that ResetRaceInformation drops.
 */
#include "game/race/RaceSetup.h"

#include <spdlog/spdlog.h>

#include "engine/core/Random.h"
#include "engine/platform/PlayerPrefs.h"

using Track = CurrentRaceBO::Track;

namespace {

// One cell of the tier tables: the track value and the whip budget. The budget mostly
// follows the length but not always (tier 5 level 3 is 6 km with 25 whips), so both are
// data.
struct Cell {
    // A Track value held as a number, 1 to 9 in both tables; setCurrentRaceInformation casts it to
    // the enumeration.
    std::int8_t track;
    // Also decides the decay: SelectTrack gives the slower rate to a cell whose budget equals
    // EightKmTrackWhips, whatever the track's length.
    std::int8_t whips;
};

// [tier - 1][level - 1]
constexpr Cell kSingleRaces[10][10] = {
    {{1, 10}, {1, 10}, {4, 10}, {4, 10}, {7, 10}, {7, 10}, {1, 10}, {1, 10}, {4, 10}, {4, 10}},  // tier 1
    {{2, 15}, {2, 15}, {7, 15}, {7, 15}, {4, 10}, {4, 10}, {7, 10}, {7, 10}, {2, 15}, {2, 15}},  // tier 2
    {{5, 15}, {5, 15}, {2, 15}, {2, 15}, {7, 15}, {7, 15}, {1, 15}, {1, 15}, {5, 15}, {5, 15}},  // tier 3
    {{8, 15}, {8, 15}, {5, 15}, {5, 15}, {8, 15}, {8, 15}, {4, 15}, {4, 15}, {2, 15}, {2, 15}},  // tier 4
    {{3, 25}, {3, 25}, {8, 25}, {8, 25}, {5, 15}, {5, 15}, {8, 15}, {8, 15}, {3, 25}, {3, 25}},  // tier 5
    {{6, 25}, {6, 25}, {2, 25}, {2, 25}, {3, 25}, {3, 25}, {8, 15}, {8, 15}, {6, 25}, {6, 25}},  // tier 6
    {{9, 25}, {9, 25}, {6, 25}, {6, 25}, {3, 25}, {3, 25}, {8, 25}, {8, 25}, {9, 25}, {9, 25}},  // tier 7
    {{3, 25}, {3, 25}, {6, 25}, {6, 25}, {9, 25}, {9, 25}, {3, 25}, {3, 25}, {6, 25}, {6, 25}},  // tier 8
    {{6, 25}, {6, 25}, {3, 25}, {3, 25}, {9, 25}, {9, 25}, {3, 25}, {3, 25}, {6, 25}, {6, 25}},  // tier 9
    {{9, 25}, {9, 25}, {6, 25}, {6, 25}, {3, 25}, {3, 25}, {9, 25}, {9, 25}, {6, 25}, {6, 25}},  // tier 10
};

// Tournaments run levels 1 to 3; the rest of each row is defined all the same.
constexpr Cell kTournamentRaces[10][10] = {
    {{1, 10}, {1, 10}, {4, 10}, {4, 10}, {7, 10}, {7, 10}, {1, 10}, {1, 10}, {4, 10}, {4, 10}},  // tier 1
    {{7, 10}, {7, 10}, {2, 15}, {4, 10}, {4, 10}, {4, 10}, {7, 10}, {7, 10}, {4, 10}, {4, 10}},  // tier 2
    {{2, 15}, {8, 15}, {8, 15}, {5, 15}, {5, 15}, {5, 15}, {7, 10}, {7, 10}, {5, 15}, {5, 15}},  // tier 3
    {{5, 15}, {5, 15}, {3, 25}, {2, 15}, {2, 15}, {2, 15}, {5, 15}, {5, 15}, {2, 15}, {2, 15}},  // tier 4
    {{8, 15}, {2, 15}, {6, 25}, {5, 15}, {5, 15}, {5, 15}, {8, 15}, {8, 15}, {5, 15}, {5, 15}},  // tier 5
    {{3, 25}, {3, 25}, {6, 25}, {3, 25}, {3, 25}, {3, 25}, {8, 15}, {8, 15}, {3, 25}, {3, 25}},  // tier 6
    {{6, 25}, {6, 25}, {9, 25}, {6, 25}, {6, 25}, {6, 25}, {9, 25}, {9, 25}, {6, 25}, {6, 25}},  // tier 7
    {{9, 25}, {9, 25}, {3, 25}, {6, 25}, {6, 25}, {6, 25}, {9, 25}, {9, 25}, {6, 25}, {6, 25}},  // tier 8
    {{6, 25}, {9, 25}, {3, 25}, {6, 25}, {6, 25}, {6, 25}, {9, 25}, {9, 25}, {6, 25}, {6, 25}},  // tier 9
    {{6, 25}, {9, 25}, {3, 25}, {6, 25}, {6, 25}, {6, 25}, {9, 25}, {9, 25}, {6, 25}, {6, 25}},  // tier 10
};

// Scene build index by track value; None (0) has no scene.
constexpr std::int32_t kSceneOfTrack[10] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3};

constexpr float kTierRateLongBudget = 0.15f;  // 25-whip races decay slower
constexpr float kRateDefault = 0.25f;
constexpr float kAIStartSpread = 2.0f;

// PrizesFor fills this by position, so the order of the fields must stay in step with its brace
// lists.
struct Prizes {
    std::int64_t rewardCoins, rewardGems, rewardXP, deductCoins, deductGems, deductHealth, deductCleaniness,
        deductEnergy;
};

// Computed in 64 bits so that no argument can overflow; results fit the record's ints for
// every tier and level the game uses.
Prizes PrizesFor(std::int64_t t, std::int64_t l, bool tournament) {
    // Tournament prizes and fees depend on the tier alone; the level only adds to the care costs.
    // Tier 2 level 3 pays 1000 coins, 8 * 2 = 16 gems and 14 XP, charges 500 coins and 8 gems, and
    // costs 38 health, 38 cleanliness and 43 energy.
    if (tournament) return {500 * t, 8 * t, 2 * t + 10, 250 * t, 4 * t, 5 * t + l + 25, 5 * t + l + 25, 5 * t + l + 30};
    // Needs its own case because the tier formula below would give 0 coins for tier and level 0.
    if (t == 0 && l == 0)  // online
        return {1000, 0, 0, 500, 0, 30, 30, 30};
    // Coins grow with tier times level: tier 2 level 3 pays 150 * 2 * 3 = 900 and charges 450,
    // with 6 gems each way, 7 XP and care costs of 28, 28 and 33.
    return {150 * t * l, 2 * l, 2 * t + 3, 75 * t * l, 2 * l, 5 * t + l + 15, 5 * t + l + 15, 5 * t + l + 20};
}

// Picks the player's camel out of "CamelsOnSale", making the first one current when the
// hired camel is not among them. Returns nullptr when there are no own camels.
const AttributesBO* HiredCamel(PlayerProfileBO& profile) {
    // The returned pointer points into this store's list, so use it before the list changes.
    StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
    if (own == nullptr || own->Attributes.empty()) return nullptr;
    CurrentHiredCamelBO& hired = profile.currentHiredCamel;
    // Both ids must agree, since several owned camels can share one catalogue id.
    auto matches = [&hired](const AttributesBO& a) { return a.Id == hired.CamelId && a.SubId == hired.CamelSubId; };
    for (const AttributesBO& a : own->Attributes)
        if (matches(a)) return &a;
    // The fallback is written to the profile, so setting up a race can change which camel the
    // player has hired.
    const AttributesBO& first = own->Attributes.front();
    hired.CamelId = first.Id;
    hired.CamelSubId = first.SubId;
    return &first;
}

// Draws one item of the category with equal chances and returns its id, or 0 when the category is
// missing or empty.
std::int64_t DrawId(const char* category) {
    const StoreBO* s = UserPrefs::FindStore(category);
    if (s == nullptr || s->Attributes.empty()) {
        spdlog::warn("GenerateBots: the catalogue has no \"{}\" items; opponents get none", category);
        return 0;
    }
    // The range includes both ends, so the upper one is size - 1; the check above keeps it from
    // becoming -1.
    const auto last = static_cast<std::int64_t>(s->Attributes.size()) - 1;
    return s->Attributes[static_cast<std::size_t>(Random::Shared().RangeInclusive(std::int64_t{0}, last))].Id;
}

// Returns a reference into the list, or to a static empty string when the list is empty, so the
// reference never points to a temporary.
const std::string& DrawName(const std::vector<std::string>& names) {
    static const std::string none;
    if (names.empty()) return none;
    const auto last = static_cast<std::int64_t>(names.size()) - 1;
    return names[static_cast<std::size_t>(Random::Shared().RangeInclusive(std::int64_t{0}, last))];
}

}  // namespace

namespace RaceSetup {

// The cast lets a venue number outside 1 to 3 arrive here; it gives None, as an unknown length
// does.
Track TrackFor(Venue venue, std::int32_t lengthKm) {
    const auto v = static_cast<std::int32_t>(venue);
    if (v < 1 || v > 3) return Track::None;
    std::int32_t offset;
    switch (lengthKm) {
        case 4:
            offset = 0;
            break;
        case 6:
            offset = 1;
            break;
        case 8:
            offset = 2;
            break;
        default:
            return Track::None;
    }
    // Each venue owns three consecutive values. Venue 2 at 6 km gives 1 + 3 * 1 + 1 = 5; LengthOf
    // undoes the length part.
    return static_cast<Track>(1 + 3 * (v - 1) + offset);
}

std::int32_t SceneFor(Track track) {
    const auto i = static_cast<std::int32_t>(track);
    return (i >= 0 && i < 10) ? kSceneOfTrack[i] : 0;
}

std::int32_t OnlineWhipBudget(std::int32_t lengthKm) {
    if (lengthKm == 8) return 20;
    if (lengthKm == 6) return 15;
    return 8;
}

// Matching is case-sensitive, and "wathba" is tried before "rehma", so a name holding both goes to
// AlWathba.
std::optional<Venue> EventVenue(std::string_view trackName) {
    if (trackName == "marmoom") return Venue::AlMarmoom;
    if (trackName.find("wathba") != std::string_view::npos) return Venue::AlWathba;
    if (trackName.find("rehma") != std::string_view::npos) return Venue::AlRehma;
    return std::nullopt;
}

// The jockey's speed acts as a percentage: an increment of 2 with jockey speed 25 gives 2 + 2 *
// 0.25 = 2.5.
float IncreaseWithJockey(float changeInSpeed, std::int32_t jockeySpeed) {
    const float j = static_cast<float>(jockeySpeed);
    return changeInSpeed + changeInSpeed * (j / 100.0f);
}

std::int32_t LengthOf(Track track) {
    const auto i = static_cast<std::int32_t>(track);
    if (i < 1 || i > 9) return 0;
    // The remainder is the place within the venue's three lengths: track 5 gives 4 + 2 * (4 % 3) =
    // 6 km.
    return 4 + 2 * ((i - 1) % 3);
}

bool SetUpPracticeRace(Track track) {
    const std::int32_t km = LengthOf(track);
    if (km == 0) return false;
    // The budget follows the length strictly here, unlike in the tier tables; km can only be 4, 6
    // or 8 at this point.
    const std::int32_t whips = km == 8   ? UserPrefs::EightKmTrackWhips
                               : km == 6 ? UserPrefs::SixKmTrackWhips
                                         : UserPrefs::FourKmTrackWhips;
    const float rate = whips == UserPrefs::EightKmTrackWhips ? kTierRateLongBudget : kRateDefault;
    // Tier and level 0 keep the race out of everything that belongs to a career race
    // (cut-scene, unlocking, analytics of levels).
    UserPrefs::setCurrentRaceInformation(static_cast<std::int32_t>(track), whips, rate, 0, 0, false);
    CurrentRaceBO& race = *UserPrefs::currentRaceInfo;
    // This has to follow the call above, which fills in the online prizes and costs for tier and
    // level 0, such as 1000 coins won and 500 charged.
    race.rewardCoins = race.rewardGems = race.rewardXP = 0;
    race.deductCoins = race.deductGems = 0;
    race.deductEnergy = race.deductHealth = race.deductCleaniness = 0;
    race.isPractice = true;
    return true;
}

}  // namespace RaceSetup

void UserPrefs::SelectTrack(std::int32_t TierNo, std::int32_t LevelNo, bool isTournament) {
    // Anything outside 1 to 10 would index past the tables; such a call leaves currentRaceInfo as
    // it was.
    if (TierNo < 1 || TierNo > 10 || LevelNo < 1 || LevelNo > 10) return;
    // Tier 5 level 3 reads row 4, column 2. As a single race that is track 8 with 25 whips; as a
    // tournament it is track 6 with 25 whips.
    const Cell cell = (isTournament ? kTournamentRaces : kSingleRaces)[TierNo - 1][LevelNo - 1];
    const float rate = cell.whips == EightKmTrackWhips ? kTierRateLongBudget : kRateDefault;
    setCurrentRaceInformation(cell.track, cell.whips, rate, TierNo, LevelNo, isTournament);
}

// Builds a fresh record and publishes it only in the last step, so currentRaceInfo never shows a
// half-filled race. Code that still shares the previous record keeps the old values.
void UserPrefs::setCurrentRaceInformation(std::int32_t track, std::int32_t numberofstaminasteps,
                                          float decreasinspeedrate, std::int32_t tiernum, std::int32_t levelno,
                                          bool istournament) {
    auto race = std::make_shared<CurrentRaceBO>();
    PlayerProfileBO& profile = *PlayerProfile;

    // HiredCamel may also correct the profile's hired camel, so the speed and gender copied here
    // belong to the camel the profile names afterwards.
    if (const AttributesBO* camel = HiredCamel(profile)) {
        race->defaultCamelSpeed = camel->Speed;
        race->currentSpeed = camel->Speed;
        race->isCamelGender = camel->Gender;
    } else {
        // The catalogue is loaded before any race can be chosen; should it be missing, the
        // race still sets up, on the record's default speed and gender.
        spdlog::warn(
            "Race set-up: the player owns no camels (\"CamelsOnSale\" missing or empty); "
            "using default camel speed and gender");
    }

    const Prizes p = PrizesFor(tiernum, levelno, istournament);
    race->rewardCoins = static_cast<std::int32_t>(p.rewardCoins);
    race->rewardGems = static_cast<std::int32_t>(p.rewardGems);
    race->rewardXP = static_cast<std::int32_t>(p.rewardXP);
    race->deductCoins = static_cast<std::int32_t>(p.deductCoins);
    race->deductGems = static_cast<std::int32_t>(p.deductGems);
    race->deductHealth = static_cast<std::int32_t>(p.deductHealth);
    race->deductCleaniness = static_cast<std::int32_t>(p.deductCleaniness);
    race->deductEnergy = static_cast<std::int32_t>(p.deductEnergy);

    race->currentTrack = static_cast<Track>(track);
    race->decreaseInSpeedRate = decreasinspeedrate;
    race->numberOfStaminaSteps = numberofstaminasteps;
    race->numberOfStaminaStepsLeft = numberofstaminasteps;
    race->tierNo = tiernum;
    race->tierLevel = levelno;
    race->isTournament = istournament;
    race->uncertainityInAIStartSpeed = kAIStartSpread;
    race->isRaceStarted = false;
    // The jockey bonus is worked out once, here; a later change of jockey does not reach this
    // record.
    race->defaultIncreaseCamelSpeed = RaceSetup::IncreaseWithJockey(profile.ChangeInSpeed, profile.CurrentJockeySpeed);
    race->sceneNo = RaceSetup::SceneFor(race->currentTrack);

    currentRaceInfo = std::move(race);
}

// The caller supplies the camel, so the hired camel in the profile is neither read nor changed,
// and the caller decides what to do with the returned record.
std::shared_ptr<CurrentRaceBO> UserPrefs::MakeEventRace(const EventsBO& event, bool isDailyEvent,
                                                        const AttributesBO& camel) {
    auto race = std::make_shared<CurrentRaceBO>();
    const PlayerProfileBO& profile = *PlayerProfile;

    race->defaultCamelSpeed = camel.Speed;
    race->currentSpeed = camel.Speed;
    race->isCamelGender = camel.Gender;
    race->defaultIncreaseCamelSpeed = RaceSetup::IncreaseWithJockey(profile.ChangeInSpeed, profile.CurrentJockeySpeed);

    race->rewardCoins = event.coinsReward;
    race->rewardGems = event.gemsReward;
    race->rewardXP = event.xpReward;
    // What the event requires for entry is recorded as the race's cost.
    race->deductCoins = event.coinsRequired;
    race->deductGems = event.gemsRequired;
    // One event figure, healthRequired, sets all three care costs.
    race->deductHealth = event.healthRequired;
    race->deductEnergy = event.healthRequired;
    race->deductCleaniness = event.healthRequired;

    const auto venue = RaceSetup::EventVenue(event.trackName);
    // An unknown name or a length other than 4, 6 or 8 km leaves the track at None, and SceneFor
    // then gives scene 0.
    race->currentTrack = venue ? RaceSetup::TrackFor(*venue, event.trackLength) : Track::None;

    // The budget comes from the event's length even when no track was found: 5 km, for example,
    // gives 8 whips. The decay below stays at the default for every length.
    const std::int32_t whips = RaceSetup::OnlineWhipBudget(event.trackLength);
    race->numberOfStaminaSteps = whips;
    race->numberOfStaminaStepsLeft = whips;
    race->decreaseInSpeedRate = kRateDefault;
    race->uncertainityInAIStartSpeed = kAIStartSpread;
    race->tierNo = 0;
    race->tierLevel = 0;
    race->isTournament = false;
    race->isRaceStarted = false;
    race->isEvent = true;
    race->isDailyEvent = isDailyEvent;
    race->sceneNo = RaceSetup::SceneFor(race->currentTrack);
    return race;
}

// Replaces the whole list of bots; a count of 0 or less leaves it empty. Draws are independent, so
// two bots can share a name or gear.
void UserPrefs::GenerateBots(std::int32_t temp) {
    bots.clear();
    // Only "Reins" decides whether gear is drawn at all; a missing "Saddle" or "Jockies" category
    // still gives id 0 and a warning for each bot.
    const bool withGear = FindStore("Reins") != nullptr;
    // Bots range from level 1 to nine above the player: at level 12 they get 1 to 21. The sum is
    // made in 64 bits so it cannot overflow.
    const std::int64_t topLevel = static_cast<std::int64_t>(PlayerProfile->Level()) + 9;
    for (std::int32_t i = 0; i < temp; ++i) {
        PlayerPropertiesHandler bot;
        bot.PlayerLevel = static_cast<std::int32_t>(Random::Shared().RangeInclusive(std::int64_t{1}, topLevel));
        bot.CamelName = DrawName(botCamelLists);
        bot.Name = DrawName(botLists);
        bot.UserId = "BOT";
        if (withGear) {
            bot.ReinsId = DrawId("Reins");
            bot.SaddleId = DrawId("Saddle");
            bot.JockeyId = DrawId("Jockies");
        }
        bots.push_back(std::move(bot));
    }
}

// Raises at most one level counter per call, and looks at the tier only when none was raised. A
// pos above 3 or an absent race record changes nothing.
void UserPrefs::unlockLevel(std::int32_t pos) {
    if (pos > 3 || !currentRaceInfo) return;
    const std::int32_t t = currentRaceInfo->tierNo;
    const std::int32_t l = currentRaceInfo->tierLevel;
    const std::string levelsKey = Keys::UnlockTierLevels(t);
    const std::string tLevelsKey = Keys::UnlockTierTLevels(t);

    // The counter holds the highest open level, so only a race at exactly that level raises it:
    // level 4 with the counter at 4 opens 5, while replaying level 2 opens nothing. The limits
    // stop it at 10 here and at 3 for tournaments.
    if (!currentRaceInfo->isTournament && l <= 9) {
        if (l == PlayerPrefs::GetInt(levelsKey, 1)) {
            PlayerPrefs::SetInt(levelsKey, l + 1);
            PlayerPrefs::Save();
            return;
        }
    } else if (currentRaceInfo->isTournament && l < 3) {
        if (l == PlayerPrefs::GetInt(tLevelsKey, 1)) {
            PlayerPrefs::SetInt(tLevelsKey, l + 1);
            PlayerPrefs::Save();
            return;
        }
    }

    // No counter was raised: the tier opens the next one once all its levels are open.
    if (PlayerPrefs::GetInt(tLevelsKey, 0) == 3 && PlayerPrefs::GetInt(levelsKey, 1) == 10 &&
        t == PlayerPrefs::GetInt(Keys::UnlockTiers, 1)) {
        // Opening level 10 returns above, so it takes a further race in the tier to get here.
        // Because the tier must equal the counter, replaying an older tier cannot open another
        // one.
        PlayerPrefs::SetInt(Keys::UnlockTiers, PlayerPrefs::GetInt(Keys::UnlockTiers, 1) + 1);
        const std::string nextLevelsKey = Keys::UnlockTierLevels(t + 1);
        // Written only when the next tier has no counter yet, so progress already stored there is
        // kept.
        if (PlayerPrefs::GetInt(nextLevelsKey, 0) == 0) PlayerPrefs::SetInt(nextLevelsKey, 1);
    }
    PlayerPrefs::Save();
}

// Gives up this reference only; the record lives on while other code shares it. Until the next
// set-up, unlockLevel returns at once.
void UserPrefs::ResetRaceInformation() { currentRaceInfo.reset(); }
