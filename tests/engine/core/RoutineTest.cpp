// Routines and Invoke: waits against the frame clocks, time scale, nesting, and ending with
// their owner (run under the sanitizer build to prove no frame resumes into a dead owner).

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "EngineTestSupport.h"

namespace {

// Sets a flag when destroyed, so a test sees that a routine's frame was freed.
struct FrameProbe {
    // The test keeps its own copy of this pointer, so the flag can still be read after the
    // routine's frame is gone.
    std::shared_ptr<bool> freed;
    explicit FrameProbe(std::shared_ptr<bool> f) : freed(std::move(f)) {}
    // Moving empties the source pointer, so the destructor of a moved-from probe leaves the flag
    // alone. Declaring this move also removes the implicit copy, so two probes cannot come to
    // share a flag by copying.
    FrameProbe(FrameProbe&& o) noexcept : freed(std::move(o.freed)) {}
    ~FrameProbe() {
        if (freed) *freed = true;
    }
};

// Behaviour whose routines leave traces in its public fields. The tests start a routine, tick the
// engine and then read those fields or the log.
class Waiter : public Behaviour {
public:
    // -1 means "not resumed yet". Frame numbers are not negative, so tests can wait for a value of
    // at least 0.
    std::int64_t resumedAtFrame = -1;
    float resumedAtTime = -1;
    // Shared by the routines that count here: two Long routines on one Waiter add two steps a
    // frame.
    int steps = 0;
    std::vector<std::string> log;

