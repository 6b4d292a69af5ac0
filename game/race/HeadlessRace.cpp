/*
 * Plays the race through the same buttons a person presses, advancing the engine one fixed step at
 * a time. Run loads the venue's scene, then lets Runner take the start taps, follow the camels to
 * the finish and gather the result. Before each of those frames Autopilot::Step gets one turn, and
 * it decides from the controller's fields and the shared race record what to press. The race phase
 * runs only after the taps succeed, while the result is gathered either way, so a failed run still
 * reports what it reached.
 */
#include "game/race/HeadlessRace.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/EndGamePositioning.h"
#include "game/race/UserTimerScript.h"
#include "game/records/UserPrefs.h"

namespace HeadlessRace {
namespace {

using ClickState = GameplayScript::ClickState;

// Works on the caller's Options, Engine and Result by reference, so it must not outlive them. gps
// has to be set before TakeTaps, and camels stays empty until RunRace fills it.
struct Runner {
    struct Camel {
        Ref<GameObject> go;
        Ref<NavMeshAgent> agent;
        // Null for the player's camel; Collect uses that to tell where the whip count comes from.
        Ref<AIController> ai;
        std::string name;
        int lane = 0;
        Vector3 last;
        float odometer = 0;
    };

    const Options& o;
    Engine& engine;
    Result& res;
    GameplayScript* gps = nullptr;
    std::vector<Camel> camels;

    // Returns false for two different reasons: an abandoned race, which sets res.error, and the
    // time limit, which leaves it empty. Callers test res.error to tell them apart, so a new
    // failure here must set it too. The limit is measured on the engine's clock, not on the race
    // clock.
    bool Tick() {
        if (o.abandon && o.abandon()) return Fail("the race was left before its end");
        engine.Tick(o.step);
        ++res.frames;
        res.gameSeconds = static_cast<float>(Time::timeAsDouble);
        return res.gameSeconds < o.maxSeconds;
    }
    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(std::string why) {
        res.error = std::move(why);
        return false;
    }

    // Runs frames until the controller has counted three taps. The check stands between the
    // player's turn and the tick, so once the third tap is seen no further frame runs before the
    // record is copied.
    bool TakeTaps(Autopilot& pilot) {
        if (!gps->tapToStartBtn || !gps->tapforStartingRaceBtn)
            return Fail("the race scene has no start or tap button");
        // The intro cut-scene runs first; the taps then take a few swings of the needles. A
        // person takes however long they take.
        const double deadline = Time::timeAsDouble + 90.0;
        for (;;) {
            pilot.Step();
            if (pilot.tapsDone()) break;
            if (!Tick()) return res.error.empty() ? Fail("the start taps never finished") : false;
            // A person at the window is exempt from this deadline, but maxSeconds still bounds
            // them through Tick.
            if (!o.personTaps && Time::timeAsDouble > deadline)
                return Fail(pilot.startPressed() ? "the start taps never finished" : "the start button never showed");
        }
        // A copy, because the running race goes on changing the speed and whip fields of the
        // shared record.
        res.recordAfterTaps = *UserPrefs::currentRaceInfo;
        res.taps = gps->StartingStates;
        return true;
    }

    // The time given is the nominal sample point rather than the current clock reading, so rows
    // fall on an even grid. A camel whose agent is gone reports speed 0.
    void Sample(float t) {
        std::vector<Options::Sample> rows;
        for (const Camel& c : camels) rows.push_back({t, c.name, c.agent ? c.agent->speed : 0.0f, c.odometer});
        o.onSample(rows);
    }

