// Whole offline races, headless, on every track: the start taps to all six camels halted
// past the finish, the same every time for a seed, in the time the designers aim for.

#include "RaceFixture.h"

namespace {

using CS = GameplayScript::ClickState;
using Track = CurrentRaceBO::Track;

class WholeRaceTest : public RaceFixture {
protected:
    HeadlessRace::Result Race(int tier, int level, std::uint64_t seed, HeadlessRace::Options o = {}) {
        NewEngine();
        UserPrefs::SelectTrack(tier, level, false);
        Random::InitState(seed);
        return HeadlessRace::Run(o);
    }
};

TEST_F(WholeRaceTest, EveryTrackRunsToTheEndInItsTimeWindow) {
    const struct {
        int tier, level;
        Track track;
        float minSeconds, maxSeconds;
    } cases[] = {
        {1, 1, Track::AlMarmoom4KM, 60, 120},  {2, 1, Track::AlMarmoom6KM, 90, 180},
        {5, 1, Track::AlMarmoom8KM, 120, 240}, {1, 3, Track::AlWathba4KM, 60, 120},
        {3, 1, Track::AlWathba6KM, 90, 180},   {6, 1, Track::AlWathba8KM, 120, 240},
        {1, 5, Track::AlRehma4KM, 60, 120},    {4, 1, Track::AlRehma6KM, 90, 180},
        {7, 1, Track::AlRehma8KM, 120, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.track));
        const HeadlessRace::Result r = Race(c.tier, c.level, 42);
        ASSERT_TRUE(r.completed) << r.error;
        EXPECT_EQ(r.recordAfterTaps.currentTrack, c.track);
        ASSERT_EQ(r.RaceEndRank.size(), 6u);
        EXPECT_EQ(std::count_if(r.RaceEndRank.begin(), r.RaceEndRank.end(),
                                [](const std::string& e) { return e.rfind("Player-", 0) == 0; }),
                  1);
        EXPECT_GE(r.place, 1);
        EXPECT_LE(r.place, 6);
        const HeadlessRace::CamelResult& player = r.camels[0];
        EXPECT_GE(player.finishTime, c.minSeconds);
        EXPECT_LE(player.finishTime, c.maxSeconds);
        // Whips that would be lost to the cap are kept; a long race at a slow decay keeps some.
        EXPECT_GT(r.whipsSpent, 0);
        EXPECT_LE(r.whipsSpent, r.recordAfterTaps.numberOfStaminaSteps);
        // Arrival order is the order of the clock.
        std::vector<float> times;
        for (const auto& cr : r.camels) {
            EXPECT_TRUE(cr.finished) << cr.camel;
            times.push_back(cr.finishTime);
        }
        std::sort(times.begin(), times.end());
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.RaceEndRank[i].substr(r.RaceEndRank[i].find('-') + 1), UserTimerScript::FormatTime(times[i]));
        // Every camel stands still past the finish.
        for (AIController* ai : FindObjectsOfType<AIController>()) {
            EXPECT_TRUE(ai->isStopRace);
            EXPECT_TRUE(ai->movementCamel->isStopped);
        }
        for (CamelController* cc : FindObjectsOfType<CamelController>()) EXPECT_TRUE(cc->movementCamel->isStopped);
    }
}

TEST_F(WholeRaceTest, TheSameSeedGivesTheSameRace) {
    HeadlessRace::Options o;
    o.taps = {CS::Good, std::nullopt, CS::Perfect};
    o.whipPolicy = HeadlessRace::WhipPolicy::BarGreen;
    std::vector<std::string> trace[2];
    HeadlessRace::Result r[2];
    for (int i = 0; i < 2; ++i) {
        o.onSample = [&trace, i](const std::vector<HeadlessRace::Options::Sample>& rows) {
            for (const auto& s : rows)
                trace[i].push_back(s.camel + " " + std::to_string(s.time) + " " + std::to_string(s.speed) + " " +
                                   std::to_string(s.distance));
        };
        r[i] = Race(1, 1, 9001, o);
        ASSERT_TRUE(r[i].completed) << r[i].error;
    }
    EXPECT_EQ(r[0].RaceEndRank, r[1].RaceEndRank);
    EXPECT_EQ(r[0].taps, r[1].taps);
    EXPECT_EQ(r[0].taps[0], CS::Good);
    EXPECT_EQ(r[0].taps[2], CS::Perfect);
    EXPECT_EQ(r[0].frames, r[1].frames);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(r[0].camels[k].finishTime, r[1].camels[k].finishTime);
    EXPECT_EQ(trace[0], trace[1]);
    // Six rows per tenth of a second of race time.
    EXPECT_GT(trace[0].size(), 6u * 600u);
    EXPECT_EQ(trace[0].size() % 6, 0u);
    // The penalty of the two imperfect taps (the second needle ran out at 90 degrees).
    EXPECT_FLOAT_EQ(r[0].recordAfterTaps.defaultCamelSpeed, 14.0f);
}

TEST_F(WholeRaceTest, WhippingWellBeatsNotWhippingAtAll) {
    HeadlessRace::Options lazy;
    lazy.whipPolicy = HeadlessRace::WhipPolicy::None;
    const HeadlessRace::Result slow = Race(1, 1, 5, lazy);
    const HeadlessRace::Result fast = Race(1, 1, 5);
    ASSERT_TRUE(slow.completed && fast.completed);
    EXPECT_EQ(slow.whipsSpent, 0);
    EXPECT_GT(slow.camels[0].finishTime, fast.camels[0].finishTime + 30.0f);
    EXPECT_EQ(slow.place, 6);
}

TEST_F(WholeRaceTest, ARaceWithoutAScenePlaysNothing) {
    NewEngine();
    UserPrefs::currentRaceInfo.reset();
    EXPECT_FALSE(HeadlessRace::Run({}).error.empty());
}

}  // namespace
