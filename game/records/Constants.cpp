/*
 * Holds the list of term keys and hands it out as a read-only view. The keys sit in one constant
 * array in this file's unnamed namespace, so other code reaches them through Constants::TermKeys.
 * Nothing here translates a key or pairs it with its English message; callers name message and key
 * together where they show text.
 */
#include "game/records/Constants.h"

#include <array>

namespace {
// These strings are lookup names, so case, spaces and punctuation count: "Info" and "Info_Booster"
// are separate keys, and some keys are whole sentences with their {0} included. Rewording one here
// does not change the text on screen; it names a different entry in the tables. The array takes
// its length from the list, so an added key needs no count changed.
constexpr std::string_view kTermKeys[] = {
    "Error", "Info", "Purchase_Successfully", "Try_Again_Later", "You don t have enough coins to purchase the item",
    "Upgraded_Data_Wait", "Upgraded_Data_Successfully!", "Selected", "Gems", "Coins",
    "Camel is too young for Racing.Minimum age to Race is 7 Years", "Age_boost_Avail",
    "You don't have enough {0} to utilise. Do you want to purchase for {1}",
    "Unable to join room at this moment. Please try again later!", "Training Completed", "Sold Successfully",
    "Selling Failed", "Select", "Not enough credit", "NEXT LEVEL", "Leaving Race Please Wait!",
    "Joinging Room.Please Wait!", "EffectOnCamel", "DontHaveCoinsToCreate", "Do you really want to exit game?",
    "upgrade_jockey_level", "You need {0} Coins for Training", "You have successfully claimed Rewards!",
    "You have successfully Claimed 100 Coins",
    "You can't consume this medicine. It will over-medicate your camel. Take any other medicine with less effect",
    "You can't consume this food. It will over-feed your camel. Take any other food with less effect", "VALUE",
    "User_Booster", "Upgrading Data. Please wait", "Unable to create room at this moment. Please try again later!",
    "Unable to connect at this moment. Please try again later!",
    "Unable to Connect to the Server.Please Try Again Later!", "Trying to connect to a server please wait.",
    "Training Failed", "Starts_In", "Select_Track", "Room not available at the moment. Please try again later!",
    "Room is full with maximum players you can't join the room.", "Required_Cleanliness", "Race_Coins_Gems",
    "Purchasing Age Booster in progress please wait", "Pause", "PRICE", "No_Age_Booster", "Need_Cleanliness",
    "Loading_Data_Wait", "Loading Race Please Wait!", "JoinRoomCoins", "Invitation Code:", "Info_Booster",
    "Increase_Camels_Age", "INCREASE IN SPEED", "Health_Impact", "Gems_Only", "Gems_And_Coins", "FailedLoadEvents",
    "ENERGY IMPACT", "DontHaveCoinsToJoin", "Do You Want to Unlock for {0}", "Do You Want to Skip Training for",
    "Data_Not_Available", "Current_Level", "Creating Room.Please Wait!", "CreateRoomCoins", "Create Quick Room",
    "Create Private Room", "Create Custom Room_1", "Congratulation", "Coins_Only", "Claimed",
    "Cannot connect to destination host", "Camels is too old for training. Maximum age for training is 15 years",
    "Camel is too old for Racing. Maximum age to Race is 15 Years", "CURRENT LEVEL: DEFAULT",
    "CURRENT INCREASED SPEED", "Buy", "Boost_Age", "Are you sure you want to leave the Game?",
    "Age Booster Not Available at the Moment!", "Camel_Health_Alert_1",
};
}  // namespace

// The span points straight at the static array, so nothing is copied and the view stays valid for
// the whole run.
std::span<const std::string_view> Constants::TermKeys() { return kTermKeys; }
