/*
 * Gathers the English wording as compile-time constants, so screens share one spelling of a
 * message and the struct needs no instance. A caller usually pairs a constant with its term key in
 * a Words value, which picks the language when its text is asked for. Messages with placeholders
 * are templates and must pass through formatting before they are shown. The constants and the key
 * list are not linked by code, so a change to one has to be carried to the other by hand.
 */
#pragma once
// The game's shared English messages, and the term keys that stand for messages in the
// localisation tables.
//
// A screen shows the English text when the current language is not Arabic, and otherwise
// the translation of the message's term key (Localization::GetTranslation). Placeholders
// {0}, {1} are filled by Localization::Format in both languages.

#include <span>
#include <string_view>

// The members point at string literals, which live as long as the program. That is what lets Words
// keep plain views of them without owning a copy.
struct Constants {
    static constexpr const char* None = "";
    static constexpr const char* Info = "Info";
    static constexpr const char* Error = "Error";
    static constexpr const char* EnterUsername = "Please Enter Username!";
    static constexpr const char* EnterName = "Please Enter Name!";
    static constexpr const char* EnterEmail = "Please Enter Email!";
    static constexpr const char* EnterPassword = "Please Enter Password!";
    static constexpr const char* CreatingAccount = "Creating Account....\nPlease Wait for a moment...";
    static constexpr const char* LogingInAccount = "Login into Account....\nPlease Wait...";
    static constexpr const char* LoadingData = "Loading Data...\nPlease Wait";
    static constexpr const char* ChangingName = "Changing Name...\nPlease Wait";
    static constexpr const char* ClaimingReward = "Claiming Reward...\nPlease Wait";
    // The line break is part of the message, and {0} takes the item's name; with "Reins" the first
    // line reads "Purchasing Reins in Progress...".
    static constexpr const char* PurchasingItem = "Purchasing {0} in Progress...\nPlease Wait";
    static constexpr const char* SellingItem = "Selling {0} in Progress...\nPlease Wait";
    static constexpr const char* PurchasedSuccessfully = "Purchased Successfully!";
    static constexpr const char* JockeyUpgradeSuccessfully = "Upgraded Successfully!";
    static constexpr const char* PurchasedUnSuccessfully = "Purchase UnSuccessfully!";
    static constexpr const char* SellingFailed = "Selling Failed!";
    static constexpr const char* SellingSuccessfull = "Sold Successfully!";
    static constexpr const char* NotEnoughCoins = "You dont have enough coins to purchase the Item";
    // This wording is also, character for character, one of the term keys. Editing the English
    // here leaves the key as it was, so the two would then differ.
    static constexpr const char* CoinsRequireForTraining = "You need {0} Coins for Training";
    static constexpr const char* PurchaseItem = "Do You Want to Unlock for\n {0}";
    static constexpr const char* NotEnoughCurrency = "You dont have enough Coins or Gems to purchase!";
    static constexpr const char* Skip = "Do You Want to Skip Training for\n {0}";
    static constexpr const char* RewardClaimed = "You have successfully claimed {0}";
    static constexpr const char* Congratulation = "Congratulation!";
    static constexpr const char* UpgradeData = "Upgrading Data...\nPlease Wait";
    static constexpr const char* UpgradeSuccessfully = "Upgraded Data Successfully!";
    static constexpr const char* UpgradeFailed = "Unable To Ugrade\nTry Again Later!";
    static constexpr const char* ChangeNameFailed = "Unable To Update Name\nTry Again Later!";
    static constexpr const char* ChangeNameSuccessfull = "Updated Name Successfully!";
    // The age is plain text and enforces nothing. A change to the age rule must also be made in
    // this message, in its racing counterpart and in the translations.
    static constexpr const char* CamelTooYoung =
        "Camel is too young for training.\nMinimum age for Training is 7 Years. You can boost camel age with Age "
        "Booster from My Farm";
    static constexpr const char* CamelTooOld = "Camel is too Old for training.\nMaximum age for Training is 15 Years";
    static constexpr const char* CamelTooYoungRace =
        "Camel is too young for Racing.\nMinimum age to Race is 7 Years. You can boost camel age with Age Booster "
        "from My Farm";
    static constexpr const char* CamelTooOldRace = "Camel is too Old for Racing.\nMaximum age to Race is 15 Years";
    // Two values are needed, in this order: {0} is what the player lacks and {1} is the price. The
    // matching term key has a space where this text has a line break, so this string cannot serve
    // as its own key.
    static constexpr const char* DontHaveResource =
        "You don't have enough {0} to utilise.\nDo you want to purchase for {1}";
    static constexpr const char* NoAgeBooster =
        "You don't have enough Age Booster to Boost Age\nDo you want to buy for {0}?";
    // The percent sign belongs to the text, so {1} takes the bare number: 15 gives "an effect of
    // 15% on Camel".
    static constexpr const char* EffectOnCamel = "Do you want to use {0}.\nIt has an effect of {1}% on Camel";
    static constexpr const char* UseAgeBooster = "Do you want to use Age Booster?";
    // The fee is written into the sentence instead of a placeholder, here and in JoinRoomCoins.
    // Charging another amount means editing both texts and their translations.
    static constexpr const char* CreateRoomCoins = "Do you want to create Race for 500 coins?";
    static constexpr const char* DontHaveCoinsToCreate = "You dont have enough coins to create a Race";
    static constexpr const char* DontHaveCoinsToJoin = "You dont have enough coins to Join a Race";
    static constexpr const char* JoinRoomCoins = "Do you want to join Race for 500 coins?";
    static constexpr const char* FailedToLoadEvents = "Sorry! Failed to load events. Try back later!";
    static constexpr const char* UpgradeJockey = "Please upgrade your jockey from UPGRADES to play race";

    // Every literal term key the code looks up; the tables hold each of them.
    static std::span<const std::string_view> TermKeys();
};
