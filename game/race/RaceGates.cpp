/*
 * Decides whether a camel and its owner may enter a race, and supplies the words for a refusal.
 * The checks return the first gate that fails, so their order determines which message a player
 * sees. RefusalOf turns that gate into fixed texts and terms, and the last two functions pick the
 * language.
 */
#include "game/race/RaceGates.h"

#include "engine/platform/Localization.h"
#include "game/records/AttributesBO.h"
#include "game/records/Constants.h"
#include "game/records/CurrentRaceBO.h"
#include "game/records/UserPrefs.h"

namespace RaceGates {

// Finds the hired camel among the owned ones, matching both ids. With orFirst, a missing match
// hires the first camel by writing its ids to the profile, so the call is not a pure lookup. The
// pointer reaches into the store's list and lasts only while that list is unchanged.
AttributesBO* CurrentCamel(bool orFirst) {
    StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
    if (!own || own->Attributes.empty() || !UserPrefs::PlayerProfile) return nullptr;
    CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    for (AttributesBO& a : own->Attributes)
        if (hired.CamelId != 0 && a.Id == hired.CamelId && a.SubId == hired.CamelSubId) return &a;
    if (!orFirst) return nullptr;
    AttributesBO& first = own->Attributes.front();
    hired.CamelId = first.Id;
    hired.CamelSubId = first.SubId;
    return &first;
}

// Having exactly the amount the race deducts is enough.
bool MedicalPasses(const AttributesBO& camel, const CurrentRaceBO& race) {
    return camel.Energy >= static_cast<float>(race.deductEnergy) &&
           camel.Health >= static_cast<float>(race.deductHealth) && camel.CamelCleanliness >= race.deductCleaniness;
}

// Integer division gives the steps in between, so tier 7 needs level 3. From tier 10 the need
// stays at 5.
std::int32_t JockeyLevelNeeded(std::int32_t k) {
    if (k <= 1) return 0;
    if (k >= 10) return 5;
    return k / 2;  // 2..3 → 1, 4..5 → 2, 6..7 → 3, 8..9 → 4
}

// The race is tested first because the later checks read it. The medical result is passed in by
// the caller, not worked out here.
Gate CheckContinue(const ContinueInput& in) {
    if (!in.race) return Gate::NoLevel;
    if (in.coins < in.race->rewardCoins || in.gems < in.race->rewardGems) return Gate::Currency;
    // No camel counts as age 0 and so ends as TooYoung. Both age limits are themselves allowed.
    const std::int32_t age = in.camel ? in.camel->Age : 0;
    if (age < MinRacingAge) return Gate::TooYoung;
    if (age > MaxRacingAge) return Gate::TooOld;
    if (!in.isMedicalApproved) return Gate::Medical;
    if (in.jockeyLevel < JockeyLevelNeeded(in.race->tierLevel)) return Gate::Jockey;
    if (!in.levelSelected) return Gate::NoLevel;
    return Gate::Passed;
}

// The age and condition checks always apply, while coins matter only when the caller asks for
// them.
Gate CheckLobby(const AttributesBO* camel, std::int64_t coins, bool checkCoins) {
    if (!camel || camel->Age < MinRacingAge) return Gate::TooYoung;
    if (camel->Age > MaxRacingAge) return Gate::TooOld;
    if (camel->Health < LobbyMinCondition || camel->Energy < LobbyMinCondition ||
        static_cast<float>(camel->CamelCleanliness) < LobbyMinCondition)
        return Gate::Condition;
    if (checkCoins && coins < LobbyCoins) return Gate::Coins;
    return Gate::Passed;
}

// The entries are static, so the returned pointer stays valid. Medical, NoLevel, Coins and Passed
// yield null, which callers must handle before asking for a title or text.
const Refusal* RefusalOf(Gate gate) {
    static constexpr Refusal kCurrency{Constants::Error, "You don't have enough Coins/ Gems to play the race",
                                       Constants::Error, "Race_Coins_Gems", ""};
    static constexpr Refusal kYoung{Constants::Error, Constants::CamelTooYoungRace, Constants::Error,
                                    "Camel is too young for Racing.Minimum age to Race is 7 Years", "Age_boost_Avail"};
    static constexpr Refusal kOld{Constants::Error, Constants::CamelTooOldRace, Constants::Error,
                                  "Camel is too old for Racing. Maximum age to Race is 15 Years", ""};
    static constexpr Refusal kJockey{Constants::Error, Constants::UpgradeJockey, Constants::Error,
                                     "upgrade_jockey_level", ""};
    static constexpr Refusal kCondition{
        Constants::Info,
        "You need Minimum Camel Health: 30, Camel Energy: 30 and Camel Cleanliness: 30 to enter into Lobby!",
        Constants::Info, "Camel_Health_Alert_1", ""};
    switch (gate) {
        case Gate::Currency:
            return &kCurrency;
        case Gate::TooYoung:
            return &kYoung;
        case Gate::TooOld:
            return &kOld;
        case Gate::Jockey:
            return &kJockey;
        case Gate::Condition:
            return &kCondition;
        default:
            return nullptr;
    }
}

std::string RefusalTitle(const Refusal& r) {
    return Localization::IsArabic() ? Localization::GetTranslation(r.titleTerm) : std::string(r.title);
}

std::string RefusalText(const Refusal& r) {
    if (!Localization::IsArabic()) return r.text;
    std::string s = Localization::GetTranslation(r.textTerm);
    // Some refusals are built from two translated terms, joined here without a separator.
    if (r.textTermSuffix && *r.textTermSuffix) s += Localization::GetTranslation(r.textTermSuffix);
    return s;
}

}  // namespace RaceGates
