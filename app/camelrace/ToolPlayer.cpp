/*
 * Turns four command-line flags into the static player state that races read. AddFlags binds the
 * fields, Problem checks the parsed values, and SetUp then writes a fresh profile and catalogue
 * into UserPrefs, discarding what was there.
 */
#include "app/camelrace/ToolPlayer.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "game/records/UserPrefs.h"

void ToolPlayer::AddFlags(CLI::App& cmd) {
    cmd.add_option("--camel-speed", camelSpeed, "The camel's base speed")->capture_default_str();
    cmd.add_option("--gender", gender, "The camel's gender, M or F")->capture_default_str();
    cmd.add_option("--change-in-speed", changeInSpeed, "The race's speed increment before the jockey bonus")
        ->capture_default_str();
    cmd.add_option("--jockey-speed", jockeySpeed, "Jockey bonus in percent")->capture_default_str();
}

std::string ToolPlayer::Problem() const {
    if (gender != "M" && gender != "F") return "--gender must be M or F, not \"" + gender + "\"";
    // The negated test also refuses NaN, which a plain "at most 0" would let through.
    if (!(camelSpeed > 0.0f) || camelSpeed > 1000.0f) return "--camel-speed must be above 0 and at most 1000";
    return {};
}

AttributesBO ToolPlayer::SetUp() const {
    AttributesBO camel;
    camel.Id = 4000;  // the first catalogue camel: it wears the first coat
    camel.SubId = 1;
    camel.Name = "Camel";
    camel.Speed = camelSpeed;
    camel.Gender = gender;

    UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    UserPrefs::PlayerProfile->ChangeInSpeed = changeInSpeed;
    UserPrefs::PlayerProfile->CurrentJockeySpeed = jockeySpeed;
    // The hired camel is named by Id and SubId, so both must match the entry put into the store
    // below.
    CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.isCurrentlyHired = true;
    hired.CamelId = camel.Id;
    hired.CamelSubId = camel.SubId;

    UserPrefs::Store.clear();
    UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {camel}});
    return camel;
}