    Routine WaitGame(float s) {
        co_await WaitForSeconds(s);
        resumedAtFrame = Time::frameCount;
        resumedAtTime = Time::time;
    }
    Routine WaitReal(float s) {
        co_await WaitForSecondsRealtime(s);
        resumedAtFrame = Time::frameCount;
    }
    // Holds a probe in its frame and touches `this` after every wait.
    Routine Long(std::shared_ptr<bool> freed) {
        // The loop below has no exit, so this local is destroyed only when the frame itself is
        // destroyed. That makes the flag proof that the frame was freed.
        FrameProbe probe(std::move(freed));
        for (;;) {
            co_await NextFrame();
            ++steps;  // would be a use after free if resumed after the owner died
        }
    }
    // The tag is taken by value so the frame owns the text across the wait. A reference to the
    // caller's temporary string would dangle by the time "ends" is logged.
    Routine Child(std::string tag, float s) {
        log.push_back(tag + " begins");
        co_await WaitForSeconds(s);
        log.push_back(tag + " ends");
    }
    Routine Parent() {
        log.push_back("parent begins");
        co_await Child("child", 0.1f);
        log.push_back("parent after child");
        // A wait of zero still gives up the frame, so "second ends" and "parent ends" come one
        // tick after "second begins".
        co_await Child("second", 0.0f);
        log.push_back("parent ends");
    }
    Routine ProbedChild(std::shared_ptr<bool> freed) {
        FrameProbe probe(std::move(freed));
        co_await WaitForSeconds(10);
        ++steps;
    }
    // Awaits a child that holds a probe of its own, so a test can check the two frames separately.
    // The steps increments here and in the child would show an unwanted resume.
    Routine ProbedParent(std::shared_ptr<bool> parentFreed, std::shared_ptr<bool> childFreed) {
        FrameProbe probe(std::move(parentFreed));
        co_await ProbedChild(std::move(childFreed));
        ++steps;
    }
    Routine Throwing() {
        // Waiting first means the throw happens while the engine resumes the routine in a tick,
        // not inside the StartCoroutine call.
        co_await NextFrame();
        throw std::runtime_error("broken");
    }
    Routine Catching() {
        try {
            // The child throws one frame after it starts, so the exception has to be carried from
            // the child's frame to this co_await, where the catch block sees it.
            co_await Throwing();
        } catch (const std::exception& e) {
            log.push_back(std::string("caught ") + e.what());
        }
        log.push_back("went on");
    }
    Routine StopsItself() {
        co_await NextFrame();
        // Stops the routine that is making the call. Its frame has to survive until the next
        // co_await, since the line after this one still uses the log.
        StopAllCoroutines();
        log.push_back("still running until the next wait");
        co_await NextFrame();
        log.push_back("never");
    }
    Routine DestroysOwnObject() {
        co_await NextFrame();
        Object::DestroyImmediate(&gameObject());  // the frame must not touch `this` after this wait
        co_await NextFrame();
        log.push_back("never");
    }
    // Alternates the two kinds of wait and logs the frame number after each, so the order of
    // phases within a frame can be read from the log.
    Routine Phases() {
        co_await EndOfFrame();
        log.push_back("end of frame " + std::to_string(Time::frameCount));
        co_await NextFrame();
        log.push_back("next frame " + std::to_string(Time::frameCount));
        co_await EndOfFrame();
        log.push_back("end of frame " + std::to_string(Time::frameCount));
    }
    // Stays silent while the log is empty, so the first entry comes from a routine. Afterwards
    // each frame adds a "late" line, which some tests filter out and others use as a marker for
    // the LateUpdate phase.
    void LateUpdate() override {
        if (!log.empty()) log.push_back("late " + std::to_string(Time::frameCount));
    }
};

class RoutineTest : public EngineTest {
protected:
    Waiter* MakeWaiter(const std::string& name = "W", Transform* parent = nullptr) {
        return GameObject::Create(name, parent)->AddComponent<Waiter>();
    }
};

TEST_F(RoutineTest, WaitForSecondsResumesOnTheFirstFrameAtOrPastTheTime) {
    struct Case {
        float step;
        float wait;
        std::int64_t frame;
    };
    // The frame is the first whose elapsed time reaches the wait: with steps of 0.1 s, a wait of
    // 0.25 s passes at 0.3 s, which is frame 3. Zero and negative waits still take one frame.
    // Sixty float steps of 1/60 need not add up to exactly 1, yet frame 60 is required.
    const Case cases[] = {
        {0.02f, 2.0f, 100}, {1.0f / 60, 1.0f, 60}, {0.1f, 0.25f, 3}, {0.02f, 0.0f, 1}, {0.02f, -1.0f, 1}};
    for (const Case& c : cases) {
        Waiter* w = MakeWaiter();
        // The engine is shared by the cases and its frame count keeps growing, so results are
        // compared relative to this start.
        const std::int64_t start = Time::frameCount;
        w->StartCoroutine(w->WaitGame(c.wait));
        // The limit is the wait plus one second, with a negative wait counted as zero, so a
        // routine that fails to resume ends in a failed check and not an endless loop.
        engine->RunUntil([&] { return w->resumedAtFrame >= 0; }, std::max(c.wait, 0.0f) + 1.0f, c.step);
        EXPECT_EQ(w->resumedAtFrame - start, c.frame) << "step " << c.step << " wait " << c.wait;
        Object::DestroyImmediate(&w->gameObject());
    }
}

TEST_F(RoutineTest, TimeScaleStretchesGameWaitsButNotRealtimeWaits) {
    Waiter* game = MakeWaiter("G");
    Waiter* real = MakeWaiter("R");
    Time::timeScale = 0.5f;
    // At half scale, ten ticks of 0.1 s advance game time by 0.5 s and real time by 1 s. Only the
    // realtime wait is over by frame 10; the game wait needs twenty ticks.
    game->StartCoroutine(game->WaitGame(1.0f));
    real->StartCoroutine(real->WaitReal(1.0f));
    engine->RunFor(1.0f, 0.1f);
    EXPECT_EQ(real->resumedAtFrame, 10);
    EXPECT_EQ(game->resumedAtFrame, -1);
    engine->RunFor(1.0f, 0.1f);
    EXPECT_EQ(game->resumedAtFrame, 20);
    EXPECT_NEAR(game->resumedAtTime, 1.0f, 1e-3);

    // A stopped clock holds game waits and fixed steps, not real ones.
    game->resumedAtFrame = real->resumedAtFrame = -1;
    // With a scale of 0, game time stands still, so even a short game wait must still be pending
    // after ten ticks.
    Time::timeScale = 0.0f;
    game->StartCoroutine(game->WaitGame(0.1f));
    real->StartCoroutine(real->WaitReal(0.1f));
    GameObject::Create("F")->AddComponent<Recorder>()->recordFixed = true;
    // Drops the lines recorded so far, so the counts below cover only the ticks with the clock
    // stopped.
    Take();
    engine->RunFor(1.0f, 0.1f);
    EXPECT_EQ(game->resumedAtFrame, -1);
    EXPECT_NE(real->resumedAtFrame, -1);
    const Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "F.FixedUpdate"), 0);
    // Update still runs on each of the ten ticks; only the fixed steps depend on game time moving.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "F.Update"), 10);
}

