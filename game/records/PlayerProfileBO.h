#pragma once
// The signed-in player (UserPrefs::PlayerProfile).
//
// Name, coins, gems and level change only through the notifying setters, so the header
// bar of every menu follows at once:
//
//   Subscription s = profile.OnCoinsChange.Subscribe([](std::int64_t c) { ... });
//   profile.SetCoins(120);   // stores 120, then calls each handler in subscription order
//   profile.SetCoins(120);   // equal value: nothing happens
//
// Handlers run after the field holds the new value. A profile owns events, which cannot be
// copied or moved, so it lives behind a std::shared_ptr.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/records/CurrentHiredCamelBO.h"
#include "game/records/InventoryBO.h"

class PlayerProfileBO {
public:
    PlayerProfileBO() = default;
    PlayerProfileBO(const PlayerProfileBO&) = delete;
    PlayerProfileBO& operator=(const PlayerProfileBO&) = delete;

    // The properties `Name`, `Coins`, `Gems` and `Level`.
    const std::string& Name() const { return name; }
    std::int64_t Coins() const { return coins; }
    std::int64_t Gems() const { return gems; }
    std::int32_t Level() const { return level; }
    void SetName(const std::string& value);
    void SetCoins(std::int64_t value);
    void SetGems(std::int64_t value);
    void SetLevel(std::int32_t value);

    std::string UserId;

private:
    std::string name;

public:
    std::string Email;
    std::string UserName;
    std::string ProfilePic;                         // link; setting it from a response starts the photo download
    static constexpr std::int32_t LogoShapes = 6;   // shapes 0 to 5
    static constexpr std::int32_t LogoColors = 14;  // colours 1 to 14
    std::int32_t LogoShape = 0;
    std::int32_t LogoColor = 1;   // 1 to 14
    std::string Country;          // names the flag picture shown beside the player
    std::string CurrentEzbaType;  // "Basic", "Medium", "Large", "VIP", "Unlimited"
    std::int32_t CurrentEzbaLimit = 0;
    std::int32_t CurrentEzbaId = 0;
    std::int32_t NextEzbaId = 0;  // 0: no further upgrade
    std::string PushToken;
    std::int32_t CurrentJockeyLevel = 0;
    std::int32_t CurrentJockeySpeed = 0;  // percent on top of the race's speed increment
    std::int32_t CurrentJockeyId = 0;
    std::int32_t NextJockeyId = 0;  // 0: none
    float ChangeInSpeed = 0;        // the race's speed increment before the jockey bonus
    std::string RankTitle;
    std::int64_t TotalXp = 0;
    std::int32_t TierNo = 0;
    std::int32_t SubTier = 0;

private:
    std::int64_t coins = 0;
    std::int64_t gems = 0;
    std::int32_t level = 0;

public:
    std::int32_t RacesWon = 0;
    std::int32_t RacesLost = 0;
    std::int32_t tournamentWon = 0;
    std::int32_t tournamentTotal = 0;
    std::vector<InventoryBO> Inventory;
    CurrentHiredCamelBO currentHiredCamel;
    bool isTutorial = false;  // the server still has the player in the tutorial

    Event<const std::string&> OnNameChange;
    Event<std::int64_t> OnCoinsChange;
    Event<std::int64_t> OnGemsChange;
    Event<std::int32_t> OnLevelChange;
};
