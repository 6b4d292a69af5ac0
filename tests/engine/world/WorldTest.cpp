// The world layer through a real engine: animation state and clips with their end event,
// navigation agents stepped by the fixed clock, triggers, wheels, audio, cameras, and the
// world types read from an asset file.

#include <cmath>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/core/AssetLoader.h"
#include "engine/world/World.h"

namespace {

// Runs world components in a real engine and checks where they end up after a known stretch of
// game time. Most tests build an object asleep, set its components up, wake it and then advance
// the engine, because waking is what starts automatic playback. Distances and angles follow from
// speed times time, with small tolerances for summed frame steps. Events are recorded by small
// listener components or by subscriptions, so repeated or missing ones show up. The trigger tests
// share a finish line and a moving camel, and two tests read components from inline prefab text or
// swap the engine itself.
class WorldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterWorldComponents();
        // Static, so it outlives a single test; setting it here gives each test the step that Run
        // and the expected distances rely on.
        Time::fixedDeltaTime = 0.02f;
    }
    // The tests make their own objects, so no build table is wanted. The test that creates an
    // engine by hand repeats this choice in its settings.
    bool loadBuildTable() const override { return false; }
    // Whole seconds of game time at the physics step, one fixed step per frame.
    void Run(float seconds) { engine->RunFor(seconds, 0.02f); }
};

// Counts trigger entries by the other collider's object name.
class TriggerLog : public Behaviour {
public:
    // One entry for each enter event, in order, so a repeated entry shows as a duplicate.
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name); }
};

class EndListener : public Behaviour, public AnimationEventReceiver {
public:
    std::vector<std::string> events;
    // Stores its own copy of the name, since a string_view need not stay valid after the call.
    void OnAnimationEvent(std::string_view name) override { events.emplace_back(name); }
};

TEST_F(WorldTest, AnimatorStatesParametersAndUnknownNames) {
    GameObject* go = Asleep("Camel");
    auto* a = go->AddComponent<Animator>();
    // The first state in the list becomes the current one on waking.
    a->states = {"Idle", "Run", "Whip"};
    go->SetActive(true);
    EXPECT_EQ(a->currentState(), "Idle");
    // Playing the state that is already current counts as another play. An unknown name neither
    // changes the state nor gets counted.
    a->Play("Whip");
    a->Play("Whip");
    a->Play("Fly");  // unknown: ignored
    EXPECT_EQ(a->currentState(), "Whip");
    EXPECT_EQ(a->TimesPlayed("Whip"), 2);
    EXPECT_EQ(a->TimesPlayed("Fly"), 0);
    // A parameter that was never set reads as false. "Run" is also a state name; the two are
    // looked up separately.
    EXPECT_FALSE(a->GetBool("Run"));
    a->SetBool("Run", true);
    EXPECT_TRUE(a->GetBool("Run"));
    // State time is scaled by speed: 0.5 s of game time at speed 2 gives 1.0.
    a->speed = 2.0f;
    engine->RunFor(0.5f, 0.05f);
    EXPECT_NEAR(a->stateTime(), 1.0f, 1e-3f);
}