// Every way a routine's owner can go away ends the routine: its frame is freed at once and
// it never resumes.
TEST_F(RoutineTest, RoutineEndsWithItsOwner) {
    struct Case {
        const char* name;
        std::function<void(Waiter&, GameObject& parent)> end;
        bool immediate;  // frame freed before the next Tick
    };
    // Disabling, hiding and StopAllCoroutines free the frame during the call. The three Destroy
    // cases take effect during a later tick, so they are checked only after the engine has run
    // again.
    const Case cases[] = {
        {"behaviour disabled", [](Waiter& w, GameObject&) { w.SetEnabled(false); }, true},
        {"object hidden", [](Waiter& w, GameObject&) { w.gameObject().SetActive(false); }, true},
        {"parent hidden", [](Waiter&, GameObject& p) { p.SetActive(false); }, true},
        {"object destroyed", [](Waiter& w, GameObject&) { Object::Destroy(&w.gameObject()); }, false},
        {"parent destroyed", [](Waiter&, GameObject& p) { Object::Destroy(&p); }, false},
        {"component destroyed", [](Waiter& w, GameObject&) { Object::Destroy(&w); }, false},
        {"StopAllCoroutines", [](Waiter& w, GameObject&) { w.StopAllCoroutines(); }, true},
    };
    for (const Case& c : cases) {
        GameObject* parent = GameObject::Create("P");
        // In the "parent destroyed" case the raw parent pointer dangles after the ticks. The
        // handle can still be resolved and then gives null.
        const ObjectHandle parentHandle = parent->handle();
        Waiter* w = MakeWaiter("W", &parent->transform());
        auto freed = std::make_shared<bool>(false);
        Coroutine co = w->StartCoroutine(w->Long(freed));
        engine->RunFor(0.05f, 0.01f);
        EXPECT_TRUE(co.IsRunning()) << c.name;
        const int stepsBefore = w->steps;
        // Five ticks of 0.01 s give five steps, because Long waits before its first increment.
        EXPECT_EQ(stepsBefore, 5) << c.name;
        c.end(*w, *parent);
        if (c.immediate) {
            EXPECT_TRUE(*freed) << c.name;
            EXPECT_FALSE(co.IsRunning()) << c.name;
        }
        // From here on the Waiter may be dead, so the checks use only the coroutine handle and the
        // shared flag.
        engine->RunFor(0.05f, 0.01f);
        EXPECT_TRUE(*freed) << c.name;
        EXPECT_FALSE(co.IsRunning()) << c.name;
        // Removes what is left of this case. The Waiter's object is a child of the parent, so it
        // goes as well, and the next case starts with fresh objects.
        if (Object* p = Object::Resolve(parentHandle)) Object::DestroyImmediate(p);
    }
}

TEST_F(RoutineTest, StopCoroutineEndsOnlyThatRoutine) {
    Waiter* w = MakeWaiter();
    auto a = std::make_shared<bool>(false), b = std::make_shared<bool>(false);
    Coroutine ca = w->StartCoroutine(w->Long(a));
    Coroutine cb = w->StartCoroutine(w->Long(b));
    w->StopCoroutine(ca);
    EXPECT_TRUE(*a);
    EXPECT_FALSE(*b);
    engine->RunFor(0.03f, 0.01f);
    // Three ticks with one routine left make three steps; if the stopped one still ran, there
    // would be six.
    EXPECT_EQ(w->steps, 3);
    EXPECT_TRUE(cb.IsRunning());
}

