#include "game/records/PlayerProfileBO.h"

void PlayerProfileBO::SetName(const std::string& value) {
    if (name == value) return;
    name = value;
    // A copy: a handler that renames again must not change what later handlers are told.
    const std::string raised = name;
    OnNameChange.Invoke(raised);
}

void PlayerProfileBO::SetCoins(std::int64_t value) {
    if (coins == value) return;
    coins = value;
    OnCoinsChange.Invoke(coins);
}

void PlayerProfileBO::SetGems(std::int64_t value) {
    if (gems == value) return;
    gems = value;
    OnGemsChange.Invoke(gems);
}

void PlayerProfileBO::SetLevel(std::int32_t value) {
    if (level == value) return;
    level = value;
    OnLevelChange.Invoke(level);
}
