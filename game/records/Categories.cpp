/*
 * Turns the menu category enumerations into text. The ToString overloads differ in their name
 * tables alone and share one bounds-checked lookup, so a new enumerator needs its name at the same
 * position in its table.
 */
#include "game/records/Categories.h"

#include <array>

namespace {

template <std::size_t N, typename E>
std::string_view Name(const std::array<std::string_view, N>& names, E value) {
    // A negative value becomes a huge unsigned index here, so the single test against N catches it
    // as well as values past the end; both give empty text.
    const auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : std::string_view{};
}

}  // namespace

std::string_view ToString(StoreMenuCategory c) {
    // The blank at index 4 keeps CamelsOnSale, value 5, on its own name.
    static constexpr std::array<std::string_view, 6> names = {"None",      "Camels", "Foods",
                                                              "Medicines", "",       "CamelsOnSale"};
    return Name(names, c);
}

std::string_view ToString(UpgradeScreenCategory c) {
    static constexpr std::array<std::string_view, 6> names = {"None",   "Reins", "Jockies",
                                                              "Saddle", "Camel", "JockeyUpgrades"};
    return Name(names, c);
}

std::string_view ToString(MyFarmMenuCategory c) {
    static constexpr std::array<std::string_view, 5> names = {"None", "Ezba", "WallTextures", "WallHangings", "Pots"};
    return Name(names, c);
}

std::string_view ToString(AssignUserCamelSkinsCategory c) {
    static constexpr std::array<std::string_view, 5> names = {"None", "Camel", "Reins", "Jockies", "Saddle"};
    return Name(names, c);
}

std::string_view ToString(AssignEzbaSkinsCategory c) {
    static constexpr std::array<std::string_view, 4> names = {"None", "Walls", "Pots", "Hangings"};
    return Name(names, c);
}
