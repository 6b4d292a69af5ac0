// Whole offline races, headless, on every track: the start taps to all six camels halted
// past the finish, the same every time for a seed, in the time the designers aim for.

#include <cstdio>
#include <cstring>

#include "RaceFixture.h"

namespace {

using CS = GameplayScript::ClickState;
using Track = CurrentRaceBO::Track;

std::string FloatBits(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

constexpr const char* kRecordedEightKilometres =
    "Player 0x1.5928fcp+7\nAI-2 0x1.4b3cb4p+7\nAI-3 0x1.5351ap+7\nAI-4 0x1.88c562p+7\nAI-5 0x1.640b0ep+7\n"
    "AI-6 0x1.6c8666p+7\nAI-02:46\nAI-02:50\nPlayer-02:53\nAI-02:58\nAI-03:02\nAI-03:16\n"
    "frames 10080 samples 9961914765175237874\nobjects 4889926055192186399\n";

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

// The engine's speed work (cached transforms, skipped repeats) must not move a camel by a
// single bit: an 8 km race of a fixed seed ends exactly as recorded, and every camel's speed
// and distance sampled along the way hash to the recorded sum. If a change to the race rules
// moves these on purpose, record the new figures.
TEST_F(WholeRaceTest, AnEightKilometreRaceEndsExactlyAsRecorded) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the samples' bits
    auto mix = [&hash](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    HeadlessRace::Options o;
    o.onSample = [&](const std::vector<HeadlessRace::Options::Sample>& rows) {
        for (const auto& row : rows) {
            mix(row.time);
            mix(row.speed);
            mix(row.distance);
        }
    };
    const HeadlessRace::Result r = Race(5, 1, 1, o);
    ASSERT_TRUE(r.completed) << r.error;
    std::string got;
    for (const auto& c : r.camels) got += c.camel + " " + FloatBits(c.finishTime) + "\n";
    for (const auto& e : r.RaceEndRank) got += e + "\n";
    got += "frames " + std::to_string(r.frames) + " samples " + std::to_string(hash) + "\n";
    // Where everything stands at the end, wheels and cars included.
    hash = 1469598103934665603ull;
    for (Transform* t : FindObjectsOfType<Transform>(true)) {
        const Vector3 p = t->position();
        const Quaternion q = t->rotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
    }
    got += "objects " + std::to_string(hash) + "\n";
    EXPECT_EQ(got, kRecordedEightKilometres);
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

namespace {

// What a race tells the world outside it, caught at the hooks the shell installs.
class RaceReportsTest : public WholeRaceTest {
protected:
    void SetUp() override {
        WholeRaceTest::SetUp();
        RaceHooks::raceCostsDue = [this](GameplayScript&) { ++costReports; };
        RaceHooks::raceResultDue = [this](GameObject& target, const CurrentRaceBO& race, int place) {
            results.push_back({target.name, place, race.rewardCoins, race.rewardGems, race.rewardXP});
        };
    }
    void TearDown() override {
        RaceHooks::raceCostsDue = nullptr;
        RaceHooks::raceResultDue = nullptr;
        WholeRaceTest::TearDown();
    }
    struct Report {
        std::string target;
        int place;
        std::int32_t coins, gems, xp;
    };
    int costReports = 0;
    std::vector<Report> results;
};

TEST_F(RaceReportsTest, TheResultPanelListsTheFinishersPaysThePlaceAndReportsIt) {
    UserPrefs::PlayerProfile->SetName("Mona");
    UserPrefs::botLists = {"Saeed", "Hamad", "Rashid", "Majid", "Khalid"};
    const HeadlessRace::Result r = Race(1, 1, 42);  // 150 coins, 2 gems, 5 XP
    ASSERT_TRUE(r.completed) << r.error;
    ASSERT_GE(r.place, 1);
    EXPECT_EQ(costReports, 1);

    RaceResult* panel = FindObjectOfType<RaceResult>();
    ASSERT_TRUE(panel) << "the result panel opens when the player crosses the line";
    const auto& rows = panel->rows();
    ASSERT_GE(rows.size(), static_cast<std::size_t>(r.place));
    const auto& mine = rows[static_cast<std::size_t>(r.place - 1)];
    EXPECT_EQ(mine.name, "Mona \"YOU\"");
    const auto prize = RacePrizes::OfflinePrize(r.place, false, 5, 150, 2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].target, "RaceResult");
    EXPECT_EQ(results[0].place, r.place);
    EXPECT_EQ(results[0].coins, prize.coins);
    EXPECT_EQ(results[0].gems, prize.gems);
    EXPECT_EQ(results[0].xp, prize.xp);

    // The rows show what the panel computed, in the scene's labels.
    GameObject* row = panel->gameObjectPlayers[static_cast<std::size_t>(r.place - 1)].Get();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->transform().Find("Name")->gameObject().GetComponent<Text>()->text, "Mona \"YOU\"");
    EXPECT_EQ(row->transform().Find("Coins")->gameObject().GetComponent<Text>()->text, std::to_string(prize.coins));
    // A top-three place opens level 2.
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockTier1Levels", 1), r.place <= 3 ? 2 : 1);

    // Next leaves for the menu scene.
    panel->NextBtn->Press();
    EXPECT_TRUE(SceneManager::isLoadPending());
}

TEST_F(RaceReportsTest, APracticeRaceReportsNothingAndPaysNothing) {
    NewEngine();
    ASSERT_TRUE(RaceSetup::SetUpPracticeRace(CurrentRaceBO::Track::AlWathba4KM));
    Random::InitState(7);
    const HeadlessRace::Result r = HeadlessRace::Run({});
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_EQ(costReports, 0);
    EXPECT_TRUE(results.empty());
    RaceResult* panel = FindObjectOfType<RaceResult>();
    ASSERT_TRUE(panel);
    for (const auto& row : panel->rows()) EXPECT_EQ(row.prize.coins, 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("UnlockTier0Levels"));
}

}  // namespace
