#pragma once
// A computer opponent of the coming race (UserPrefs::bots), or the data of one roster row
// in the room screens.

#include <cstdint>
#include <string>

struct PlayerPropertiesHandler {
    std::int32_t CamelId = 0;
    std::int32_t PlayerLevel = 0;
    std::string CamelName;
    std::string Name;
    std::int64_t SaddleId = 0;
    std::int64_t ReinsId = 0;
    std::int64_t JockeyId = 0;
    std::int32_t ColorId = 0;  // logo colour and shape: carried along, read by nobody
    std::int32_t LogoId = 0;
    std::int32_t ViewId = 0;  // network view of the opponent's camel in an online race
    std::int32_t Number = 0;  // race number shown on the camel
    std::string UserId;       // "BOT" for generated opponents
};
