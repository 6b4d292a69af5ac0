#pragma once
// One catalogue item or one owned camel. Which fields a category uses depends on the
// category; every catalogue parser fills it the same way.

#include <cstdint>
#include <memory>
#include <string>

struct Texture2D;  // the engine's picture; records only hold one per slot

struct AttributesBO {
    std::int64_t Id = 0;
    std::int64_t SubId = 0;  // tells apart several camels of one catalogue id
    std::string Name;        // also the key that matches owned items back to the catalogue
    std::string NameAr;
    std::int32_t Coins = 0;  // price
    std::int32_t Gems = 0;
    float Height = 0;
    float Weight = 0;
    std::int32_t Age = 0;
    std::int32_t Effect = 0;  // percent, for foods, drinks and medicines
    std::string Gender;       // "M" or "F"
    float Energy = 0;
    float Health = 0;
    std::string Message;
    std::string Type;
    float Response = 0;
    float Speed = 0;  // the camel's base speed: a race's starting speed
    std::int32_t Level = 0;
    std::int32_t Quantity = 0;
    std::int32_t RacesWon = 0;
    std::int32_t TotalRaces = 0;
    std::int32_t RacesLost = 0;
    std::int32_t TournamentsWon = 0;
    std::int32_t TournamentsTotal = 0;
    float Price = 0;
    std::int32_t MarketValueCoins = 0;
    std::int32_t MarketValueGems = 0;
    std::int32_t FoodQuality = 0;
    std::int32_t MedicineQuality = 0;
    std::int32_t CamelCleanliness = 0;
    std::string color;
    std::string ImgLink;
    std::shared_ptr<Texture2D> Img;  // empty until downloaded
};