TEST_F(WorldTest, OnceClipSwingsStopsAtItsEndAndTellsTheNearestReceiver) {
    GameObject* dial = Asleep("Dial");
    // The listener sits on the parent, while the clip plays on the child, which has none, so the
    // event has to travel up the hierarchy.
    auto* onDial = dial->AddComponent<EndListener>();
    GameObject* needle = GameObject::Create("Move", &dial->transform());
    auto* anim = needle->AddComponent<Animation>();
    anim->clips.push_back(AnimationClip{"Swing", 2.0f, {-90, 90}, WrapMode::Once, "IsAnimationCompleted"});
    std::vector<std::string> raised;
    Subscription sub = anim->onEvent.Subscribe([&](std::string n) { raised.push_back(n); });
    dial->SetActive(true);  // plays automatically when enabled
    EXPECT_TRUE(anim->IsPlaying("Swing"));
    // Angles read back in the range 0 to 360, so the clip's starting -90 appears as 270.
    EXPECT_NEAR(needle->transform().localEulerAngles().z, 270.0f, 1e-3f);
    engine->RunFor(1.0f, 0.05f);
    EXPECT_NEAR(std::fmod(needle->transform().localEulerAngles().z + 360.0f, 360.0f), 0.0f, 0.05f);
    // Total time is now 2.5 s for a 2 s clip. The needle must hold the last key, and both the
    // receiver and the subscriber must hear of the end exactly once.
    engine->RunFor(1.5f, 0.05f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(needle->transform().localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_EQ(onDial->events, (Lines{"IsAnimationCompleted"}));
    EXPECT_EQ(raised, (Lines{"IsAnimationCompleted"}));
}

TEST_F(WorldTest, StoppedNeedleKeepsItsAngleAndLoopingClipsWrap) {
    GameObject* bar = Asleep("bar");
    auto* anim = bar->AddComponent<Animation>();
    // Has to be set before waking, as that is when a clip would start by itself.
    anim->playAutomatically = false;
    anim->clips.push_back(AnimationClip{"WhipBarAnim", 1.0f, {87.5f, -87.5f}, WrapMode::PingPong, ""});
    bar->SetActive(true);
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->Play("WhipBarAnim"));
    engine->RunFor(1.5f, 0.05f);  // there and half way back: upright
    EXPECT_TRUE(anim->isPlaying());
    // Upright is 0, but a tiny negative angle reads as just under 360, so both ends of the range
    // are accepted.
    const float z = bar->transform().localEulerAngles().z;
    EXPECT_TRUE(z < 0.1f || z > 359.9f) << z;
    anim->Stop();
    engine->RunFor(0.5f, 0.05f);
    // Exact comparison on purpose: once stopped, nothing may write the angle again.
    EXPECT_EQ(bar->transform().localEulerAngles().z, z);
    EXPECT_FALSE(anim->Play("NoSuchClip"));
}

TEST_F(WorldTest, AgentWalksAtItsSpeedOnceThePathIsPlanned) {
    GameObject* go = Asleep("Camel");
    auto* agent = go->AddComponent<NavMeshAgent>();
    // Without braking the speed is constant, so distance is simply speed times time.
    agent->autoBraking = false;
    agent->speed = 10.0f;
    go->SetActive(true);
    // No destination yet: the distance is unknown, so waypoint checks do not fire.
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    EXPECT_FALSE(agent->pathPending());
    // Setting a destination only asks for a path; it stays pending until the engine steps.
    agent->SetDestination({0, 0, 100});
    EXPECT_TRUE(agent->pathPending());
    Run(1.0f);
    EXPECT_FALSE(agent->pathPending());
    // One step covers 10 * 0.02 = 0.2 units, so a tolerance of 0.05 would reveal even a single
    // step lost to planning.
    EXPECT_NEAR(go->transform().position().z, 10.0f, 0.05f);
    EXPECT_NEAR(agent->remainingDistance(), 90.0f, 0.05f);
    EXPECT_NEAR(agent->velocity().z, 10.0f, 1e-3f);
    // Facing the way it walks.
    EXPECT_NEAR(go->transform().forward().z, 1.0f, 1e-3f);

    // Stop keeps the destination, and Resume goes on without a new one. After that a speed of 0
    // holds the agent in place on its own.
    agent->Stop();
    Run(1.0f);
    EXPECT_NEAR(go->transform().position().z, 10.0f, 0.05f);
    agent->Resume();
    agent->speed = 0.0f;
    Run(1.0f);
    EXPECT_NEAR(go->transform().position().z, 10.0f, 0.05f);
    agent->speed = 50.0f;
    // 50 * 3 = 150 units are allowed for the 90 that remain. The position is compared exactly, so
    // the last step must land on the target itself.
    Run(3.0f);  // arrives, never overshoots
    EXPECT_EQ(go->transform().position(), (Vector3{0, 0, 100}));
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
}

TEST_F(WorldTest, AutoBrakingSlowsOnTheLastStretchOnly) {
    GameObject* go = Asleep("Car");
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->speed = 10.0f;
    agent->acceleration = 8.0f;
    go->SetActive(true);
    agent->SetDestination({0, 0, 20});
    Run(1.0f);
    // Ten units in the first second also means that the agent starts at full speed, with no
    // build-up from rest.
    EXPECT_NEAR(go->transform().position().z, 10.0f, 0.2f);  // full speed far from the end
    // Braking starts at 20 - 6.25 = 13.75, reached after about 1.4 s, so at 1.6 s the agent is
    // already slowing.
    Run(0.6f);
    EXPECT_LT(agent->velocity().z, 10.0f);  // braking inside speed^2 / (2 a) = 6.25 units
    // Slowing must not leave it stuck short of the target, so there is ample time to arrive.
    Run(5.0f);
    EXPECT_NEAR(go->transform().position().z, 20.0f, 0.01f);
}

TEST_F(WorldTest, DisabledAgentDoesNotMove) {
    GameObject* go = Asleep("Camel");
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->autoBraking = false;
    go->SetActive(true);
    agent->SetDestination({10, 0, 0});
    // Disabled after the destination was given. Enabling it later is enough to set off, so the
    // destination survives.
    agent->SetEnabled(false);
    Run(1.0f);
    EXPECT_EQ(go->transform().position(), Vector3::zero());
    agent->SetEnabled(true);
    Run(1.0f);
    // No speed is set in this test, so this also fixes the default at 3.5 units a second.
    EXPECT_NEAR(go->transform().position().x, 3.5f, 0.05f);
}

class TriggerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        line = Asleep("Finish");
        auto* box = line->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // One unit deep around z = 50, so the line spans 49.5 to 50.5. With the camel's radius of
        // 0.5, the two touch while its centre is between 49 and 51.
        box->size = {20, 4, 1};
        line->transform().SetLocalPosition({0, 0, 50});
        lineLog = line->AddComponent<TriggerLog>();
        line->SetActive(true);

        camel = Asleep("Camel");
        camel->AddComponent<SphereCollider>()->radius = 0.5f;
        // Both objects keep a log, so a test can check that each side is told about the other.
        camelLog = camel->AddComponent<TriggerLog>();
        agent = camel->AddComponent<NavMeshAgent>();
        agent->autoBraking = false;
        agent->speed = 10.0f;
        camel->SetActive(true);
    }
    GameObject* line = nullptr;
    GameObject* camel = nullptr;
    TriggerLog* lineLog = nullptr;
    TriggerLog* camelLog = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(TriggerTest, CrossingRaisesOneEnterOnBothSides) {
    agent->SetDestination({0, 0, 100});
    Run(4.8f);  // front of the camel at 48.5, line from 49.5
    EXPECT_TRUE(lineLog->entered.empty());
    // The overlap lasts 2 units, about ten steps of 0.2. An enter raised on each step instead of
    // on first contact would fill the log.
    Run(1.0f);  // inside the box for several steps: still one entry
    EXPECT_EQ(lineLog->entered, (Lines{"Camel"}));
    EXPECT_EQ(camelLog->entered, (Lines{"Finish"}));
    Run(5.0f);
    EXPECT_EQ(lineLog->entered.size(), 1u);
}

