// The race controller and its camels, cars, clock and finish line in a venue's real race
// scene, driven through their buttons and hooks.

#include <cmath>

#include "RaceFixture.h"

namespace {

using CS = GameplayScript::ClickState;

// Shared steps for the scene tests: finding the needles, making the three starting taps and
// bringing a race to the point where it runs.
class RaceSceneTest : public RaceFixture {
protected:
    // The part that turns is the dial's child named Move, so tests set and read the angle there
    // and not on the dial itself.
    GameObject* Needle(GameplayScript& g, int dial) {
        return &g.tapObjects[dial]->transform().Find("Move")->gameObject();
    }
    // Takes the three taps with the needles stopped at these angles.
    void Tap(GameplayScript& g, float a, float b, float c) {
        g.tapToStartBtn->Press();
        for (float z : {a, b, c}) {
            // The index is read again for every tap because a press scores the current dial and
            // moves on to the next one. The angle must be set before the press, which scores
            // whatever the needle shows at that moment.
            const int i = g.currentStartState;
            Needle(g, i)->transform().SetLocalEulerAngles({0, 0, z});
            g.tapforStartingRaceBtn->Press();
        }
    }
    // The race running after three perfect taps.
    GameplayScript& Started(int tier = 1, int level = 1) {
        GameplayScript& g = LoadRace(tier, level);
        Tap(g, 0, 0, 0);
        // The gates open half a second after the third tap, so 0.6 s leaves the race running for
        // about 0.1 s. Three perfect taps keep the base speed at 15, which the speed sums in the
        // tests below rely on.
        Run(0.6f);
        EXPECT_TRUE(Race().isRaceStarted);
        return g;
    }
    GameObject& WhipBarNeedle(GameplayScript& g) { return g.whipBar->transform().Find("bar")->gameObject(); }
};

TEST_F(RaceSceneTest, TheSceneBuildsSixCamelsAndSevenCarsOnTheirTrack) {
    GameplayScript& g = LoadRace(1, 1);
    ASSERT_TRUE(g.camel);
    ASSERT_EQ(g.aiCamel.size(), 5u);
    // Six cars here and the camera car make seven: aiCar[0] escorts the player's camel and the
    // other five escort the computer camels.
    ASSERT_EQ(g.aiCar.size(), 6u);
    ASSERT_TRUE(g.cameraAIController);
    EXPECT_EQ(g.cameraAIController->FollowingPlayer.Get(), &g.camel->transform());
    EXPECT_EQ(g.aiCar[0]->FollowingPlayer.Get(), &g.camel->transform());
    // Lanes start at 1 with the player, so the two lists are offset differently: lane 2 is
    // aiCamel[0] but aiCar[1]. Changing the order in which either list is filled would pair cars
    // with the wrong camels.
    for (int lane = 2; lane <= 6; ++lane) {
        AIController& ai = *g.aiCamel[lane - 2];
        EXPECT_EQ(ai.transform().parent()->gameObject().name, "Spot" + std::to_string(lane));
        EXPECT_EQ(g.aiCar[lane - 1]->FollowingPlayer.Get(), &ai.transform());
        EXPECT_FALSE(ai.points.empty());
    }
    EXPECT_EQ(g.camel->transform().parent()->gameObject().name, "Spot1");
    EXPECT_EQ(g.Counter->text, "10");
    EXPECT_EQ(g.mainGate.size(), 2u);  // the 4/6 km gate and the 8 km gate
    // Only the finish line of this length is live.
    EXPECT_TRUE(GameObject::Find("RaceEnd/FinishLine-4"));
    EXPECT_FALSE(GameObject::Find("RaceEnd/FinishLine-6"));
    // Standing at the gate until the race starts.
    Run(2.0f);
    // The position is local to the parent spot, so zero means the camel has not moved from its
    // place in the lane.
    EXPECT_EQ(g.camel->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(g.aiCar[0]->CarAgent->speed, 0.0f);
}

TEST_F(RaceSceneTest, TheCameraButtonCyclesTheFollowCamerasAndTheFreeLookTakesOverWhileHeld) {
    GameplayScript& g = Started();
    ASSERT_TRUE(g.CameraSwitch);
    const auto& cams = g.camel->playerCam;
    ASSERT_EQ(cams.size(), 3u);
    // One digit per follow camera, 1 when it is active; "010" means only the second one is on.
    auto shown = [&] {
        std::string out;
        for (const auto& c : cams) out += c->activeSelf() ? '1' : '0';
        return out;
    };
    EXPECT_EQ(shown(), "100");
    EXPECT_EQ(&Camera::onTop()->gameObject(), cams[0].Get());
    // Three cameras and four presses, so the list goes past the end once and proves the wrap from
    // the third camera to the first. It finishes on index 1, the camera expected again after the
    // pointer is let go.
    const char* expected[] = {"010", "001", "100", "010"};
    for (const char* want : expected) {
        g.CameraSwitch->Press();
        Run(0.1f);
        EXPECT_EQ(shown(), want);
        const int k = static_cast<int>(std::string(want).find('1'));
        EXPECT_EQ(g.i, k);
        // The renderer draws from the camera the button chose.
        EXPECT_EQ(&Camera::onTop()->gameObject(), cams[static_cast<std::size_t>(k)].Get());
    }
    // Holding the pointer shows the free-look camera, which sits above the follow cameras.
    Pointer::primaryHeld = true;
    Run(0.1f);
    EXPECT_EQ(&Camera::onTop()->gameObject(), g.MultiPurposeCamera.Get());
    // The pointer flag is static and has to be cleared here, both to give the view back to the
    // chosen camera and to keep a held pointer out of later tests.
    Pointer::primaryHeld = false;
    Run(0.1f);
    EXPECT_EQ(&Camera::onTop()->gameObject(), cams[1].Get());
}

TEST_F(RaceSceneTest, AlRehmaTurnsItsCamelsOnTheirSpots) {
    GameplayScript& g = LoadRace(1, 5);  // Al Rehma 4 km
    EXPECT_EQ(Race().currentTrack, CurrentRaceBO::Track::AlRehma4KM);
    // The layout's yaw of -55 reads back as 305, because the angle is reported between 0 and 360.
    EXPECT_NEAR(g.camel->transform().localEulerAngles().y, 305.0f, 1e-3f);
    EXPECT_EQ(g.camel->transform().parent()->parent()->gameObject().name, "Track-4");
}

// Each tap that is not perfect takes 0.5 off the base of 15. The second case has three of them, 15
// - 1.5 = 13.5; the third has two, since its middle tap at 0 is perfect, and ends at 14.
TEST_F(RaceSceneTest, ThreeTapsScoreAndCostHalfASpeedEachUnlessPerfect) {
    const struct {
        float a, b, c;
        std::vector<CS> want;
        float base;
    } cases[] = {
        {0, 355, 5, {CS::Perfect, CS::Perfect, CS::Perfect}, 15.0f},
        {30, 330, 130, {CS::Good, CS::Ok, CS::Bad}, 13.5f},
        {130.1f, 0, 329.9f, {CS::Ok, CS::Perfect, CS::Bad}, 14.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // Every case needs a fresh engine and scene, because the taps lower the race's base speed
        // and use up the dials.
        NewEngine();
        GameplayScript& g = LoadRace(1, 1);
        // The needles appear one at a time: none before the start button, then the first alone.
        // The second stays hidden until the first has been scored.
        EXPECT_FALSE(Needle(g, 0)->activeInHierarchy());
        g.tapToStartBtn->Press();
        EXPECT_FALSE(g.tapToStartBtn->gameObject().activeSelf());
        EXPECT_TRUE(Needle(g, 0)->activeInHierarchy());
        EXPECT_FALSE(Needle(g, 1)->activeInHierarchy());
        for (float z : {c.a, c.b, c.c}) {
            Needle(g, g.currentStartState)->transform().SetLocalEulerAngles({0, 0, z});
            g.tapforStartingRaceBtn->Press();
        }
        // Comparing the whole list checks the number and the order of the scores as well as their
        // values.
        EXPECT_EQ(g.StartingStates, c.want);
        EXPECT_FLOAT_EQ(Race().defaultCamelSpeed, c.base);
        // A fourth tap, or a needle's late end event, changes nothing.
        g.TurnNextTapOn();
        g.tapObjects[2]->GetComponent<TapStateAnimationCompleted>()->IsAnimationCompleted();
        EXPECT_EQ(g.StartingStates.size(), 3u);
        EXPECT_FLOAT_EQ(Race().defaultCamelSpeed, c.base);

        // The gates open half a second later and every camel starts; the computer camels'
        // speeds are drawn below the lowered base.
        Run(0.4f);
        EXPECT_FALSE(Race().isRaceStarted);
        Run(0.2f);
        EXPECT_TRUE(Race().isRaceStarted);
        // The race has run for about 0.1 s here, and at a decay of 0.25 a second that is roughly
        // 0.025, which the tolerance of 0.05 leaves room for.
        EXPECT_NEAR(Race().currentSpeed, c.base, 0.05f);  // decaying since the gates opened
        for (const auto& gate : g.mainGate) EXPECT_TRUE(gate->GetComponent<Animator>()->enabled());
        EXPECT_TRUE(g.whipBtn->gameObject().activeSelf());
        EXPECT_TRUE(g.stamina->transform().parent()->gameObject().activeSelf());
        // The spread of 2 below the base is the race record's uncertainityInAIStartSpeed.
        // Measuring from c.base shows that poor taps by the player slow the computer camels' draw
        // too.
        for (const auto& ai : g.aiCamel) {
            EXPECT_GE(ai->defaultCamelSpeed, c.base - 2.0f);
            EXPECT_LE(ai->defaultCamelSpeed, c.base);
        }
    }
}

// With no press at all, the end of the needle's swing makes the tap. It stops at 90, inside the
// Bad band of 80 to 130, so waiting costs half a speed like any other tap that is not perfect.
TEST_F(RaceSceneTest, ANeedleLeftAloneScoresItselfWhereItStops) {
    GameplayScript& g = LoadRace(1, 1);
    g.tapToStartBtn->Press();
    Run(5.0f);  // the first swing ends at 90 degrees
    ASSERT_EQ(g.StartingStates.size(), 1u);
    EXPECT_EQ(g.StartingStates[0], CS::Bad);
    EXPECT_TRUE(Needle(g, 1)->activeInHierarchy());
    EXPECT_NEAR(Needle(g, 0)->transform().localEulerAngles().z, 90.0f, 1e-3f);  // frozen, still shown
}

// At 0.25 a second, 39 s brings 15 down to a little over 5. The decay stops at the first value
// that is no more than 33.3% of the base, and 15 * 0.333 is 4.995, so two more seconds are enough
// to reach it.
TEST_F(RaceSceneTest, WithoutWhipsSpeedDecaysToAThirdOfTheBaseAndStays) {
    GameplayScript& g = Started();
    Run(39.0f);
    EXPECT_GT(Race().currentSpeed, 5.0f);
    Run(2.0f);
    const float floor = Race().currentSpeed;
    EXPECT_LE(floor / 15.0f * 100.0f, 33.3f);
    // The lower limit shows that the decay stops almost as soon as the share is reached and does
    // not run on for the rest of the two seconds, which would take it to about 4.7.
    EXPECT_GT(floor, 4.98f);
    Run(10.0f);
    // Exact equality is meant: once at the floor the speed must not change by even one step, and
    // the agent that moves the camel must carry the same value.
    EXPECT_EQ(Race().currentSpeed, floor);
    EXPECT_EQ(g.camel->movementCamel->speed, Race().currentSpeed);
    EXPECT_NEAR(g.speed->fillAmount(), 0.333f, 0.002f);
}

// The whip adds 15% of the base, 2.25. Waiting 12 s first matters: from about 12 the rise ends
// near 14.25, below the cap of 15, so the full amount can be seen.
TEST_F(RaceSceneTest, PlainWhipSpendsOneRaisesSpeedAndLocksTheButton) {
    GameplayScript& g = Started();
    Run(12.0f);  // 15 - 12 * 0.25 = 12
    const float before = Race().currentSpeed;
    g.whipBtn->Press();
    EXPECT_EQ(Race().numberOfStaminaStepsLeft, 9);
    EXPECT_NEAR(Race().currentSpeed, before + 2.25f, 1e-4f);
    EXPECT_EQ(g.Counter->text, "9");
    EXPECT_NEAR(g.stamina->fillAmount(), 0.9f, 1e-6f);
    EXPECT_TRUE(g.ligtning->activeSelf());
    EXPECT_TRUE(g.camel->whipSound->isPlaying());
    EXPECT_EQ(g.camel->whipController->TimesPlayed("Whip"), 1);
    // A press while the button is locked must cost nothing, so the count stays at 9.
    g.whipBtn->Press();  // locked
    EXPECT_EQ(Race().numberOfStaminaStepsLeft, 9);
    // The sound ends before the lock does: at 2.1 s it is silent while the button is still shut,
    // and by 2.6 s the button is open again.
    Run(2.1f);
    EXPECT_FALSE(g.camel->whipSound->isPlaying());
    EXPECT_FALSE(g.whipBtn->IsInteractable());
    Run(0.5f);
    EXPECT_TRUE(g.whipBtn->IsInteractable());
    EXPECT_FALSE(g.ligtning->activeSelf());
    // The first whip changed the rider to the short stick, once.
    EXPECT_FALSE(g.camel->whipObj->GetComponent<MeshRenderer>()->enabled);
    EXPECT_TRUE(g.camel->whipObj->transform().GetChild(0)->gameObject().activeSelf());
    EXPECT_TRUE(g.isWhipedOnce);

    // At the top, a whip is capped at the base speed.
    g.whipBtn->Press();
    // The speed has fallen to about 13.6 by now, so a full rise would give about 15.8 and the cap
    // really comes into play.
    EXPECT_LE(Race().currentSpeed, 15.0f);
}

// An empty budget still plays the animation and the sound, but it neither goes below zero nor
// changes the speed.
TEST_F(RaceSceneTest, PlainWhipWithNoneLeftOnlyCracks) {
    GameplayScript& g = Started();
    Race().numberOfStaminaStepsLeft = 0;
    // Four seconds of decay bring the speed to about 14. At the full base speed the cap would hide
    // a raise that should not have happened.
    Run(4.0f);
    const float before = Race().currentSpeed;
    g.whipBtn->Press();
    EXPECT_EQ(Race().numberOfStaminaStepsLeft, 0);
    EXPECT_EQ(Race().currentSpeed, before);
    EXPECT_EQ(g.camel->whipController->TimesPlayed("Whip"), 1);
    EXPECT_TRUE(g.camel->whipSound->isPlaying());
}

// The first press opens the bar and the second one stops its needle. Green spends a whip and
// raises the speed, Red spends one for nothing, and Yellow spends none. The angles sit on the zone
// borders, so 19.9 and 20 give different results.
TEST_F(RaceSceneTest, WhipBarScoresWhereTheNeedleStops) {
    const struct {
        float angle;
        const char* zone;
        int spent;
        bool faster;
    } cases[] = {{19.9f, "Green", 1, true}, {20, "Red", 1, false}, {200, "Yellow", 0, false}, {330, "Green", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        NewEngine();
        GameplayScript& g = Started();
        Run(12.0f);
        const float before = Race().currentSpeed;
        g.whipOnBtn->Press();
        ASSERT_TRUE(g.whipBar->activeSelf());
        // The plain whip button is hidden while the bar is open, so only one way of whipping is on
        // offer at a time.
        EXPECT_FALSE(g.whipBtn->gameObject().activeSelf());
        EXPECT_NEAR(WhipBarNeedle(g).transform().localEulerAngles().z, 87.5f, 1e-3f);
        Run(0.1f);
        // No tick runs between setting the angle and the press, so the needle cannot move on and
        // the angle scored is exactly the one in the table.
        WhipBarNeedle(g).transform().SetLocalEulerAngles({0, 0, c.angle});
        // Taken again just before the stop, because the speed has kept decaying since the bar was
        // opened. A Green whip adds 2.25 here, well over the margin of 1 used below.
        const float atStop = Race().currentSpeed;
        g.whipOnBtn->Press();
        EXPECT_EQ(Race().numberOfStaminaStepsLeft, 10 - c.spent);
        EXPECT_EQ(Race().currentSpeed > atStop + 1.0f, c.faster);
        EXPECT_TRUE(g.whipBar->transform().Find(c.zone)->gameObject().activeSelf());
        EXPECT_FALSE(g.whipOnBtn->IsInteractable());
        // The bar, the zone mark and both buttons are restored together about two seconds after
        // the stop; a zone left lit would show up in the next use of the bar.
        Run(2.1f);
        EXPECT_FALSE(g.whipBar->activeSelf());
        EXPECT_FALSE(g.whipBar->transform().Find(c.zone)->gameObject().activeSelf());
        EXPECT_TRUE(g.whipOnBtn->IsInteractable());
        EXPECT_TRUE(g.whipBtn->gameObject().activeSelf());
        EXPECT_TRUE(g.whipBtn->IsInteractable());
        (void)before;
    }
}

// With no whips left the press is refused before anything changes, so the rider's long stick stays
// visible. With eight left the bar opens and the stick is swapped, just as the first plain whip
// swaps it.
TEST_F(RaceSceneTest, WhipBarStaysShutWithNoWhipsAndSwapsTheWhipAtEight) {
    GameplayScript& g = Started();
    Race().numberOfStaminaStepsLeft = 0;
    g.whipOnBtn->Press();
    EXPECT_FALSE(g.whipBar->activeSelf());
    EXPECT_TRUE(g.camel->whipObj->GetComponent<MeshRenderer>()->enabled);

    Race().numberOfStaminaStepsLeft = 8;
    g.whipOnBtn->Press();
    EXPECT_TRUE(g.whipBar->activeSelf());
    EXPECT_FALSE(g.camel->whipObj->GetComponent<MeshRenderer>()->enabled);
}

// The behaviours are drawn at random, so each camel is checked against the rules of the case it
// drew. Case 0 holds 14.5, case 1 holds some speed from 13 to 14.5, and the others keep changing
// speed but stay at or below their own starting speed.
TEST_F(RaceSceneTest, ComputerCamelsSettleIntoTheirBehaviours) {
    GameplayScript& g = Started();
    Run(8.0f);  // every camel has drawn its behaviour by 7 s
    for (const auto& ai : g.aiCamel) {
        SCOPED_TRACE(ai->AICase);
        // The agent's speed is what moves the camel, so the constant cases are checked there and
        // not only on the controller's own field.
        const float agent = ai->movementCamel->speed;
        if (ai->AICase == 0) {
            EXPECT_TRUE(ai->RemainsConstantSpeed);
            EXPECT_FLOAT_EQ(agent, 14.5f);
        } else if (ai->AICase == 1) {
            EXPECT_TRUE(ai->RemainsConstantSpeed);
            EXPECT_GE(agent, 13.0f);
            EXPECT_LE(agent, 14.5f);
        } else {
            EXPECT_FALSE(ai->RemainsConstantSpeed);
            EXPECT_LE(ai->currentSpeed, ai->defaultCamelSpeed);
        }
    }
}

// A computer camel on its own: the floor, the whip budget and the cap.
class LoneCamelTest : public RaceSceneTest {
protected:
    // SelectTrack has to come first, since it makes the race record whose started flag is then set
    // by hand. With no race controller about, the flag would otherwise stay off and the camel
    // would not run its race.
    AIController* MakeCamel() {
        UserPrefs::SelectTrack(1, 1, false);
        Race().isRaceStarted = true;
        GameObject* go = GameObject::Create("Lone");
        go->tag = "AI";
        go->AddComponent<NavMeshAgent>();
        go->AddComponent<Animator>();
        return go->AddComponent<AIController>();
    }
};

TEST_F(LoneCamelTest, ADecayingCamelNeverRunsBelowFive) {
    AIController* ai = MakeCamel();
    // One tick lets the camel's Start run before StartRace; the other way round, Start would stand
    // the agent still again.
    engine->Tick(kStep);
    ai->StartRace(15.0f);
    ai->CancelInvoke();  // keep it decaying
    // Starting just above the floor means the 30 s that follow are far more than the decay needs
    // to get there. The value then has to be exactly 5, both in the controller and in its agent.
    ai->currentSpeed = 5.2f;
    Run(30.0f);
    EXPECT_EQ(ai->currentSpeed, 5.0f);
    EXPECT_EQ(ai->movementCamel->speed, 5.0f);
}

TEST_F(LoneCamelTest, AWhippingCamelWhipsItsBudgetAndNoMoreCappedAtItsStart) {
    AIController* ai = MakeCamel();
    engine->Tick(kStep);
    ai->StartRace(14.0f);
    // Drops the behaviour draw that StartRace has scheduled, so that the fields set next are not
    // overwritten by a random case.
    ai->CancelInvoke();
    ai->RemainsConstantSpeed = false;
    // The budget is the whole allowance of tier 1 level 1, which is 10 whips. The field is a
    // float, hence the cast.
    ai->numberOfWhips = static_cast<float>(Race().numberOfStaminaSteps);
    ai->StartCoroutine(ai->RandomWhipAction());
    ai->StartCoroutine(ai->RandomWhipAction());  // two loops at once still share one budget
    float top = 0;
    for (int i = 0; i < 200 * 50; ++i) {
        engine->Tick(kStep);
        // The highest speed is kept over every tick, because a rise above the cap could decay
        // again before the loop ends and go unseen.
        top = std::max(top, ai->currentSpeed);
    }
    EXPECT_EQ(ai->whipsUsed(), 10);
    EXPECT_EQ(ai->numberOfWhips, 0.0f);
    EXPECT_LE(top, 14.0f);
}

// destPoint holds the index that the next call will head for. With three points it goes 0, 1, 2
// and back to 0, so it stays inside the list however many laps are run.
TEST_F(LoneCamelTest, WaypointsWrapBackToTheFirst) {
    AIController* ai = MakeCamel();
    engine->Tick(kStep);
    for (int i = 0; i < 3; ++i) ai->points.emplace_back(&GameObject::Create("P" + std::to_string(i))->transform());
    ai->GotoNextPoint();
    ai->GotoNextPoint();
    EXPECT_EQ(ai->destPoint, 2);
    ai->GotoNextPoint();
    EXPECT_EQ(ai->destPoint, 0);
}

// The last car loses its camel before the start and must neither move nor fail when the race
// begins. The first car keeps the player's camel and serves as the comparison.
TEST_F(RaceSceneTest, ACarWithoutItsCamelStaysPutAndOneWithItShadowsIt) {
    GameplayScript& g = LoadRace(1, 1);
    CarAIController& lonely = *g.aiCar[5];
    lonely.FollowingPlayer = nullptr;
    const Vector3 at = lonely.transform().position();
    CarAIController& escort = *g.aiCar[0];
    const Vector3 escortAt = escort.transform().position();
    Tap(g, 0, 0, 0);
    Run(3.6f);
    // The gates take 0.5 s, which leaves about 3.1 s at close to 15, or some 45 units; 30 leaves
    // room for the car's start.
    EXPECT_GT(Vector3::Distance(escort.transform().position(), escortAt), 30.0f);
    EXPECT_EQ(lonely.transform().position(), at);
    // Set on the physics step, before this frame's decay of the camel.
    EXPECT_NEAR(escort.CarAgent->speed, g.camel->movementCamel->speed + kStep + 0.3f, 0.01f);
    // The rotating parts run only on a car that drives, so they also show which of the two was
    // started.
    for (ConstantRotation* w : escort.GetComponentsInChildren<ConstantRotation>(true)) EXPECT_TRUE(w->enabled());
    for (ConstantRotation* w : lonely.GetComponentsInChildren<ConstantRotation>(true)) EXPECT_FALSE(w->enabled());
}

// The clock is one static value shared by all timers. If each of the six added the frame time,
// these 10 s would read as 60.
TEST_F(RaceSceneTest, TheClockAdvancesOncePerFrameWhateverTheNumberOfTimers) {
    Started();
    EXPECT_EQ(FindObjectsOfType<UserTimerScript>().size(), 6u);
    const float t0 = UserTimerScript::time;
    Run(10.0f);
    EXPECT_NEAR(UserTimerScript::time - t0, 10.0f, 0.01f);
}

// The finish line on its own, crossed by camels driven back and forth.
class FinishLineTest : public RaceSceneTest {
protected:
    // Builds just enough to record arrivals. The line is a trigger box 20 wide and 1 deep centred
    // on z = 20, so runners at x = 0, 3 and 6 all pass through it.
    void SetUp() override {
        RaceSceneTest::SetUp();
        UserPrefs::SelectTrack(1, 1, false);
        // The controller stays inactive: it is only needed for its RaceEndRank list, and an active
        // one would start up without the scene it drives.
        GameObject* controller = Asleep("Controller");
        gps = controller->AddComponent<GameplayScript>();
        line = GameObject::Create("FinishLine-4");
        auto* box = line->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {20, 10, 1};
        line->transform().SetLocalPosition({0, 0, 20});
        line->AddComponent<EndGamePositioning>()->GPS = gps;
    }
    // The object is put to sleep before any component is added, so nothing added later wakes up on
    // it.
    GameObject* Asleep(const char* name) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        return go;
    }
    // The tag decides which controller the runner gets, and the line tells runners apart by it:
    // "AI" and "Player" are camels, and a car has neither tag nor controller.
    NavMeshAgent* Runner(const char* name, const char* tag, float x) {
        GameObject* go = GameObject::Create(name);
        go->tag = tag;
        go->transform().SetLocalPosition({x, 0, 0});
        go->AddComponent<SphereCollider>()->radius = 1.0f;
        auto* agent = go->AddComponent<NavMeshAgent>();
        // Without this the agent would slow down as it nears its destination and the crossing
        // times would shift.
        agent->autoBraking = false;
        agent->speed = 10.0f;
        if (std::string(tag) == "AI") go->AddComponent<AIController>();
        if (std::string(tag) == "Player") go->AddComponent<CamelController>();
        return agent;
    }
    GameplayScript* gps = nullptr;
    GameObject* line = nullptr;
};

TEST_F(FinishLineTest, ACamelCrossingTwiceIsListedOnceInArrivalOrder) {
    NavMeshAgent* ai = Runner("AI", "AI", 0);
    NavMeshAgent* player = Runner("Player", "Player", 3);
    NavMeshAgent* car = Runner("Car", "Untagged", 6);
    engine->Tick(kStep);  // the camels' Start stands their agents still
    for (NavMeshAgent* a : {ai, player, car}) a->speed = 10.0f;
    UserTimerScript* clock = ai->gameObject().AddComponent<UserTimerScript>();
    clock->StartTimer();
    // The camel's sphere of radius 1 meets the box at z = 18.5, at least 1.85 s away at speed 10,
    // which reads 00:02. The player leaves a second later and reads 00:03, so both the order and
    // the times are fixed.
    ai->SetDestination({0, 0, 40});
    Run(1.0f);
    player->SetDestination({3, 0, 40});
    car->SetDestination({6, 0, 40});
    Run(2.5f);
    ASSERT_EQ(gps->RaceEndRank.size(), 2u);
    EXPECT_EQ(gps->RaceEndRank[0], "AI-00:02");
    EXPECT_EQ(gps->RaceEndRank[1], "Player-00:03");
    EXPECT_TRUE(ai->GetComponent<AIController>()->isStopRace);
    EXPECT_TRUE(player->GetComponent<CamelController>()->isStopRace);
    // The car has crossed the same line but is neither listed nor stopped.
    EXPECT_FALSE(car->isStopped);
    Run(1.1f);
    EXPECT_TRUE(ai->isStopped);  // a second after crossing
    EXPECT_TRUE(player->isStopped);

    // Pushed back over the line and across it again: still one entry each.
    ai->Resume();
    ai->SetDestination({0, 0, 0});
    Run(4.0f);
    ai->Resume();
    ai->SetDestination({0, 0, 40});
    Run(4.0f);
    EXPECT_EQ(gps->RaceEndRank.size(), 2u);
    EXPECT_EQ(line->GetComponent<EndGamePositioning>()->arrivals().size(), 2u);
}

// A repeated entry is dropped when its whole text matches one already listed, and the order of
// arrival is kept.
TEST_F(RaceSceneTest, OnlineEntriesAreListedOnce) {
    GameplayScript& g = LoadRace(1, 1);
    g.UpdateRaceEnd("Noah-01:15-1001");
    g.UpdateRaceEnd("Noah-01:15-1001");
    g.UpdateRaceEnd("Leo-01:16-2001");
    EXPECT_EQ(g.RaceEndRank, (std::vector<std::string>{"Noah-01:15-1001", "Leo-01:16-2001"}));
}

}  // namespace

namespace {

// The intro cut-scene: a tier race plays it with the race's canvas hidden, then shows the
// canvas; a race of tier and level 0 (online and event races) goes straight to the canvas.
TEST_F(RaceSceneTest, TheIntroPlaysBeforeTierRacesOnly) {
    for (const bool tierRace : {true, false}) {
        SCOPED_TRACE(tierRace ? "tier race" : "event race");
        NewEngine();
        UserPrefs::SelectTrack(1, 1, false);
        // SelectTrack still makes a complete record first; only the tier and level are then
        // cleared, so the two cases differ in nothing but what decides whether the intro plays.
        if (!tierRace) Race().tierNo = Race().tierLevel = 0;
        SceneManager::LoadScene(Race().sceneNo);
        engine->Tick(kStep);
        engine->Tick(kStep);
        GameObject* controller = GameObject::Find("RaceController");
        ASSERT_TRUE(controller);
        GameObject& canvas = controller->transform().Find("Canvas")->gameObject();
        // The true argument includes inactive objects. In the event case the intro is already
        // switched off, and a plain search would miss it.
        CutSceneHandler* intro = FindObjectOfType<CutSceneHandler>(true);
        ASSERT_TRUE(intro);
        EXPECT_EQ(canvas.activeSelf(), !tierRace);
        EXPECT_EQ(intro->gameObject().activeSelf(), tierRace);
        Run(5.0f);  // the intro lasts 4.5 s
        EXPECT_TRUE(canvas.activeSelf());
        EXPECT_FALSE(intro->gameObject().activeSelf());
    }
}

}  // namespace