TEST_F(RoutineTest, RoutinesAreRefusedOnDisabledOrInactiveBehaviours) {
    Waiter* w = MakeWaiter();
    w->SetEnabled(false);
    // The use count is checked rather than the flag. A probe exists only once the body has begun,
    // while a copy held in the frame's parameter shows in the count either way.
    auto token = std::make_shared<bool>(false);
    EXPECT_FALSE(w->StartCoroutine(w->Long(token)));
    EXPECT_EQ(token.use_count(), 1) << "a refused routine's frame (holding a copy) is freed";
    w->SetEnabled(true);
    w->gameObject().SetActive(false);
    EXPECT_FALSE(w->StartCoroutine(w->Long(token)));
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    Waiter* w = MakeWaiter();
    // StartCoroutine runs the routine at once up to its first real wait, and that includes the
    // nested child, so both "begins" lines are there before any tick.
    w->StartCoroutine(w->Parent());
    EXPECT_EQ(w->log, (Lines{"parent begins", "child begins"}));
    engine->RunFor(0.1f, 0.02f);  // 5 frames: the child's 0.1 s ends at frame 5
    // Takes out the LateUpdate lines so that the routines' own order can be compared exactly.
    w->log.erase(std::remove_if(w->log.begin(), w->log.end(), [](auto& l) { return l.rfind("late", 0) == 0; }),
                 w->log.end());
    EXPECT_EQ(w->log, (Lines{"parent begins", "child begins", "child ends", "parent after child", "second begins"}));
    engine->Tick(0.02f);
    w->log.erase(std::remove_if(w->log.begin(), w->log.end(), [](auto& l) { return l.rfind("late", 0) == 0; }),
                 w->log.end());
    EXPECT_EQ(w->log.back(), "parent ends");
}

TEST_F(RoutineTest, OwnerDyingWhileANestedRoutineWaitsFreesBothFrames) {
    Waiter* w = MakeWaiter();
    auto parentFreed = std::make_shared<bool>(false), childFreed = std::make_shared<bool>(false);
    w->StartCoroutine(w->ProbedParent(parentFreed, childFreed));
    engine->RunFor(0.05f, 0.01f);
    EXPECT_FALSE(*childFreed);
    Object::Destroy(&w->gameObject());
    // Destroy is deferred, so this tick carries it out. The parent is suspended on the child at
    // that point, and both frames must go together.
    engine->Tick(0.01f);
    EXPECT_TRUE(*parentFreed);
    EXPECT_TRUE(*childFreed);
}

TEST_F(RoutineTest, ExceptionOfANestedRoutineReachesItsParent) {
    Waiter* w = MakeWaiter();
    w->SetEnabled(true);
    w->StartCoroutine(w->Catching());
    engine->RunFor(0.02f, 0.01f);
    // LateUpdate adds lines of its own once the log has content, so only a minimum size and the
    // first two entries are fixed.
    ASSERT_GE(w->log.size(), 2u);
    EXPECT_EQ(w->log[0], "caught broken");
    EXPECT_EQ(w->log[1], "went on");
    // An uncaught one ends only that routine.
    Coroutine c = w->StartCoroutine(w->Throwing());
    engine->RunFor(0.02f, 0.01f);
    EXPECT_FALSE(c.IsRunning());
}

TEST_F(RoutineTest, RoutineThatStopsItselfOrDestroysItsOwnerNeverResumes) {
    Waiter* a = MakeWaiter("A");
    a->StartCoroutine(a->StopsItself());
    engine->RunFor(0.05f, 0.01f);
    EXPECT_EQ(std::count(a->log.begin(), a->log.end(), "never"), 0);
    EXPECT_EQ(std::count(a->log.begin(), a->log.end(), "still running until the next wait"), 1);

    Waiter* b = MakeWaiter("B");
    // The raw pointer b dangles once the routine destroys its object, so the outcome is read
    // through the reference.
    Ref<Waiter> rb = b;
    b->StartCoroutine(b->DestroysOwnObject());
    engine->RunFor(0.05f, 0.01f);
    EXPECT_TRUE(rb.IsStale());
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateAndNextFrameInTheNextFrame) {
    Waiter* w = MakeWaiter();
    engine->Tick(0.01f);  // frame 1: started
    // Started between ticks, the routine runs to its EndOfFrame wait and resumes at the end of
    // frame 2. The log was still empty in that frame's LateUpdate, which is why no "late 2" line
    // is expected.
    w->StartCoroutine(w->Phases());
    engine->Tick(0.01f);
    engine->Tick(0.01f);
    EXPECT_EQ(w->log, (Lines{"end of frame 2", "next frame 3", "late 3", "end of frame 3"}));
}