    // Lists the camels in lane order, then ticks until each has both crossed the line and halted.
    // Distances are summed from frame to frame, so they measure the path run and not the straight
    // line from the start.
    bool RunRace(Autopilot& pilot) {
        auto add = [&](GameObject& go, AIController* ai, std::string name, int lane) {
            Camel c;
            c.go = &go;
            c.agent = go.GetComponent<NavMeshAgent>();
            c.ai = ai;
            c.name = std::move(name);
            c.lane = lane;
            camels.push_back(std::move(c));
        };
        if (gps->camel) add(gps->camel->gameObject(), nullptr, "Player", 1);
        // The player holds lane 1, so aiCamel[0] is lane 2 and is named "AI-2". An empty slot is
        // skipped without shifting the lanes after it.
        for (std::size_t k = 0; k < gps->aiCamel.size(); ++k)
            if (AIController* ai = gps->aiCamel[k].Get())
                add(ai->gameObject(), ai, "AI-" + std::to_string(k + 2), static_cast<int>(k + 2));
        if (camels.size() != 6) return Fail("the race has " + std::to_string(camels.size()) + " camels, not 6");
        for (Camel& c : camels) c.last = c.go->transform().position();

        CurrentRaceBO& race = *UserPrefs::currentRaceInfo;
        float nextSample = 0.0f;
        std::vector<EndGamePositioning*> lines = FindObjectsOfType<EndGamePositioning>();
        for (;;) {
            pilot.Step();
            if (!Tick())
                return res.error.empty()
                           ? Fail("the race was still running after " + std::to_string(o.maxSeconds) + " s")
                           : false;
            for (Camel& c : camels) {
                const Vector3 p = c.go->transform().position();
                c.odometer += Vector3::Distance(p, c.last);
                c.last = p;
            }
            if (race.isRaceStarted && o.onSample && o.sampleEvery > 0) {
                // A loop, since one frame can pass several sample points: with a step of 0.02 and
                // samples every 0.01, two rows sets are due per frame. The small tolerance keeps a
                // clock that reads 0.09999 through rounding from delaying the 0.1 sample by a
                // frame.
                while (UserTimerScript::time + 1e-4f >= nextSample) {
                    Sample(nextSample);
                    nextSample += o.sampleEvery;
                }
            }
            bool allHalted = true;
            // Being stopped is not enough, since an agent can stand still without having finished,
            // and having arrived is not enough, since a camel may still be running out. A camel
            // that has lost its agent never counts as halted, so the race then ends on the time
            // limit.
            for (const Camel& c : camels) allHalted = allHalted && c.agent && c.agent->isStopped && Arrived(lines, c);
            if (allHalted) break;
        }
        res.completed = true;
        return true;
    }

    // Matches by object handle. The result points into the finish line's own list, so use it
    // before the next frame can change that list.
    static const EndGamePositioning::Arrival* Arrived(const std::vector<EndGamePositioning*>& lines, const Camel& c) {
        for (EndGamePositioning* l : lines)
            for (const auto& a : l->arrivals())
                if (a.camel == c.go.handle()) return &a;
        return nullptr;
    }

