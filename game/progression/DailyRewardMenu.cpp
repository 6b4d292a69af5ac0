/*
 * Shows the six-day calendar from the stored profile and sends a claim when a day is pressed.
 * ButtonClicked notes the day and starts the request; UserProfileResponse then confirms the reward
 * and redraws the days, while ApiResponse shows the server's text instead. The two share rewardDay
 * and the loading screen, so the day must be noted before a reply comes in. Opening the screen
 * redraws the days without asking the server.
 */
#include "game/progression/DailyRewardMenu.h"

#include <spdlog/spdlog.h>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/AdsManager.h"
#include "game/shell/GameManager.h"

namespace {

using lookup::Child;
using lookup::SetActive;

}  // namespace

void DailyRewardMenu::Reflect(TypeBuilder<DailyRewardMenu>& t) {
    t.Field("day1_coins", &DailyRewardMenu::day1_coins, Required)
        .Field("day2_coins", &DailyRewardMenu::day2_coins, Required)
        .Field("day3_coins", &DailyRewardMenu::day3_coins, Required)
        .Field("day4_coins", &DailyRewardMenu::day4_coins, Required)
        .Field("day5_coins", &DailyRewardMenu::day5_coins, Required)
        .Field("day6_coins", &DailyRewardMenu::day6_coins, Required)
        .Field("DailyRewardPanel", &DailyRewardMenu::DailyRewardPanel)
        .Field("loadingScreen", &DailyRewardMenu::loadingScreen)
        .Field("okBtn", &DailyRewardMenu::okBtn, Required)
        .Field("closeBtn", &DailyRewardMenu::closeBtn, Required)
        .Field("rewardDay", &DailyRewardMenu::rewardDay);
}

// Hands out pointers to the fields themselves, with day k at index k - 1; the order here decides
// which button belongs to which day.
std::array<Ref<GameObject>*, DailyRewardMenu::kDays> DailyRewardMenu::Coins() {
    return {&day1_coins, &day2_coins, &day3_coins, &day4_coins, &day5_coins, &day6_coins};
}

// Reaches the button by climbing from the day's coin object to its parent, and gives null when
// either is missing. k must be 1 to 6, as the index is not checked.
GameObject* DailyRewardMenu::DayButton(int k) {
    GameObject* coins = Coins()[k - 1]->Get();
    Transform* parent = coins ? coins->transform().parent() : nullptr;
    return parent ? &parent->gameObject() : nullptr;
}

void DailyRewardMenu::Awake() {
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    // The click sound is ButtonClicked's own first step.
    for (int k = 1; k <= kDays; ++k) {
        GameObject* day = DayButton(k);
        if (!day) continue;
        // Copied so that the click handler owns its text and does not depend on the object's name
        // later.
        const std::string name = day->name;
        Bind(
            Ref<Button>(day->GetComponent<Button>()), [this, name] { ButtonClicked(name); }, Click::Silent);
    }
    Bind(
        okBtn, [this] { ButtonClicked("okBtn"); }, Click::Silent);
    Bind(
        closeBtn, [this] { ButtonClicked("closeBtn"); }, Click::Silent);
}

void DailyRewardMenu::OnEnable() { UpdateRewardStatus(); }

void DailyRewardMenu::OnDisable() {
    // The claim's coins leave with the screen: the timer that hides them ends with it, and
    // they would still cover the day when the calendar is next opened.
    for (Ref<GameObject>* coins : Coins()) Hide(*coins);
}

void DailyRewardMenu::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    if (name == "okBtn" || name == "closeBtn") {
        Hide(DailyRewardPanel ? DailyRewardPanel : Ref<GameObject>(&gameObject()));
        return;
    }
    // Accepts "day1" to "day6" and ignores other names, so the digit is a sure index below: "day3"
    // gives k = 3, coin object 2 and rewardDay 2. "day7" and "day10" stop here.
    if (name.size() != 4 || name.substr(0, 3) != "day" || name[3] < '1' || name[3] > '0' + kDays) return;
    const int k = name[3] - '0';
    Ref<GameObject> coins = *Coins()[k - 1];
    Show(coins);
    // Kept zero-based for daysBOs, while the request below sends the day counted from 1.
    rewardDay = k - 1;
    ShowLoading(loadingScreen, "Claiming Reward...\nPlease Wait");
    Send(ServerRequests::DailyRewards(k));
    const std::string player = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Name() : std::string();
    AdsManager::LogEvent(" User Get Daily Rewarded  Coins: ", {{" Daily_Reward Event ", player}});
    // The coins disappear after a second whether or not a reply has come. The lambda holds its own
    // copy of the reference, since the local one is gone by then.
    Invoke([coins] { Hide(coins); }, 1.0f);
}