TEST_F(RoutineTest, WaitUntilWaitWhileAndAwaitingAStartedCoroutine) {
    struct Gate : Behaviour {
        bool open = false;
        int passed = 0;
        Routine Until() {
            // The lambda reads the member through this at the time of the check, so a later change
            // of open is noticed.
            co_await WaitUntil([this] { return open; });
            ++passed;
        }
        Routine While() {
            co_await WaitWhile([this] { return !open; });
            ++passed;
        }
        Routine AfterOther(Coroutine other) {
            // Waits for a routine that was started on its own, unlike Parent above, which starts
            // its child by awaiting it.
            co_await other;
            ++passed;
        }
        Routine Already() {
            co_await WaitUntil([] { return true; });  // true at once: no frame passes
            ++passed;
        }
    };
    auto* g = GameObject::Create("G")->AddComponent<Gate>();
    Coroutine until = g->StartCoroutine(g->Until());
    g->StartCoroutine(g->While());
    g->StartCoroutine(g->AfterOther(until));
    g->StartCoroutine(g->Already());
    // Only Already has passed, inside StartCoroutine itself; the other three are held by the
    // closed gate.
    EXPECT_EQ(g->passed, 1);
    engine->RunFor(0.1f, 0.01f);
    EXPECT_EQ(g->passed, 1);
    g->open = true;
    engine->Tick(0.01f);
    // One tick is enough for all of them: Until and While see the open gate, and AfterOther goes
    // on in the same tick in which Until ends.
    EXPECT_EQ(g->passed, 4);
}

// One counter per method, so a test can tell which pending call was made and how often.
class Invoker : public Behaviour {
public:
    int lights = 0, whips = 0, sticks = 0;
    void turnLightOff() { ++lights; }
    void turnWhipOn() { ++whips; }
    void turnStickOn() { ++sticks; }
};

TEST_F(RoutineTest, InvokeCallsOnceAfterTheDelayAndCancelStopsIt) {
    auto* inv = GameObject::Create("I")->AddComponent<Invoker>();
    inv->Invoke(&Invoker::turnLightOff, 2.5f);
    inv->Invoke(&Invoker::turnWhipOn, 2.5f);
    inv->Invoke(&Invoker::turnStickOn, 1.5f);
    EXPECT_TRUE(inv->IsInvoking(&Invoker::turnWhipOn));
    // Cancels by method. The call to turnLightOff has the same delay and must stay pending, as the
    // lights count shows later.
    inv->CancelInvoke(&Invoker::turnWhipOn);
    EXPECT_FALSE(inv->IsInvoking(&Invoker::turnWhipOn));
    EXPECT_TRUE(inv->IsInvoking());
    engine->RunFor(1.4f, 0.1f);
    EXPECT_EQ(inv->sticks, 0);
    // The fifteenth tick of 0.1 s reaches 1.5 s, the delay of turnStickOn; fourteen ticks were not
    // enough.
    engine->RunFor(0.1f, 0.1f);
    EXPECT_EQ(inv->sticks, 1);
    engine->RunFor(2.0f, 0.1f);
    EXPECT_EQ(inv->lights, 1);
    EXPECT_EQ(inv->whips, 0);
    EXPECT_FALSE(inv->IsInvoking());
}

TEST_F(RoutineTest, InvokeRepeatingKeepsTimeAndEndsWhenDisabled) {
    auto* inv = GameObject::Create("I")->AddComponent<Invoker>();
    inv->InvokeRepeating(&Invoker::turnLightOff, 1.0f, 0.5f);
    engine->RunFor(2.0f, 0.1f);  // at 1.0, 1.5, 2.0
    EXPECT_EQ(inv->lights, 3);
    inv->SetEnabled(false);
    // Enabling again does not bring the repeating call back: disabling removed it, so the count
    // stays at 3.
    inv->SetEnabled(true);
    engine->RunFor(2.0f, 0.1f);
    EXPECT_EQ(inv->lights, 3);
    // Lambdas work as well, and StopAllCoroutines leaves Invokes alone.
    int n = 0;
    // The lambda writes to a local of the test, so it has to run before the test returns. It is
    // due after 0.1 s and the engine runs for 0.2 s.
    inv->Invoke([&n] { ++n; }, 0.1f);
    inv->StopAllCoroutines();
    engine->RunFor(0.2f, 0.1f);
    EXPECT_EQ(n, 1);
}

}  // namespace