    // Also runs after a failure. If the taps failed, no camels were listed and only the values
    // from the record and the controller are filled in.
    void Collect() {
        std::vector<EndGamePositioning*> lines = FindObjectsOfType<EndGamePositioning>(true);
        for (const Camel& c : camels) {
            CamelResult cr;
            cr.camel = c.name;
            cr.lane = c.lane;
            cr.distance = c.odometer;
            if (const auto* a = Arrived(lines, c)) {
                cr.finished = true;
                cr.finishTime = a->time;
                cr.finishText = UserTimerScript::FormatTime(a->time);
            }
            cr.whips = c.ai ? c.ai->whipsUsed() : 0;
            res.camels.push_back(cr);
        }
        if (const CurrentRaceBO* r = UserPrefs::currentRaceInfo.get()) {
            res.whipsSpent = r->numberOfStaminaSteps - r->numberOfStaminaStepsLeft;
            // The computer camels count their own whips, while the player's are the steps gone
            // from the record: 10 given and 7 left make 3. RunRace adds the player first, hence
            // entry 0.
            if (!res.camels.empty()) res.camels[0].whips = res.whipsSpent;
        }
        res.RaceEndRank = gps->RaceEndRank;
        // The list is in arrival order, so an entry starting with "Player-" at index 2 means third
        // place.
        for (std::size_t i = 0; i < res.RaceEndRank.size(); ++i)
            if (res.RaceEndRank[i].rfind("Player-", 0) == 0) res.place = static_cast<int>(i + 1);
    }
};

}  // namespace

// Needs a running engine and a selected track with a scene. Failures are reported in
// Result::error, with completed left false.
Result Run(const Options& o) {
    Result res;
    Engine* engine = Engine::Current();
    if (!engine) {
        res.error = "no engine is running";
        return res;
    }
    const CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    if (!race || race->sceneNo == 0) {
        res.error = "no race is set up (or its track has no scene)";
        return res;
    }
    Runner run{o, *engine, res, nullptr, {}};
    SceneManager::LoadScene(race->sceneNo);
    run.Tick();  // the load happens after this frame
    run.gps = FindObjectOfType<GameplayScript>();
    if (!run.gps) {
        res.error = "scene " + std::to_string(race->sceneNo) + " has no race controller";
        return res;
    }
    run.Tick();  // the controller's Start builds the race
    Autopilot pilot(o);
    // RunRace would measure camels still waiting at the gates if the taps had failed, so it is
    // skipped then.
    if (run.TakeTaps(pilot)) run.RunRace(pilot);
    run.Collect();
    return res;
}

// ---- the scripted player ----------------------------------------------------------------

namespace {
// True when a whip is left and its whole gain fits under the base speed. With a base of 10 and an
// increase of 20 percent the gain is 2, so a whip counts at speed 8 but not at 8.5. The tolerance
// absorbs rounding at the exact limit.
bool WhipWouldCount(const CurrentRaceBO& r) {
    return r.numberOfStaminaStepsLeft > 0 &&
           r.currentSpeed + GameplayScript::WhipGain(r.defaultCamelSpeed, r.defaultIncreaseCamelSpeed) <=
               r.defaultCamelSpeed + 1e-4f;
}
// Holds the script to buttons a person could press: present, shown and enabled.
bool Usable(const Ref<Button>& b) { return b && b->isActiveAndEnabled() && b->IsInteractable(); }
}  // namespace

bool Autopilot::tapsDone() const { return gps_ && gps_->currentStartState >= 3; }

// Does at most what the current frame allows and returns whenever it has to wait, so it must be
// called again before each frame. The controller is looked up until one is found.
void Autopilot::Step() {
    if (!gps_) gps_ = FindObjectOfType<GameplayScript>();
    GameplayScript* gps = gps_.Get();
    if (!gps || !UserPrefs::currentRaceInfo) return;
    // The whip policy still applies here; only the start button and the taps are left to the
    // person.
    if (o_.personTaps) {
        if (UserPrefs::currentRaceInfo->isRaceStarted) Whip(*UserPrefs::currentRaceInfo);
        return;
    }
    if (!startPressed_) {
        // An online race has no start taps: it starts on the room's countdown.
        if (UserPrefs::currentRaceInfo->isRaceStarted && !Usable(gps->tapToStartBtn)) {
            Whip(*UserPrefs::currentRaceInfo);
            return;
        }
        if (!Usable(gps->tapToStartBtn)) return;
        gps->tapToStartBtn->Press();
        startPressed_ = true;
    }
    // The body either presses or returns, so the whipping below is reached only once three taps
    // are counted.
    while (gps->currentStartState < 3) {
        const int i = gps->currentStartState;
        // Too short a list acts like nullopt: with two entries, the third needle is left to run
        // out.
        const std::optional<ClickState> want = i < static_cast<int>(o_.taps.size()) ? o_.taps[i] : std::nullopt;
        if (!want || i >= static_cast<int>(gps->tapObjects.size()) || !gps->tapObjects[i]) return;
        Transform* needle = gps->tapObjects[i]->transform().Find("Move");
        // The score must match exactly; a Perfect reading does not satisfy a wanted Good.
        if (!needle || GameplayScript::ScoreTap(needle->eulerAngles().z) != *want) return;
        gps->tapforStartingRaceBtn->Press();
    }
    if (UserPrefs::currentRaceInfo->isRaceStarted) Whip(*UserPrefs::currentRaceInfo);
}

void Autopilot::Whip(const CurrentRaceBO& r) {
    GameplayScript* gps = gps_.Get();
    switch (o_.whipPolicy) {
        case WhipPolicy::None:
            return;
        case WhipPolicy::Plain:
            if (WhipWouldCount(r) && Usable(gps->whipBtn)) gps->whipBtn->Press();
            return;
        case WhipPolicy::EveryN:
            // The schedule advances whether or not a whip was possible, so a blocked turn at 8 s
            // is not made up and the next comes at 16 s. Unlike the other policies, this one may
            // whip into the cap.
            if (UserTimerScript::time >= nextWhipAt_) {
                if (Usable(gps->whipBtn) && r.numberOfStaminaStepsLeft > 0) gps->whipBtn->Press();
                nextWhipAt_ += o_.whipEverySeconds;
            }
            return;
        case WhipPolicy::BarGreen: {
            GameObject* bar = gps->whipBar.Get();
            if (!bar || !Usable(gps->whipOnBtn)) return;
            // One button serves both stages: it opens a hidden bar and stops a moving needle. The
            // cap is tested only before opening; after that the needle alone decides.
            if (bar->activeSelf()) {
                Transform* needle = bar->transform().Find("bar");
                if (needle &&
                    GameplayScript::WhipZoneOf(needle->localEulerAngles().z) == GameplayScript::WhipZone::Green)
                    gps->whipOnBtn->Press();
            } else if (WhipWouldCount(r)) {
                gps->whipOnBtn->Press();
            }
            return;
        }
    }
}

// Words must match exactly, without spaces or capitals. On failure the output keeps the words read
// so far.
bool ParseTaps(const std::string& text, std::vector<std::optional<ClickState>>& out) {
    out.clear();
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (word == "perfect")
            out.emplace_back(ClickState::Perfect);
        else if (word == "good")
            out.emplace_back(ClickState::Good);
        else if (word == "ok")
            out.emplace_back(ClickState::Ok);
        else if (word == "bad")
            out.emplace_back(ClickState::Bad);
        else if (word == "late")
            out.emplace_back(std::nullopt);
        else
            return false;
    }
    return out.size() == 3;
}

// Leaves both outputs untouched on failure, and writes everySeconds only for the timed policy.
bool ParseWhipPolicy(const std::string& text, WhipPolicy& policy, float& everySeconds) {
    if (text == "none")
        policy = WhipPolicy::None;
    else if (text == "plain")
        policy = WhipPolicy::Plain;
    else if (text == "bar-green")
        policy = WhipPolicy::BarGreen;
    else {
        const std::string prefix = "every-", suffix = "-seconds";
        // The length test demands at least one character between prefix and suffix. It rejects
        // "every-seconds", where the two would share a hyphen and the substring length below would
        // go wrong.
        if (text.size() <= prefix.size() + suffix.size() || text.rfind(prefix, 0) != 0 ||
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        const std::string n = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
        char* end = nullptr;
        const double v = std::strtod(n.c_str(), &end);
        // The number must use up the whole middle part, so "2.5" passes and "8s" does not. The
        // negated comparisons also reject NaN.
        if (end != n.c_str() + n.size() || !(v >= 0.5) || !(v <= 600)) return false;
        policy = WhipPolicy::EveryN;
        everySeconds = static_cast<float>(v);
    }
    return true;
}

}  // namespace HeadlessRace
