// Tweens through a real engine: the delay, the linear progress, the exact end value and
// the completion call, and a tween that dies with its behaviour.

#include <vector>

#include "EngineTestSupport.h"
#include "engine/core/Tween.h"

namespace {

class TweenTest : public EngineTest {
protected:
    bool loadBuildTable() const override { return false; }
};

TEST_F(TweenTest, WaitsMovesLinearlyEndsAtOneAndCompletes) {
    GameObject* go = GameObject::Create("T");
    auto* b = go->AddComponent<Recorder>();
    std::vector<std::pair<double, float>> calls;  // (game time, progress)
    int started = 0, completed = 0;
    b->StartCoroutine(Tween::Run(
        1.0f, 0.5f, Tween::Ease::Linear, [&](float p) { calls.emplace_back(Time::timeAsDouble, p); },
        [&] { ++completed; }, [&] { ++started; }));
    engine->RunFor(0.9f, 0.1f);
    EXPECT_TRUE(calls.empty()) << "nothing moves during the delay";
    EXPECT_EQ(started, 0);
    engine->RunFor(1.0f, 0.1f);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(calls.front().second, 0.0f);
    EXPECT_FLOAT_EQ(calls.back().second, 1.0f);
    EXPECT_EQ(completed, 1);
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        // Linear: progress is the time since the delay ended over the duration.
        const double expected = (calls[i].first - calls.front().first) / 0.5;
        EXPECT_NEAR(calls[i].second, expected, 1e-3) << "call " << i;
        EXPECT_LT(calls[i - 1].second, calls[i].second);
    }
}

TEST_F(TweenTest, ZeroDurationAppliesTheEndAtOnceAndADeadOwnerStopsIt) {
    GameObject* go = GameObject::Create("T");
    auto* b = go->AddComponent<Recorder>();
    std::vector<float> now;
    b->StartCoroutine(Tween::Run(0, 0, Tween::Ease::Linear, [&](float p) { now.push_back(p); }));
    EXPECT_EQ(now, std::vector<float>{1.0f});

    int completed = 0;
    b->StartCoroutine(Tween::Run(0.2f, 1.0f, Tween::Ease::Linear, nullptr, [&] { ++completed; }));
    engine->RunFor(0.5f, 0.1f);
    go->SetActive(false);
    engine->RunFor(2.0f, 0.1f);
    EXPECT_EQ(completed, 0) << "a tween ends with the behaviour that runs it";
}

}  // namespace
