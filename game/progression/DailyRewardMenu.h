#pragma once
// DailyRewardMenu: the daily reward screen (object "DailyReward"), opened over the main
// menu. Six day buttons, each claimable once from its day on; a claim is made on the
// server, then the profile is reloaded and the reward confirmed. Which day is current and
// what each day gives come with the profile (UserPrefs::dailyReward).
//
// Layout the screen reads: each day's coin animation object `day1_coins` .. `day6_coins`,
// whose parent is that day's button (named "day1" .. "day6") holding the label "text" and
// the lock overlay "locked"; the buttons "okBtn" and "closeBtn".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Reflect.h"
#include "game/records/DailyRewardBO.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class DailyRewardMenu : public MenuScreen, public ProfileReply, public ApiTextReply {
public:
    static constexpr int kDays = 6;

    Ref<GameObject> day1_coins, day2_coins, day3_coins, day4_coins, day5_coins, day6_coins;
    Ref<GameObject> DailyRewardPanel;  // hidden by ok and close; unset: the screen itself
    Ref<GameObject> loadingScreen;
    Ref<Button> okBtn, closeBtn;
    std::int32_t rewardDay = 0;  // index into daysBOs of the day being claimed

    // Every button of the screen passes its name: "day1" .. "day6", "okBtn", "closeBtn".
    void ButtonClicked(std::string_view name);
    void UserProfileResponse(const std::string& response) override;
    void ApiResponse(const std::string& response) override;
    void UpdateRewardStatus();

    // What a day gives, in the current language: "100 Coins", "5 Gems", "100 Coins & 5 Gems"
    // (or their Arabic), or "" when it gives neither.
    static std::string RewardText(const DaysBO& day);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<DailyRewardMenu>& t);

private:
    std::array<Ref<GameObject>*, kDays> Coins();
    GameObject* DayButton(int k);
};
