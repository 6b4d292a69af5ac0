// The race's arithmetic at its borders: tap scores, whip-bar zones, the whip cap, the
// finish-time text and where each track's pieces are found.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/race/GameplayScript.h"
#include "game/race/HeadlessRace.h"
#include "game/race/TrackLayout.h"
#include "game/race/UserTimerScript.h"

namespace {

using CS = GameplayScript::ClickState;
using Zone = GameplayScript::WhipZone;
using Track = CurrentRaceBO::Track;

// The bands are not mirror images: Perfect lies at both ends, but Bad covers 80 to 130 and again
// 290 up to 330. Which side owns a border also varies. 130 is still Bad and 290 already is, while
// 330 is Ok on that one angle, since 329.9 is Bad and 330.1 is Good.
TEST(TapScore, BordersOfEveryBand) {
    const struct {
        float z;
        CS want;
    } cases[] = {
        {0, CS::Perfect},   {5, CS::Perfect},   {5.01f, CS::Good}, {30, CS::Good},     {30.1f, CS::Ok},
        {79.9f, CS::Ok},    {80, CS::Bad},      {130, CS::Bad},    {130.1f, CS::Ok},   {289.9f, CS::Ok},
        {290, CS::Bad},     {329.9f, CS::Bad},  {330, CS::Ok},     {330.1f, CS::Good}, {354.9f, CS::Good},
        {355, CS::Perfect}, {360, CS::Perfect},
    };
    for (const auto& c : cases) EXPECT_EQ(GameplayScript::ScoreTap(c.z), c.want) << c.z;
}

// Green is two ranges, from 0 to below 20 and from 330 to 360; Red runs from 20 to 180 with both
// ends included. NaN fails every ordered comparison, so Yellow has to be what is left when no
// range matches.
TEST(WhipBar, ZonesAtTheirBorders) {
    const struct {
        float angle;
        Zone want;
    } cases[] = {
        {0, Zone::Green},
        {19.9f, Zone::Green},
        {20, Zone::Red},
        {180, Zone::Red},
        {180.1f, Zone::Yellow},
        {200, Zone::Yellow},
        {329.9f, Zone::Yellow},
        {330, Zone::Green},
        {360, Zone::Green},
        // Not an angle the needle can read: nothing is spent.
        {-1, Zone::Yellow},
        {std::numeric_limits<float>::quiet_NaN(), Zone::Yellow},
    };
    for (const auto& c : cases) EXPECT_EQ(GameplayScript::WhipZoneOf(c.angle), c.want) << c.angle;
}

// The second argument is the cap. 12 rises by 2.25, which is 15% of 15, to 14.25; from 14.5 the
// same rise would give 16.75, so it stops at 15.
TEST(WhipSpeed, RaisesByAShareOfTheBaseAndNeverAboveIt) {
    EXPECT_FLOAT_EQ(GameplayScript::WhippedSpeed(12.0f, 15.0f, 15.0f), 14.25f);
    EXPECT_FLOAT_EQ(GameplayScript::WhippedSpeed(14.5f, 15.0f, 15.0f), 15.0f);
    EXPECT_FLOAT_EQ(GameplayScript::WhippedSpeed(15.0f, 15.0f, 15.0f), 15.0f);
    // After a poor start the lower base is also the lower cap.
    EXPECT_FLOAT_EQ(GameplayScript::WhippedSpeed(13.0f, 13.5f, 15.0f), 13.5f);
}

// Whole minutes are taken off first and the seconds left over are rounded on their own, with no
// carry: 119.6 is 1 minute and 59.6 seconds, hence 01:60. The minutes may grow past two digits.
TEST(FinishTime, MinutesAndRoundedSecondsInTwoDigits) {
    const struct {
        float t;
        const char* want;
    } cases[] = {
        {0, "00:00"},
        {75, "01:15"},
        {75.4f, "01:15"},
        {59.4f, "00:59"},
        {59.5f, "00:60"},  // the remainder rounds, the minutes do not
        {58.5f, "00:58"},  // halves go to the even second
        {119.6f, "01:60"},
        {600, "10:00"},
        {6000, "100:00"},
        {-3, "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(UserTimerScript::FormatTime(c.t), c.want) << c.t;
}

// The lane number only ends up as a suffix, so lane 3 on a 4 km track gives Spot3 and Path-4-3.
// Path names depend on the length alone, while the spots also depend on the venue: Al Rehma nests
// its 4 and 6 km spots one level deeper.
TEST(TrackLayout, EveryTrackNamesItsSpotsAndPaths) {
    const struct {
        Track track;
        const char* spot;
        const char* cameraSpot;
        const char* path;
        const char* cameraPath;
        float yaw;
    } cases[] = {
        {Track::AlMarmoom4KM, "Track-Both/Spot3", "Track-Both/CameraCar", "Path-4-3", "Camera-Path-4", 0},
        {Track::AlWathba6KM, "Track-Both/Spot3", "Track-Both/CameraCar", "Path-6-3", "Camera-Path-6", 0},
        {Track::AlMarmoom8KM, "Track-8/Spot3", "Track-8/CameraCar", "Path-8-3", "Camera-Path-8", 0},
        {Track::AlRehma4KM, "Track-Both/Track-4/Spot3", "Track-Both/Track-4/CameraCar", "Path-4-3", "Camera-Path-4",
         -55},
        {Track::AlRehma6KM, "Track-Both/Track-6/Spot3", "Track-Both/Track-6/CameraCar", "Path-6-3", "Camera-Path-6",
         -55},
        {Track::AlRehma8KM, "Track-8/Spot3", "Track-8/CameraCar", "Path-8-3", "Camera-Path-8", -55},
    };
    for (const auto& c : cases) {
        const TrackLayout l = TrackLayout::For(c.track);
        SCOPED_TRACE(ToString(c.track));
        EXPECT_TRUE(l.valid);
        EXPECT_EQ(l.Spot(3), c.spot);
        EXPECT_EQ(l.cameraCarSpot, c.cameraSpot);
        EXPECT_EQ(l.Path(3), c.path);
        EXPECT_EQ(l.cameraCarPath, c.cameraPath);
        EXPECT_EQ(l.startEuler.y, c.yaw);
    }
    EXPECT_FALSE(TrackLayout::For(Track::None).valid);
    EXPECT_FALSE(TrackLayout::For(static_cast<Track>(10)).valid);
}

TEST(SimulateFlags, TapsAndWhipPolicies) {
    std::vector<std::optional<CS>> taps;
    // Exactly three lower-case names are wanted; "late" is accepted but carries no score, so it
    // becomes an empty optional.
    EXPECT_TRUE(HeadlessRace::ParseTaps("perfect,good,late", taps));
    EXPECT_EQ(taps, (std::vector<std::optional<CS>>{CS::Perfect, CS::Good, std::nullopt}));
    for (const char* bad : {"", "perfect,good", "perfect,good,ok,ok", "perfect,,ok", "Perfect,good,ok"})
        EXPECT_FALSE(HeadlessRace::ParseTaps(bad, taps)) << bad;

    HeadlessRace::WhipPolicy p;
    float every = 0;
    EXPECT_TRUE(HeadlessRace::ParseWhipPolicy("every-7.5-seconds", p, every));
    EXPECT_EQ(p, HeadlessRace::WhipPolicy::EveryN);
    EXPECT_EQ(every, 7.5f);
    EXPECT_TRUE(HeadlessRace::ParseWhipPolicy("bar-green", p, every));
    EXPECT_EQ(p, HeadlessRace::WhipPolicy::BarGreen);
    // Each string breaks one thing: no number, a period of zero, text for a number, a missing
    // unit, an unknown word, nothing at all.
    for (const char* bad : {"every--seconds", "every-0-seconds", "every-x-seconds", "every-5", "sometimes", ""})
        EXPECT_FALSE(HeadlessRace::ParseWhipPolicy(bad, p, every)) << bad;
}

}  // namespace
