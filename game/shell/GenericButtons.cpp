/*
 * Mirrors the player's profile into the four header labels. OnEnable subscribes to the profile's
 * change events and then writes the present values once; OnDisable drops the subscriptions, so the
 * labels are only followed while the bar is enabled.
 */
#include "game/shell/GenericButtons.h"

#include <string>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/TextShaping.h"
#include "engine/ui/UI.h"
#include "game/records/UserPrefs.h"
#include "game/shell/ShellUi.h"

namespace {
// The direction is worked out anew on each write, so a label that held an Arabic name turns back
// when a Latin one follows. Left-to-right is the fallback handed to the detector.
void SetName(Text* t, const std::string& name) {
    if (!t) return;
    t->text = name;
    t->isRightToLeftText =
        TextShaping::DetectDirection(name, TextShaping::Direction::LeftToRight) == TextShaping::Direction::RightToLeft;
}
void SetNumber(Text* t, std::int64_t v) {
    if (t) t->text = std::to_string(v);
}
}  // namespace

void GenericButtons::Reflect(TypeBuilder<GenericButtons>& t) {
    t.Field("nameLbl", &GenericButtons::nameLbl, Required)
        .Field("coinsLbl", &GenericButtons::coinsLbl, Required)
        .Field("gemsLbl", &GenericButtons::gemsLbl, Required)
        .Field("rankLbl", &GenericButtons::rankLbl, Required);
}

void GenericButtons::OnEnable() {
    auto profile = UserPrefs::PlayerProfile;
    if (!profile) return;
    name_ = profile->OnNameChange.Subscribe([this](const std::string& n) { SetName(nameLbl.Get(), n); });
    coins_ = profile->OnCoinsChange.Subscribe([this](std::int64_t c) { SetNumber(coinsLbl.Get(), c); });
    gems_ = profile->OnGemsChange.Subscribe([this](std::int64_t g) { SetNumber(gemsLbl.Get(), g); });
    level_ = profile->OnLevelChange.Subscribe([this](std::int32_t l) { SetNumber(rankLbl.Get(), l); });
    // Changes made while the bar was disabled reached no handler here, so the labels are brought
    // up to date by hand.
    SetName(nameLbl.Get(), profile->Name());
    SetNumber(coinsLbl.Get(), profile->Coins());
    SetNumber(gemsLbl.Get(), profile->Gems());
    SetNumber(rankLbl.Get(), profile->Level());
}

void GenericButtons::OnDisable() {
    name_.Reset();
    coins_.Reset();
    gems_.Reset();
    level_.Reset();
}
