// Small value types and helpers the game's rules lean on: rounding, angles, events, random.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace {

// Halves go to the even neighbour, so 0.5 gives 0 while 1.5 gives 2. The pair 2.5 and 2.5001 shows
// that only an exact half is treated so: they give 2 and 3.
TEST(Mathf, RoundingIsToNearestWithHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},    {2.5f, 2},    {3.5f, 4},   {-0.5f, 0}, {-1.5f, -2},
                          {-2.5f, -2}, {2.4999f, 2}, {2.5001f, 3}, {-2.6f, -3}, {7.0f, 7},  {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    // Both results are above the 32-bit range, and a double still holds the half exactly at this
    // size. The two inputs tie in opposite directions: 4500000000 is already even, 4500000001 is
    // odd and goes up.
    EXPECT_EQ(Mathf::RoundToLong(4500000000.5), 4500000000);
    EXPECT_EQ(Mathf::RoundToLong(4500000001.5), 4500000002);
}

TEST(Mathf, ClampLerpMoveTowards) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::Clamp(-1, 0, 3), 0);
    // The fraction is clamped to 1, so 2.0 gives the end value 10 and not 20.
    EXPECT_EQ(Mathf::Lerp(0, 10, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // A full step from 9 would reach 12; the move stops at the target instead.
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // The short way from 350 to 10 passes through 0, giving 20 and not -340.
    EXPECT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    // The target is 5 away, so a step of 2.5 stops halfway, at (1.5, 2, 0).
    const Vector3 m = Vector3::MoveTowards({0, 0, 0}, {3, 4, 0}, 2.5f);
    EXPECT_NEAR(m.magnitude(), 2.5f, 1e-5);
}

TEST(Quaternion, EulerAnglesRoundTripInZeroTo360) {
    const Vector3 cases[] = {{0, 0, 87.5f}, {0, -55, 0}, {15, 90, 0}, {30, 45, 60}, {-10, 200, 359}, {0, 0, -10}};
    for (const Vector3& e : cases) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.eulerAngles();
        // Angles may come back in another form for the same rotation, as -10 does as 350, so the
        // rotations are compared and not the angles.
        const Quaternion again = Quaternion::Euler(back);
        EXPECT_TRUE(q == again) << e.x << "," << e.y << "," << e.z;
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
    }
    EXPECT_NEAR(Quaternion::Euler(0, 0, -10).eulerAngles().z, 350.0f, 1e-3);
    EXPECT_NEAR(Quaternion::Euler(0, 0, 19.9f).eulerAngles().z, 19.9f, 1e-3);
}

TEST(Quaternion, RotationsActOnVectorsAsExpected) {
    // This pins the direction of a positive turn: a quarter turn about y takes forward to +x,
    // where the opposite convention would give -1.
    const Vector3 v = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_NEAR(v.z, 0, 1e-5);
    const Quaternion look = Quaternion::LookRotation({1, 0, 1});
    const Vector3 f = look * Vector3::forward();
    EXPECT_NEAR(f.x, f.z, 1e-5);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(30, Vector3::up())), 30, 1e-3);
    // Slerp takes a fraction of the way, so 0.5 of 90 degrees is 45. RotateTowards below takes a
    // largest step in degrees, so 10 means 10 of the 90.
    const Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45, 1e-3);
    const Quaternion step = Quaternion::RotateTowards(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 10);
    EXPECT_NEAR(step.eulerAngles().y, 10, 1e-3);
}

TEST(Event, HandlersRunInSubscriptionOrderAndMayUnsubscribeDuringARaise) {
    Event<long> onCoins;
    std::vector<std::string> calls;
    // The handles are declared ahead of the handlers because the lambdas capture them by reference
    // and reset or assign them while the event is being raised.
    Subscription a, b, c, late;
    a = onCoins.Subscribe([&](long v) {
        calls.push_back("a" + std::to_string(v));
        b.Reset();  // removed during the raise: not called afterwards
        // A handler added during a raise waits for the next one: the first raise gives a1 and c1
        // but no late1.
        late = onCoins.Subscribe([&](long w) { calls.push_back("late" + std::to_string(w)); });
    });
    b = onCoins.Subscribe([&](long v) { calls.push_back("b" + std::to_string(v)); });
    c = onCoins.Subscribe([&](long v) {
        calls.push_back("c" + std::to_string(v));
        c.Reset();  // a handler may remove itself
    });
    onCoins.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1"}));
    calls.clear();
    // b and c removed themselves or were removed in the first raise, so with a gone too only late
    // answers the second.
    a.Reset();
    onCoins.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late2"}));
    {
        Subscription scoped = onCoins.Subscribe([&](long) { calls.push_back("scoped"); });
    }
    calls.clear();
    onCoins.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"late3"})) << "a subscription ends with its scope";
}

TEST(Event, SubscriptionOutlivingItsEventIsInert) {
    Subscription s;
    {
        Event<> e;
        s = e.Subscribe([] {});
    }
    s.Reset();  // no crash
    EXPECT_FALSE(s.Active());
}

TEST(Random, SameSeedSameDrawsAndRangesAreInclusive) {
    Random a(42), b(42), c(43);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        da.push_back(a.RangeInclusive(1, 99));
        db.push_back(b.RangeInclusive(1, 99));
        dc.push_back(c.RangeInclusive(1, 99));
    }
    EXPECT_EQ(da, db);
    // The seeds are fixed, so this comparison comes out the same on each run.
    EXPECT_NE(da, dc);
    Random d(7);
    // The bounds checks alone would pass if an end were never drawn; over 2000 draws from five
    // values both ends must turn up.
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = d.RangeInclusive(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 4);
        sawLo |= v == 0;
        sawHi |= v == 4;
        const float f = d.Range(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
    }
    EXPECT_TRUE(sawLo && sawHi);
    EXPECT_EQ(d.RangeInclusive(0, -1), 0) << "an empty range gives its low end";
    // Seeding again restarts the shared generator's sequence, so its first draw repeats.
    Random::InitState(5);
    const int first = Random::Shared().RangeInclusive(1, 1000);
    Random::InitState(5);
    EXPECT_EQ(Random::Shared().RangeInclusive(1, 1000), first);
}

}  // namespace
