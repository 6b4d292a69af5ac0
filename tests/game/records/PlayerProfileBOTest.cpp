/*
 * Checks the player profile with its change events, and the plain race and event records beside
 * it. A profile setter stores the value and then calls the handlers of the matching event, but
 * stays silent when the value is equal to the stored one. Subscribe returns a Subscription that
 * keeps the handler registered until it is reset or destroyed. The remaining tests fix the
 * records' defaults and the mapping between tracks and their names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/records/CurrentRaceBO.h"
#include "game/records/EventsBO.h"
#include "game/records/PlayerProfileBO.h"

namespace {

TEST(PlayerProfileBO, NewProfileHoldsTheDefaults) {
    PlayerProfileBO p;
    EXPECT_EQ(p.Name(), "");
    EXPECT_EQ(p.Coins(), 0);
    EXPECT_EQ(p.Gems(), 0);
    EXPECT_EQ(p.Level(), 0);
    // The color starts at 1 and the shape at 0, so a zero-filled profile is not the same as a new
    // one.
    EXPECT_EQ(p.LogoColor, 1);
    EXPECT_EQ(p.LogoShape, 0);
    EXPECT_EQ(p.ChangeInSpeed, 0.0f);
    EXPECT_TRUE(p.Inventory.empty());
    EXPECT_FALSE(p.currentHiredCamel.isCurrentlyHired);
    EXPECT_EQ(p.currentHiredCamel.CamelId, 0);
    EXPECT_FALSE(p.isTutorial);
}

// The four notifying setters behave alike: set a new value once, then the same value again.
TEST(PlayerProfileBO, SettersNotifyOnlyOnChangeAndAfterStoring) {
    PlayerProfileBO p;
    // Wraps each setter in closures without value types, so that events carrying text, 64-bit and
    // 32-bit numbers can run through one loop.
    struct Setter {
        const char* name;
        std::function<Subscription(std::vector<std::string>&)> subscribe;
        std::function<void()> setNew;
        std::function<std::string()> stored;
    };
    const Setter setters[] = {
        {"Name",
         [&](auto& log) {
             return p.OnNameChange.Subscribe([&](const std::string& v) { log.push_back(v + "/" + p.Name()); });
         },
         [&] { p.SetName(std::string("Layla")); }, [&] { return p.Name(); }},
        {"Coins",
         [&](auto& log) {
             // Logs the argument and the value read back inside the handler. SetCoins(5000000000)
             // must give "5000000000/5000000000"; a setter that notified before storing would give
             // "5000000000/0".
             return p.OnCoinsChange.Subscribe(
                 [&](std::int64_t v) { log.push_back(std::to_string(v) + "/" + std::to_string(p.Coins())); });
         },
         [&] { p.SetCoins(5000000000); }, [&] { return std::to_string(p.Coins()); }},
        {"Gems",
         [&](auto& log) {
             return p.OnGemsChange.Subscribe(
                 [&](std::int64_t v) { log.push_back(std::to_string(v) + "/" + std::to_string(p.Gems())); });
         },
         [&] { p.SetGems(40); }, [&] { return std::to_string(p.Gems()); }},
        {"Level",
         [&](auto& log) {
             return p.OnLevelChange.Subscribe(
                 [&](std::int32_t v) { log.push_back(std::to_string(v) + "/" + std::to_string(p.Level())); });
         },
         [&] { p.SetLevel(7); }, [&] { return std::to_string(p.Level()); }},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> log;
        // The subscription needs a name, as a discarded one would end at once. Declared after log,
        // it is destroyed first, so the handler never outlives the vector it refers to.
        Subscription sub = s.subscribe(log);
        s.setNew();
        ASSERT_EQ(log.size(), 1u);
        // The handler saw the new value both as argument and in the field.
        EXPECT_EQ(log[0], s.stored() + "/" + s.stored());
        s.setNew();
        EXPECT_EQ(log.size(), 1u) << "an equal value raises nothing";
    }
}

TEST(PlayerProfileBO, HandlersRunInSubscriptionOrderAndCanLeave) {
    PlayerProfileBO p;
    std::vector<std::string> calls;
    Subscription a = p.OnCoinsChange.Subscribe([&](std::int64_t) { calls.push_back("header"); });
    Subscription b = p.OnCoinsChange.Subscribe([&](std::int64_t) { calls.push_back("shop"); });
    Subscription c = p.OnCoinsChange.Subscribe([&](std::int64_t) { calls.push_back("farm"); });
    // Each step sets a different amount, because an equal one would raise nothing and leave calls
    // empty.
    p.SetCoins(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"header", "shop", "farm"}));

    calls.clear();
    b.Reset();  // the shop screen is hidden
    p.SetCoins(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"header", "farm"}));

    calls.clear();
    {
        // Ends with the inner scope, without Reset, and must therefore be gone before the next
        // change.
        Subscription gone = p.OnCoinsChange.Subscribe([&](std::int64_t) { calls.push_back("gone"); });
    }
    p.SetCoins(30);
    EXPECT_EQ(calls, (std::vector<std::string>{"header", "farm"}));
}

TEST(PlayerProfileBO, NameHandlersSeeTheValueThatWasRaised) {
    PlayerProfileBO p;
    std::vector<std::string> seen;
    // SetName("a") calls this handler, which records "a" and renames to "b". That nested change
    // runs through both handlers before the outer one goes on, and only then does the second
    // handler receive "a". Hence the order a, b, b, a: the last argument heard is older than the
    // stored name.
    Subscription first = p.OnNameChange.Subscribe([&](const std::string& v) {
        seen.push_back(v);
        if (v == "a") p.SetName("b");  // a handler that renames again
    });
    Subscription second = p.OnNameChange.Subscribe([&](const std::string& v) { seen.push_back(v); });
    p.SetName("a");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b", "a"}));
    EXPECT_EQ(p.Name(), "b");
}

TEST(Records, DefaultsOfRaceAndEventRecords) {
    const EventsBO e;
    EXPECT_EQ(e.trackName, "marmoom");
    EXPECT_EQ(e.trackLength, 4);
    EXPECT_FALSE(e.dateTimeLeft.has_value());
    const CurrentRaceBO r;
    EXPECT_EQ(r.isCamelGender, "M");
    EXPECT_EQ(r.currentTrack, CurrentRaceBO::Track::None);
    EXPECT_EQ(r.sceneNo, 0);
}

TEST(Records, TrackNamesFollowTheEnumeration) {
    // The position in this list is the enumeration's number, so 5 stands for AlWathba6KM.
    // Reordering the enumeration without the list fails here.
    const char* names[] = {"None",        "AlMarmoom4KM", "AlMarmoom6KM", "AlMarmoom8KM", "AlWathba4KM",
                           "AlWathba6KM", "AlWathba8KM",  "AlRehma4KM",   "AlRehma6KM",   "AlRehma8KM"};
    for (int i = 0; i < 10; ++i) {
        const auto t = static_cast<CurrentRaceBO::Track>(i);
        EXPECT_EQ(ToString(t), names[i]);
        EXPECT_EQ(TrackFromName(names[i]), t);
    }
    // The two directions treat unknown input differently: a number outside the enumeration is
    // shown as "None", while an unknown name gives nullopt and so stays distinct from the valid
    // name "None".
    EXPECT_EQ(ToString(static_cast<CurrentRaceBO::Track>(42)), "None");
    EXPECT_EQ(TrackFromName("AlMarmoom5KM"), std::nullopt);
}

}  // namespace
