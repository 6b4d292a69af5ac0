// The camel market's paging arrows by the number of camels and the one shown.

#include <gtest/gtest.h>

#include "game/shop/CamelsOnSale.h"

namespace {

TEST(CamelMarketArrows, ShowOnlyWhereThereIsACamelToGoTo) {
    using A = CamelsOnSale::Arrows;
    const struct {
        std::int32_t count, index;
        A arrows;
    } cases[] = {
        {0, 0, A{}},                                    // no camel at all
        {1, 0, A{}},                                    // one camel: no paging
        {3, 0, A{.backward = false, .forward = true}},  // the first
        {3, 1, A{.backward = true, .forward = true}},   // in between
        {3, 2, A{.backward = true, .forward = false}},  // the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(CamelsOnSale::ArrowsFor(c.count, c.index), c.arrows) << c.count << " " << c.index;
}

}  // namespace