// Amounts of zero or below count as not given. The Arabic texts come from translation terms, and
// for the combined one the coins are the first argument and the gems the second.
std::string DailyRewardMenu::RewardText(const DaysBO& day) {
    const bool arabic = Localization::IsArabic();
    const bool coins = day.rewardCoins > 0, gems = day.rewardGems > 0;
    const std::string c = std::to_string(day.rewardCoins), g = std::to_string(day.rewardGems);
    const auto term = [](const char* key, std::vector<std::string> args) {
        return Localization::Format(Localization::GetTranslation(key), args);
    };
    if (coins && gems) return arabic ? term("Gems_And_Coins", {c, g}) : c + " Coins & " + g + " Gems";
    if (coins) return arabic ? term("Coins_Only", {c}) : c + " Coins";
    if (gems) return arabic ? term("Gems_Only", {g}) : g + " Gems";
    return "";
}

void DailyRewardMenu::UserProfileResponse(const std::string&) {
    HideLoading(loadingScreen);
    const DailyRewardBO* reward = UserPrefs::dailyReward.get();
    DaysBO day;
    // The range check covers a reloaded profile with no calendar or a shorter one; the
    // default-made day is then used for the text.
    if (reward && reward->daysBOs && rewardDay >= 0 && rewardDay < static_cast<std::int32_t>(reward->daysBOs->size()))
        day = (*reward->daysBOs)[static_cast<std::size_t>(rewardDay)];
    const bool arabic = Localization::IsArabic();
    const std::string given = RewardText(day);
    // With no amount to name, the dialog confirms the claim in general words.
    if (given.empty()) {
        ShowDialog({"", ""}, {"You have successfully claimed Rewards!", "You have successfully claimed Rewards!"});
    } else {
        const std::string text =
            arabic ? Localization::Format(Localization::GetTranslation("You have successfully claimed {0}"), {given})
                   : "You have successfully claimed " + given;
        ShowDialog({"", ""}, {text, ""});
    }
    // Redrawn from the calendar now stored, so that a day marked claimed there loses its button at
    // once.
    UpdateRewardStatus();
}

void DailyRewardMenu::ApiResponse(const std::string& response) {
    // A refused claim leaves nothing to wait for.
    HideLoading(loadingScreen);
    ShowDialog(Words::InfoTitle, Words::SameKey(response));
}

void DailyRewardMenu::UpdateRewardStatus() {
    const DailyRewardBO* reward = UserPrefs::dailyReward.get();
    if (!reward || !reward->daysBOs) return;
    const auto& days = *reward->daysBOs;
    // Bounded by the buttons and by the list: a calendar of four days leaves the fifth and sixth
    // buttons untouched.
    for (int k = 1; k <= kDays && k <= static_cast<int>(days.size()); ++k) {
        const DaysBO& d = days[static_cast<std::size_t>(k - 1)];
        if (d.day != k) continue;  // a calendar out of step is left as the layout drew it
        GameObject* go = DayButton(k);
        if (!go) continue;
        auto* button = go->GetComponent<Button>();
        // A claimed day stays visible but cannot be pressed. Its label is switched on and its lock
        // removed from day 2 on; for day 1 neither object's visibility is changed.
        if (d.isClaimed) {
            if (button) button->interactable = false;
            if (GameObject* text = Child(go, "text")) {
                if (auto* t = text->GetComponent<Text>()) Localize::SetText(t, Localized("Claimed", "Claimed"));
                if (k >= 2) text->SetActive(true);
            }
            if (k >= 2) SetActive(Child(go, "locked"), false);
            continue;
        }
        // An open day shows what it gives, as the server says.
        if (GameObject* text = Child(go, "text"))
            if (auto* t = text->GetComponent<Text>()) Localize::SetText(t, RewardText(d));
        // With CurrentDay 3, unclaimed days 4 to 6 are disabled and their locks left alone, while
        // days 2 and 3 lose theirs. Day 1 is not compared with CurrentDay.
        if (k >= 2 && reward->CurrentDay < k) {
            if (button) button->interactable = false;
        } else if (k >= 2) {
            SetActive(Child(go, "locked"), false);
        }
    }
}
