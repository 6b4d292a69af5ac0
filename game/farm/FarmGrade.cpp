/*
 * Turns the grade name in the profile into a number of stalls and shows that many children of
 * `stalls`, counted from the first.
 */
#include "game/farm/FarmGrade.h"

#include <array>
#include <string_view>

#include "engine/core/Core.h"
#include "game/records/UserPrefs.h"

int FarmGrade::StallsOf(std::string_view grade) {
    static constexpr std::array<std::string_view, 5> kGrades = {"Basic", "Medium", "Large", "VIP", "Unlimited"};
    // The order of the table is the rule: "Large" sits at index 2 and gives 3.
    for (std::size_t i = 0; i < kGrades.size(); ++i)
        if (kGrades[i] == grade) return static_cast<int>(i) + 1;
    return 1;
}

void FarmGrade::Show() {
    GameObject* root = stalls.Get();
    if (!root) return;
    const int n = StallsOf(UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->CurrentEzbaType : std::string());
    Transform& t = root->transform();
    for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(i < n);
}
