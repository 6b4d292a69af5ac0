#pragma once
// The camel and gear the player has chosen; kept on the device only, as the stored
// preference "CurrentCamelPrefs" whose JSON keys are these field names.

#include <cstdint>

struct CurrentHiredCamelBO {
    bool isCurrentlyHired = false;  // false until a choice exists; sign-in then makes a default one
    std::int64_t CamelId = 0;       // (CamelId, CamelSubId) names one owned camel
    std::int64_t CamelSubId = 0;
    std::int64_t ReinsId = 0;
    std::int64_t SaddleId = 0;
    std::int64_t JockeyId = 0;
    std::int64_t WallHangingsId = 0;
    std::int64_t WallTexturesId = 0;
    std::int64_t PotsId = 0;
};