TEST_F(TriggerTest, LeavingAndComingBackEntersAgain) {
    // Passing 51 ends the first contact before the camel turns round at 60, so the way back to 40
    // counts as a new entry.
    agent->SetDestination({0, 0, 60});
    Run(7.0f);
    agent->SetDestination({0, 0, 40});
    Run(3.0f);
    EXPECT_EQ(lineLog->entered, (Lines{"Camel", "Camel"}));
}

TEST_F(TriggerTest, DisabledOrHiddenCollidersAndSolidPairsRaiseNothing) {
    // Only the collider is switched off; the line and its log stay active, and the camel still
    // crosses the spot.
    line->GetComponent<BoxCollider>()->enabled = false;
    agent->SetDestination({0, 0, 100});
    Run(6.0f);
    EXPECT_TRUE(lineLog->entered.empty());

    // Two solid colliders that overlap: no trigger, no event.
    GameObject* other = Asleep("Rock");
    // Big enough to reach the camel, which stands at z = 60 by now. It also covers the line, whose
    // collider is still off.
    other->AddComponent<SphereCollider>()->radius = 100.0f;
    other->AddComponent<TriggerLog>();
    other->SetActive(true);
    Run(0.1f);
    EXPECT_TRUE(other->GetComponent<TriggerLog>()->entered.empty());
    EXPECT_TRUE(camelLog->entered.empty());
}

