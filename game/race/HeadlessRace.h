#pragma once
// HeadlessRace: one offline race played from start to finish without a window, at a fixed
// step, by a scripted player. Designer tools, tests and benchmarks share it.
//
//   UserPrefs::SelectTrack(3, 1, false);   // the race record, as the tiers screen makes it
//   Random::InitState(seed);
//   HeadlessRace::Result r = HeadlessRace::Run(options);   // needs a live Engine
//
// The player presses the start button, takes the three taps when each needle reads the
// wanted score (or lets a needle run out), whips by a policy, and the race runs until all
// six camels stand still past the finish. The same seed and options give the same race.
// With `personTaps` a person at a window presses the start button and takes the taps
// (a needle left alone still runs out), and with WhipPolicy::None whips are theirs too.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/race/GameplayScript.h"
#include "game/records/CurrentRaceBO.h"

namespace HeadlessRace {

enum class WhipPolicy {
    None,      // never whips
    Plain,     // the plain whip button whenever a whip would not be lost to the cap
    BarGreen,  // the timing bar, likewise, stopped when the needle is in the green
    EveryN,    // the plain whip button every N seconds of race time
};

struct Options {
    // One entry per tap; nullopt lets that needle run out and score itself.
    std::vector<std::optional<GameplayScript::ClickState>> taps{
        GameplayScript::ClickState::Perfect, GameplayScript::ClickState::Perfect, GameplayScript::ClickState::Perfect};
    WhipPolicy whipPolicy = WhipPolicy::Plain;
    bool personTaps = false;  // the start button and the taps are a person's, not `taps`
    // Asked once a frame; true ends the race where it stands (the window was closed).
    std::function<bool()> abandon;
    float whipEverySeconds = 8.0f;
    float step = 0.02f;          // seconds per frame
    float maxSeconds = 1200.0f;  // of game time; a race still running then is reported unfinished
    // Called every `sampleEvery` seconds of race time with each camel's state.
    struct Sample {
        float time;
        std::string camel;
        float speed;
        float distance;
    };
    float sampleEvery = 0.1f;
    std::function<void(const std::vector<Sample>&)> onSample;
};

struct CamelResult {
    std::string camel;  // "Player", or "AI-<lane>"
    int lane = 0;
    bool finished = false;
    float finishTime = 0;  // race clock seconds
    std::string finishText;
    int whips = 0;
    float distance = 0;
};

struct Result {
    bool completed = false;  // all six camels halted past the finish
    std::string error;
    CurrentRaceBO recordAfterTaps;
    std::vector<GameplayScript::ClickState> taps;
    std::vector<std::string> RaceEndRank;
    std::vector<CamelResult> camels;  // by lane
    int whipsSpent = 0;
    int place = 0;  // the player's, 1-based; 0 when the player did not finish
    float gameSeconds = 0;
    long long frames = 0;
};

// Runs the race set up in UserPrefs::currentRaceInfo in its venue's scene.
Result Run(const Options& options);

// The scripted player on its own, for a race scene that is already running (the script
// driver's race-autoplay): call Step between frames. It waits for the start button (the
// intro cut-scene hides it), presses it, takes the taps and whips by the options' policy.
class Autopilot {
public:
    explicit Autopilot(Options options) : o_(std::move(options)), nextWhipAt_(o_.whipEverySeconds) {}
    // One turn of the player before the next frame.
    void Step();
    bool startPressed() const { return startPressed_; }
    bool tapsDone() const;
    GameplayScript* controller() const { return gps_.Get(); }

private:
    void Whip(const CurrentRaceBO& r);
    Options o_;
    Ref<GameplayScript> gps_;
    bool startPressed_ = false;
    float nextWhipAt_;
};

// Parses "perfect,good,ok" (also "bad" and "late"); false on a bad word or count.
bool ParseTaps(const std::string& text, std::vector<std::optional<GameplayScript::ClickState>>& out);
// "none", "plain", "bar-green" or "every-N-seconds".
bool ParseWhipPolicy(const std::string& text, WhipPolicy& policy, float& everySeconds);

}  // namespace HeadlessRace