TEST_F(WorldTest, RotatedAndScaledBoxesAreTestedByTheirWorldBounds) {
    GameObject* go = Asleep("Gate");
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {10, 1, 1};
    go->transform().SetLocalEulerAngles({0, 90, 0});
    go->transform().SetLocalScale({2, 1, 1});
    go->SetActive(true);
    WorldBounds b;
    ASSERT_TRUE(Colliders::BoundsOf(*box, b));
    // Scale comes before rotation: the side of 10 doubles to 20, and the quarter turn lays it
    // along z, giving a half extent of 10. The 1 unit side ends up along x.
    EXPECT_NEAR(b.halfExtents.z, 10.0f, 1e-3f);  // the long side now lies along z
    EXPECT_NEAR(b.halfExtents.x, 0.5f, 1e-3f);
    WorldBounds p;
    p.sphere = true;
    p.radius = 0.05f;
    // At 9.9 the sphere is just inside the end at 10. At x = 0.6 it is 0.1 away from the face at
    // 0.5, more than its radius of 0.05.
    p.center = {0, 0, 9.9f};
    EXPECT_TRUE(b.Overlaps(p));
    p.center = {0.6f, 0, 0};
    EXPECT_FALSE(b.Overlaps(p));

    // Turned 45 degrees, a sphere in the corner of the box around it is outside the box.
    go->transform().SetLocalEulerAngles({0, 45, 0});
    // The bounds are a snapshot, so they must be taken again after the turn.
    ASSERT_TRUE(Colliders::BoundsOf(*box, b));
    p.center = {6.0f, 0, -6.0f};  // on the box's long axis
    EXPECT_TRUE(b.Overlaps(p));
    // About 8.5 from the centre, across the long axis, where the box is only 0.5 deep. The
    // world-aligned box around it reaches about 7.4 on x and z, so a test against that alone would
    // wrongly report a hit.
    p.center = {6.0f, 0, 6.0f};  // inside the world-aligned box, far off the real one
    EXPECT_FALSE(b.Overlaps(p));
}

TEST_F(WorldTest, WheelsTurnWhileEnabled) {
    GameObject* wheel = Asleep("Wheel");
    auto* spin = wheel->AddComponent<ConstantRotation>();
    spin->degreesPerSecond = {90, 0, 0};
    wheel->SetActive(true);
    engine->RunFor(0.5f, 0.05f);
    EXPECT_NEAR(wheel->transform().localEulerAngles().x, 45.0f, 0.01f);
    spin->SetEnabled(false);
    // 90 degrees a second for 0.5 s gave 45; a second stretch of the same length would make it 90
    // if disabling had no effect.
    engine->RunFor(0.5f, 0.05f);
    EXPECT_NEAR(wheel->transform().localEulerAngles().x, 45.0f, 0.01f);
}

TEST_F(WorldTest, AudioStopsAfterItsClipUnlessLooping) {
    GameObject* go = Asleep("Jockey");
    auto* once = go->AddComponent<AudioSource>();
    once->clipLength = 1.0f;
    auto* looped = go->AddComponent<AudioSource>();
    looped->clipLength = 1.0f;
    looped->loop = true;
    // No clip length is set, so there is no known end and it keeps playing.
    auto* unknown = go->AddComponent<AudioSource>();
    go->SetActive(true);
    once->Play();
    looped->Play();
    unknown->Play();
    engine->RunFor(1.5f, 0.05f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_TRUE(unknown->isPlaying());
    EXPECT_EQ(once->timesPlayed(), 1);
    // Deactivating the object stops even a looping source.
    go->SetActive(false);
    EXPECT_FALSE(looped->isPlaying());
}

TEST_F(WorldTest, MainCameraPrefersTheTaggedOne) {
    GameObject* a = GameObject::Create("Free");
    a->AddComponent<Camera>();
    // With no tagged camera present, an untagged one serves as the main camera.
    EXPECT_EQ(Camera::main(), a->GetComponent<Camera>());
    GameObject* b = GameObject::Create("Follow");
    b->tag = "MainCamera";
    // The lower depth sorts this camera to the front of the list. The tag is what makes it the
    // main one.
    b->AddComponent<Camera>()->depth = -1;
    EXPECT_EQ(Camera::main(), b->GetComponent<Camera>());
    EXPECT_EQ(Camera::allCameras().front(), b->GetComponent<Camera>());
    // A camera on an inactive object is passed over, even when it carries the tag.
    b->SetActive(false);
    EXPECT_EQ(Camera::main(), a->GetComponent<Camera>());
}

TEST_F(WorldTest, WorldTypesReadFromAPrefabFile) {
    const char* text = R"({
      "name": "Dial",
      "children": [{
        "name": "Move",
        "components": [
          {"$type": "Animation", "playAutomatically": false,
           "clips": [{"name": "Swing", "length": 3, "zAngles": [-90, 90, -90], "wrapMode": "PingPong",
                      "endEvent": "Done"}]},
          {"$type": "Animator", "states": ["Idle", "Run"], "parameters": [{"name": "Run", "value": true}], "speed": 2},
          {"$type": "NavMeshAgent", "speed": 0, "autoBraking": false},
          {"$type": "BoxCollider", "isTrigger": true, "size": [2, 3, 4]},
          {"$type": "TextMesh", "text": "42"},
          {"$type": "AudioSource", "clip": "Sounds/Whip", "clipLength": 2}
        ]
      }]
    })";
    std::string error;
    // The values below are read from the prefab itself, with nothing instantiated or woken, so
    // they show what loading set and not what running changed.
    auto prefab = AssetLoader::BuildPrefab(text, "Dial.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    EXPECT_EQ(AssetLoader::LastContentErrorCount(), 0);
    GameObject& move = prefab->transform().Find("Move")->gameObject();
    auto* anim = move.GetComponent<Animation>();
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->clips.size(), 1u);
    EXPECT_EQ(anim->clips[0].wrapMode, WrapMode::PingPong);
    EXPECT_EQ(anim->clips[0].zAngles, (std::vector<float>{-90, 90, -90}));
    EXPECT_EQ(anim->clips[0].endEvent, "Done");
    // Parameters in the file give starting values, readable before the animator has run.
    EXPECT_TRUE(move.GetComponent<Animator>()->GetBool("Run"));
    EXPECT_FALSE(move.GetComponent<NavMeshAgent>()->autoBraking);
    EXPECT_EQ(move.GetComponent<BoxCollider>()->size, (Vector3{2, 3, 4}));
    EXPECT_TRUE(move.GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(move.GetComponent<TextMesh>()->text, "42");
    EXPECT_EQ(move.GetComponent<AudioSource>()->clip, "Sounds/Whip");
}

TEST_F(WorldTest, EachEngineGetsItsOwnPhysicsStep) {
    // The second round repeats the same walk on a new engine, with nothing registered again by
    // hand. Step time left over from the first would change the distance.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GameObject* go = Asleep("Camel");
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->autoBraking = false;
        agent->speed = 5.0f;
        go->SetActive(true);
        agent->SetDestination({0, 0, 100});
        Run(1.0f);
        EXPECT_NEAR(go->transform().position().z, 5.0f, 0.05f);
        // Destroys the old engine first; assigning directly would build the new one while the old
        // was still alive. The object and agent pointers of this round must not be used after
        // this.
        engine.reset();
        EngineSettings s;
        s.assetsRoot = assetsRoot();
        s.loadBuildTable = false;
        engine = std::make_unique<Engine>(s);
    }
}

}  // namespace

namespace {

TEST_F(WorldTest, DirectorPlaysTracksHoldsTheEndAndSaysStoppedOnce) {
    GameObject* root = Asleep("CutScene");
    GameObject* flag = GameObject::Create("Flag", &root->transform());
    GameObject* cam = GameObject::Create("Cam", &root->transform());
    auto* d = root->AddComponent<PlayableDirector>();
    d->duration = 2.0f;
    // The flag is active only between 0.5 s and 1.5 s.
    d->activations.push_back({flag, 0.5f, 1.5f});
    // Each key holds a time, a position and Euler angles, with values in between interpolated.
    d->motions.push_back({cam, {{0.0f, {0, 0, 0}, {0, 0, 0}}, {2.0f, {10, 0, 0}, {0, 90, 0}}}});
    int stopped = 0;
    Subscription s = d->stopped.Subscribe([&] { ++stopped; });
    root->SetActive(true);  // plays on enable

    // Checked before any frame has run: waking already applies the tracks at time zero, which is
    // outside the flag's window.
    EXPECT_FALSE(flag->activeSelf());
    engine->RunFor(1.0f, 0.02f);
    EXPECT_TRUE(flag->activeSelf());
    // The camera moves 5 units a second, 0.1 per frame, so the tolerance allows for two frames.
    EXPECT_NEAR(cam->transform().localPosition().x, 5.0f, 0.2f);
    EXPECT_EQ(d->state(), PlayableDirector::PlayState::Playing);

    // At 2.5 s the director is past its 2 s length: the camera holds its last key, and the state
    // reads Paused, although the event is named stopped.
    engine->RunFor(1.5f, 0.02f);
    EXPECT_FALSE(flag->activeSelf());
    EXPECT_FLOAT_EQ(cam->transform().localPosition().x, 10.0f);
    EXPECT_NEAR(cam->transform().localEulerAngles().y, 90.0f, 0.01f);
    EXPECT_EQ(d->state(), PlayableDirector::PlayState::Paused);
    EXPECT_EQ(stopped, 1);
    // Further frames after the end must not raise the event again.
    engine->RunFor(1.0f, 0.02f);
    EXPECT_EQ(stopped, 1);
}

}  // namespace
