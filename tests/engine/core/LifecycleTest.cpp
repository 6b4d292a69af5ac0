// Objects, components and their lifecycle: order of hooks, show and hide, deferred
// destroy, handles, search.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "EngineTestSupport.h"
#include "engine/ui/RectTransform.h"

namespace {

// Adds nothing to EngineTest, whose SetUp gives each test a new Engine and an empty Journal.
class LifecycleTest : public EngineTest {};

// A parent and child woken together: every Awake first (parent first), then every
// OnEnable, Start before the first update; teardown runs children first.
TEST_F(LifecycleTest, TreeWakesParentFirstAndTearsDownChildrenFirst) {
    // Built asleep because a component added to an active object wakes at once, before recordFixed
    // and label could be set.
    GameObject* p = Asleep("P");
    p->AddComponent<Recorder>()->recordFixed = true;
    GameObject* c = GameObject::Create("C", &p->transform());
    c->AddComponent<Recorder>()->recordFixed = true;
    // A second Recorder on the same object shows the order within one object; its label tells the
    // two apart in the journal.
    auto* c2 = c->AddComponent<Recorder>();
    c2->label = "C2";
    c2->recordFixed = true;
    EXPECT_TRUE(Take().empty()) << "nothing is called while the tree is inactive";

    p->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"P.Awake", "C.Awake", "C2.Awake", "P.OnEnable", "C.OnEnable", "C2.OnEnable"}));

    // 0.02 seconds is enough for one fixed step, so FixedUpdate appears once, between Start and
    // Update.
    engine->Tick(0.02f);
    EXPECT_EQ(Take(), (Lines{"P.Start", "C.Start", "C2.Start", "P.FixedUpdate", "C.FixedUpdate", "C2.FixedUpdate",
                             "P.Update", "C.Update", "C2.Update", "P.LateUpdate", "C.LateUpdate", "C2.LateUpdate"}));

    Object::Destroy(p);
    EXPECT_TRUE(Take().empty()) << "Destroy only marks";
    engine->Tick(0.01f);  // less than a fixed step: no FixedUpdate this frame
    // The marked tree still gets its Update and LateUpdate. Then OnDisable runs through the whole
    // tree before the first OnDestroy, both in the reverse of the waking order.
    EXPECT_EQ(Take(),
              (Lines{"P.Update", "C.Update", "C2.Update", "P.LateUpdate", "C.LateUpdate", "C2.LateUpdate",
                     "C2.OnDisable", "C.OnDisable", "P.OnDisable", "C2.OnDestroy", "C.OnDestroy", "P.OnDestroy"}));
}

// The frame loop keeps a list per hook and stops calling empty defaults; behaviours that
// join, leave or come back after the lists have settled are still called exactly then.
class Quiet : public Behaviour {};
TEST_F(LifecycleTest, HooksFollowBehavioursThatComeAndGoAfterTheListsSettle) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Recorder>();
    // Twenty behaviours that override no hook, so the lists hold entries whose calls can be
    // dropped.
    for (int i = 0; i < 20; ++i) GameObject::Create("Q" + std::to_string(i))->AddComponent<Quiet>();
    // Three frames let the lists settle; Take then throws away what A wrote meanwhile.
    for (int i = 0; i < 3; ++i) engine->Tick(0.01f);
    Take();

    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>();
    engine->Tick(0.01f);
    // B's Awake and OnEnable come from AddComponent, before the Tick, and its Start from the Tick
    // itself.
    EXPECT_EQ(Take(),
              (Lines{"B.Awake", "B.OnEnable", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));

    a->SetActive(false);
    engine->Tick(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.OnDisable", "B.Update", "B.LateUpdate"}));
    // A has started before, so coming back brings OnEnable but no second Start.
    a->SetActive(true);
    engine->Tick(0.01f);
    // Back at the end of the enable order.
    EXPECT_EQ(Take(), (Lines{"A.OnEnable", "B.Update", "A.Update", "B.LateUpdate", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsAwokenButNotEnabledOrStarted) {
    GameObject* go = Asleep("A");
    // Awake depends on the object being active, while OnEnable and Start also need the behaviour
    // to be enabled.
    go->AddComponent<Recorder>()->SetEnabled(false);
    go->SetActive(true);
    engine->Tick(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.Awake"}));

    go->GetComponent<Recorder>()->SetEnabled(true);
    // OnEnable runs inside SetEnabled, whereas Start waits for the next frame.
    EXPECT_EQ(Take(), (Lines{"A.OnEnable"}));
    engine->Tick(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.Start", "A.Update", "A.LateUpdate"}));

    // Switching off and on between two frames is not merged into nothing: both hooks are called.
    go->GetComponent<Recorder>()->SetEnabled(false);
    go->GetComponent<Recorder>()->SetEnabled(true);
    engine->Tick(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"})) << "Start runs only once";
}

TEST_F(LifecycleTest, ComponentAddedToLiveObjectWakesAtOnce) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    // No Tick is needed: both hooks have run when AddComponent returns, so fields set through its
    // result come too late for them.
    EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable"}));
}

TEST_F(LifecycleTest, HidingAParentDisablesTheSubtreeAndShowingReenablesWithoutSecondAwake) {
    GameObject* p = GameObject::Create("P");
    p->AddComponent<Recorder>();
    GameObject* c = GameObject::Create("C", &p->transform());
    c->AddComponent<Recorder>();
    GameObject* hidden = GameObject::Create("H", &p->transform());
    // H is switched off itself, so the Recorder added next is not awoken, and showing P later must
    // not change that.
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>();
    Take();

    p->SetActive(false);
    // C is inactive because of its parent, but keeps its own switch on; that is how it comes back
    // when P is shown.
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    // Hiding goes children first, showing goes parent first.
    EXPECT_EQ(Take(), (Lines{"C.OnDisable", "P.OnDisable"}));
    p->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"P.OnEnable", "C.OnEnable"})) << "H stays hidden and is never awoken";
    EXPECT_FALSE(hidden->activeInHierarchy());
}

// A behaviour that destroys others (and itself) during Update: the walk over behaviours
// must not be disturbed, destroyed objects finish the frame, and are gone after it.
class Killer : public Behaviour {
public:
    // Held as Ref, so a victim that is already gone reads as null instead of a dangling pointer.
    std::vector<Ref<GameObject>> victims;
    // Marks the victims and then its own object while the engine is still walking through the
    // behaviours.
    void Update() override {
        for (auto& v : victims) Object::Destroy(v.Get());
        Object::Destroy(&gameObject());
    }
};

TEST_F(LifecycleTest, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
    // The order of creation matters: Before has had its Update when Killer runs, and After has
    // not, so the test covers victims on both sides of the walk.
    GameObject* before = GameObject::Create("Before");
    before->AddComponent<Recorder>();
    GameObject* killerObj = GameObject::Create("Killer");
    auto* killer = killerObj->AddComponent<Killer>();
    GameObject* after = GameObject::Create("After");
    after->AddComponent<Recorder>();
    // AfterChild is not among the victims; it has to go because its parent goes.
    GameObject* afterChild = GameObject::Create("AfterChild", &after->transform());
    killer->victims = {Ref<GameObject>(before), Ref<GameObject>(after)};
    // Taken before the Tick, because the plain pointers may no longer be used once the objects are
    // freed.
    Ref<GameObject> refBefore = before, refAfter = after, refChild = afterChild, refKiller = killerObj;
    Take();

    engine->Tick(0.01f);
    const Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Before.Update"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "After.Update"), 1)
        << "an object marked earlier in the frame still gets its Update";
    EXPECT_TRUE(refBefore.IsStale());
    EXPECT_TRUE(refAfter.IsStale());
    EXPECT_TRUE(refChild.IsStale()) << "children go with their parent";
    EXPECT_TRUE(refKiller.IsStale());
    EXPECT_EQ(GameObject::Find("After"), nullptr);
    // One OnDestroy per victim shows that a marked object is torn down once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "After.OnDestroy"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Before.OnDestroy"), 1);
    engine->Tick(0.01f);  // nothing left to touch freed memory
    EXPECT_TRUE(Take().empty());
}

// Marks another object while the engine is already destroying this one, so the list of objects to
// destroy grows during the pass.
class DestroysOtherInOnDestroy : public Behaviour {
public:
    Ref<GameObject> other;
    void OnDestroy() override { Object::Destroy(other.Get()); }
};

TEST_F(LifecycleTest, DestroyFromOnDestroyIsHandledInTheSamePass) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>();
    a->AddComponent<DestroysOtherInOnDestroy>()->other = b;
    Ref<GameObject> rb = b;
    Object::Destroy(a);
    engine->Tick(0.01f);
    // One Tick has run, so B must have been picked up in the pass that destroyed A and not left
    // for the next frame.
    EXPECT_TRUE(rb.IsStale());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    Ref<Recorder> ref = r;
    Take();
    // Destroying a component is put off to the end of the frame too, so this Recorder still gets
    // its Start and one full frame before it goes.
    Object::Destroy(r);
    engine->Tick(0.01f);
    EXPECT_TRUE(ref.IsStale());
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(Take(), (Lines{"A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    Object::Destroy(&go->transform());  // refused with a log line, never a crash
    engine->Tick(0.01f);
    // The object keeps its Transform and can still be found.
    EXPECT_NE(GameObject::Find("A"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref = go;
    Object::Destroy(go, 1.0f);
    // The checks fall at 0.9 and 1.1 seconds, on either side of the delay of 1.0, so rounding in
    // the sum of 0.1 steps cannot decide the result.
    engine->RunFor(0.9f, 0.1f);
    EXPECT_TRUE(ref);
    engine->RunFor(0.2f, 0.1f);
    EXPECT_TRUE(ref.IsStale());
}

TEST_F(LifecycleTest, HandlesGoStaleAndAreNotRevivedBySlotReuse) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref = go;
    // A handle to a component goes stale together with the object that owns it.
    Ref<Transform> tref = &go->transform();
    EXPECT_TRUE(ref);
    EXPECT_FALSE(ref.IsStale());
    // DestroyImmediate acts without a Tick, unlike Destroy.
    Object::DestroyImmediate(go);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref.IsStale());
    EXPECT_TRUE(tref.IsStale());
    for (int i = 0; i < 8; ++i) GameObject::Create("B" + std::to_string(i));  // reuse freed slots
    // Even if a new object sits in the old slot, the old handle must give null and not the
    // newcomer.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(Ref<GameObject>().IsStale()) << "an empty handle is null, not stale";
}

TEST_F(LifecycleTest, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    // Created ahead of R, so it throws before R's turn in the frame.
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject::Create("T")->AddComponent<Thrower>();
    auto* r = GameObject::Create("R")->AddComponent<Recorder>();
    engine->Tick(0.01f);
    engine->Tick(0.01f);
    // Two updates in two frames: the exception cost R neither the rest of that frame nor the next
    // one.
    EXPECT_EQ(r->updates, 2);
}

TEST_F(LifecycleTest, PauseAndQuitReachEnabledBehaviours) {
    GameObject::Create("A")->AddComponent<Recorder>();
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Recorder>();
    // Off has been awoken before it is hidden, which decides what it receives at shutdown.
    off->SetActive(false);
    Take();
    engine->SetApplicationPaused(true);
    engine->SetApplicationPaused(false);
    Application::Quit();
    EXPECT_TRUE(Application::isQuitRequested());
    // Off is already disabled, so it gets no Quit and no OnDisable, but having been awoken it
    // still gets OnDestroy. It comes before A because teardown runs against the order of creation.
    engine->Shutdown();
    EXPECT_EQ(Take(),
              (Lines{"A.Pause(true)", "A.Pause(false)", "A.Quit", "A.OnDisable", "Off.OnDestroy", "A.OnDestroy"}));
}

// ---- search -------------------------------------------------------------------------------

class FindTest : public EngineTest {
protected:
    void SetUp() override {
        // Has to come first, as it makes the Engine in which the objects below are created.
        EngineTest::SetUp();
        // Menus ─┬─ LoadingScene_2 ── Lbl
        //        ├─ MainMenu (hidden) ── PlayBtn
        //        └─ Lbl (tagged)
        menus = GameObject::Create("Menus");
        loading = GameObject::Create("LoadingScene_2", &menus->transform());
        lbl = GameObject::Create("Lbl", &loading->transform());
        mainMenu = GameObject::Create("MainMenu", &menus->transform());
        play = GameObject::Create("PlayBtn", &mainMenu->transform());
        // Added while MainMenu is still active, so this Recorder has been awoken, and the searches
        // later meet it under a hidden parent. Its entries stay in the journal, so a test that
        // reads the journal calls Take first.
        play->AddComponent<Recorder>();
        mainMenu->SetActive(false);
        // Shares its name with the Lbl under LoadingScene_2, so a search by name alone has two
        // candidates.
        second = GameObject::Create("Lbl", &menus->transform());
        second->tag = "Label";
        loading->AddComponent<Recorder>();
    }

public:
    // Public because the table of cases forms pointers such as &FindTest::menus inside a derived
    // test class, which C++ does not allow for protected members.
    GameObject *menus, *loading, *lbl, *mainMenu, *play, *second;
};

TEST_F(FindTest, FindByNameAndPathSeesActiveObjectsOnly) {
    struct Case {
        const char* query;
        // A pointer to member names the expected object, and the loop below resolves it on this
        // fixture.
        GameObject* FindTest::*expected;  // null member: no result
    };
    // A leading slash ties the first name to a root object; without it the path may begin at any
    // depth. So "LoadingScene_2/Lbl" is found while "/LoadingScene_2" is not.
    const Case cases[] = {
        {"Menus", &FindTest::menus},
        {"Lbl", &FindTest::lbl},  // depth first: the first Lbl in child order
        {"LoadingScene_2/Lbl", &FindTest::lbl},
        {"Menus/LoadingScene_2/Lbl", &FindTest::lbl},
        {"/Menus/Lbl", &FindTest::second},  // the child path starts at Menus' own children
        {"MainMenu", nullptr},
        {"MainMenu/PlayBtn", nullptr},
        {"/LoadingScene_2", nullptr},  // not a root
        {"Nope", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameObject::Find(c.query), c.expected ? this->*c.expected : nullptr) << c.query;
}

TEST_F(FindTest, TransformFindSeesInactiveChildren) {
    // Transform::Find looks below the given transform and ignores whether objects are active,
    // where GameObject::Find would miss PlayBtn.
    EXPECT_EQ(&menus->transform().Find("MainMenu/PlayBtn")->gameObject(), play);
    EXPECT_EQ(menus->transform().Find("MainMenu/Missing"), nullptr);
    // Two dots step to the parent: from Lbl to LoadingScene_2, then to Menus.
    EXPECT_EQ(&lbl->transform().Find("../..")->gameObject(), menus);
}

TEST_F(FindTest, TagAndTypeSearches) {
    EXPECT_EQ(GameObject::FindWithTag("Label"), second);
    // Hiding the one tagged object removes it from both tag searches.
    second->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Label"), nullptr);
    EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Label").empty());

    // There are two Recorders, one on LoadingScene_2 and one on PlayBtn under the hidden MainMenu.
    // The plain searches see the first; passing true includes the second.
    EXPECT_EQ(FindObjectOfType<Recorder>(), loading->GetComponent<Recorder>());
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(menus->GetComponentInChildren<Recorder>(), loading->GetComponent<Recorder>());
    EXPECT_EQ(mainMenu->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(mainMenu->GetComponentInChildren<Recorder>(true), play->GetComponent<Recorder>());
    // Lbl has no Recorder of its own, so the search climbs to LoadingScene_2.
    EXPECT_EQ(lbl->GetComponentInParent<Recorder>(), loading->GetComponent<Recorder>());
    // Six counts Menus itself and the five objects below it, and needs true because MainMenu,
    // PlayBtn and the second Lbl are inactive here.
    EXPECT_EQ(menus->GetComponentsInChildren<Transform>(true).size(), 6u);
}

TEST_F(FindTest, SiblingOrderAndReparenting) {
    // Indices start at 0: LoadingScene_2, MainMenu, then this Lbl.
    EXPECT_EQ(second->transform().GetSiblingIndex(), 2);
    second->transform().SetAsFirstSibling();
    EXPECT_EQ(menus->transform().GetChild(0)->gameObject().name, "Lbl");
    EXPECT_EQ(GameObject::Find("/Menus/Lbl"), second);

    // A cycle is refused.
    menus->transform().SetParent(&lbl->transform());
    // Lbl lies below Menus, so the move would close a loop; Menus stays a root.
    EXPECT_EQ(menus->transform().parent(), nullptr);

    // Moving an active object under a hidden one puts it to sleep.
    Take();
    loading->transform().SetParent(&mainMenu->transform());
    EXPECT_FALSE(loading->activeInHierarchy());
    EXPECT_EQ(Take(), (Lines{"LoadingScene_2.OnDisable"}));
}

TEST(TransformMath, WorldPlacementThroughParents) {
    // These tests use plain TEST without the fixture, so each makes its own Engine, here with no
    // assets and no build table.
    Engine engine(EngineSettings{.assetsRoot = {}, .fixedDeltaTime = 0.02f, .loadBuildTable = false});
    GameObject* spot = GameObject::Create("Spot");
    spot->transform().SetLocalPosition({10, 0, 0});
    spot->transform().SetLocalEulerAngles({0, 90, 0});
    spot->transform().SetLocalScale({2, 2, 2});
    GameObject* camel = GameObject::Create("Camel");
    camel->transform().SetPosition({1, 2, 3});
    // With true the camel keeps its place in the world, so its local values must absorb the spot's
    // offset, turn and scale.
    camel->transform().SetParent(&spot->transform(), true);
    const Vector3 p = camel->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);

    // With false the local values are kept and the world place may change instead.
    camel->transform().SetParent(nullptr, false);
    camel->transform().SetParent(&spot->transform(), false);
    camel->transform().SetLocalPosition({0, 0, 1});
    // local forward (0,0,1) rotated 90 about y is +x, scaled by 2, offset by the spot.
    EXPECT_NEAR(camel->transform().position().x, 12, 1e-4);
    EXPECT_NEAR(camel->transform().position().z, 0, 1e-4);
    // A transform's own position, taken back into its local space, is its origin.
    EXPECT_NEAR(camel->transform().InverseTransformPoint(camel->transform().position()).magnitude(), 0, 1e-4);
}

// World values are cached; after any change above or at an object they must equal the
// walk through the parents' local values, as if nothing were cached.
Vector3 WalkedPosition(const Transform& t) {
    Vector3 v = t.localPosition();
    // Each parent scales first, then turns, then shifts; another order gives another point. With
    // (0,0,1) under a parent scaled by 2, turned 90 degrees about y and placed at (10,0,0):
    // (0,0,2), then (2,0,0), then (12,0,0).
    for (const Transform* p = t.parent(); p; p = p->parent())
        v = p->localRotation() * Vector3::Scale(p->localScale(), v) + p->localPosition();
    return v;
}

TEST(TransformMath, CachedWorldValuesFollowEveryChangeAboveThem) {
    Engine engine(EngineSettings{.assetsRoot = {}, .fixedDeltaTime = 0.02f, .loadBuildTable = false});
    GameObject* grand = GameObject::Create("Grand");
    GameObject* parent = GameObject::Create("Parent", &grand->transform());
    GameObject* child = GameObject::Create("Child", &parent->transform());
    GameObject* other = GameObject::Create("Other");
    // Given its own offset and turn, so moving the child here or copying from it really changes
    // world values.
    other->transform().SetLocalPosition({-5, 1, 2});
    other->transform().SetLocalEulerAngles({0, 30, 0});
    child->transform().SetLocalPosition({0, 1, 2});
    Transform& g = grand->transform();
    Transform& p = parent->transform();
    Transform& c = child->transform();

    // The changes build on one another: each acts on the state left by those before it, so the
    // order of the table matters. "parent put back", for one, needs the parent to have been made a
    // root.
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"grandparent moved",
         [&] {
             g.SetLocalPosition({3, 0, -1});
         }},
        {"grandparent turned",
         [&] {
             g.SetLocalEulerAngles({0, 45, 10});
         }},
        {"grandparent scaled",
         [&] {
             g.SetLocalScale({2, 1, 3});
         }},
        {"grandparent rotation set",
         [&] {
             g.SetLocalRotation(Quaternion::Euler({5, 80, 0}));
         }},
        {"parent translated",
         [&] {
             p.Translate({1, 0, 0});
         }},
        {"parent rotated",
         [&] {
             p.Rotate({0, 15, 0});
         }},
        {"parent placed in the world",
         [&] {
             p.SetPosition({7, 7, 7});
         }},
        {"parent turned to look",
         [&] {
             p.LookAt(Vector3{0, 0, 50});
         }},
        {"child reparented keeping its place", [&] { c.SetParent(&other->transform(), true); }},
        {"child reparented keeping its locals", [&] { c.SetParent(&p, false); }},
        {"parent made a root", [&] { p.SetParent(nullptr, false); }},
        {"parent put back", [&] { p.SetParent(&g, false); }},
        {"grandparent copied from another", [&] { g.CopyFrom(other->transform()); }},
        {"parent becomes a rectangle", [&] { parent->AddComponent<RectTransform>(); }},
        {"rectangle moved by its layout field",
         [&] {
             // Reached through parent->transform() and not through p, because the RectTransform
             // added in an earlier case now serves as the parent's transform.
             static_cast<RectTransform&>(parent->transform()).anchoredPosition = {4, -2};
         }},
        {"grandparent moved above the rectangle",
         [&] {
             g.SetLocalPosition({-1, 2, 0});
         }},
    };
    for (const auto& k : cases) {
        // Read first, so a stale cache would show.
        (void)c.position();
        (void)c.rotation();
        k.apply();
        const Transform& t = child->transform();
        // The expected values are worked out from local values alone, so a stale cache cannot slip
        // into both sides of the comparison.
        const Vector3 want = WalkedPosition(t);
        EXPECT_NEAR(t.position().x, want.x, 1e-4f) << k.change;
        EXPECT_NEAR(t.position().y, want.y, 1e-4f) << k.change;
        EXPECT_NEAR(t.position().z, want.z, 1e-4f) << k.change;
        Quaternion rot = t.localRotation();
        Vector3 scale = t.localScale();
        for (const Transform* a = t.parent(); a; a = a->parent()) {
            // The parent's turn goes on the left, because it applies after the child's own.
            rot = (a->localRotation() * rot).normalized();
            scale = Vector3::Scale(a->localScale(), scale);
        }
        const Quaternion got = t.rotation();
        // A quaternion and its negative are the same rotation, so a dot product near 1 or near -1
        // is a match.
        EXPECT_NEAR(std::abs(Quaternion::Dot(got, rot)), 1.0f, 1e-5f) << k.change;
        EXPECT_NEAR(t.lossyScale().x, scale.x, 1e-5f) << k.change;
        EXPECT_NEAR(t.lossyScale().z, scale.z, 1e-5f) << k.change;
        // Checks the way back from world to local as well, which must follow the same changes.
        const Vector3 back = t.InverseTransformPoint(t.position());
        EXPECT_NEAR(back.magnitude(), 0.0f, 1e-4f) << k.change;
    }
}

// Spin owes its turns until the rotation is read; every read must give the bits turning
// at once would have given, whatever the steps, the reads and the sets in between.
TEST(TransformMath, SpinsGiveExactlyTheRotationsOfTurningAtOnce) {
    Engine engine(EngineSettings{.assetsRoot = {}, .fixedDeltaTime = 0.02f, .loadBuildTable = false});
    // Two equal trees of car, wheel and nut: one wheel turns through Spin, the other is set anew
    // at each step and serves as the reference.
    GameObject* lazyCar = GameObject::Create("LazyCar");
    GameObject* lazy = GameObject::Create("Wheel", &lazyCar->transform());
    GameObject* lazyNut = GameObject::Create("Nut", &lazy->transform());
    GameObject* eagerCar = GameObject::Create("EagerCar");
    GameObject* eager = GameObject::Create("Wheel", &eagerCar->transform());
    GameObject* eagerNut = GameObject::Create("Nut", &eager->transform());
    // The turned car makes the wheel's world rotation differ from its local one, and the nut's
    // offset makes its world position move as the wheel turns.
    for (GameObject* car : {lazyCar, eagerCar}) car->transform().SetLocalEulerAngles({0, 30, 0});
    for (GameObject* nut : {lazyNut, eagerNut}) nut->transform().SetLocalPosition({0, 0.4f, 0});
    // Compares the raw bits of the four floats, since == would take 0 and -0 as equal. The copy
    // relies on a Quaternion being four 32-bit floats in a row.
    auto bits = [](Quaternion q) {
        std::uint32_t b[4];
        std::memcpy(b, &q, sizeof b);
        return std::vector<std::uint32_t>(b, b + 4);
    };
    // Reading the rotation makes the lazy wheel catch up, so each call ends a run of owed turns.
    auto same = [&](const char* when) {
        EXPECT_EQ(bits(lazy->transform().localRotation()), bits(eager->transform().localRotation())) << when;
        EXPECT_EQ(bits(lazy->transform().rotation()), bits(eager->transform().rotation())) << when;
        const Vector3 a = lazyNut->transform().position(), b = eagerNut->transform().position();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << when;
    };
    auto turn = [&](Vector3 stepDegrees, int times) {
        const Quaternion step = Quaternion::Euler(stepDegrees);
        for (int i = 0; i < times; ++i) {
            lazy->transform().Spin(step);
            Transform& e = eager->transform();
            // The step stands on the right, which turns the wheel about its own axes.
            e.SetLocalRotation(e.localRotation() * step);
        }
    };
    (void)lazyNut->transform().position();  // a cached world under the wheel, to go stale
    // At 14.4 degrees a step, 25 steps make a full turn and 500 make twenty. Rounding builds up in
    // each product, so one large turn in place of the steps would not give the same bits.
    turn({14.4f, 0, 0}, 500);
    same("after one pace");
    // The next four calls leave 375 turns of three different steps owed together, with no read in
    // between, so their order has to be kept.
    turn({14.4f, 0, 0}, 300);
    turn({3.6f, 0, 0}, 40);  // slow motion
    turn({0, 0, 0}, 10);     // paused
    turn({14.4f, 0, 0}, 25);
    same("after a slow motion and a pause");
    // The steps run from 1 to 20 degrees about x, three turns of each, which makes 60 owed turns
    // before the next read.
    for (int k = 0; k < 20; ++k) turn({1.0f + k, 0.5f, 0}, 3);  // more kinds of step than it keeps
    same("after twenty rates");
    turn({14.4f, 0, 0}, 7);
    // Seven turns are still owed here. Setting the rotation replaces them, so they must not be
    // applied on top of the new value later.
    lazy->transform().SetLocalRotation(Quaternion::Euler({0, 0, 45}));
    eager->transform().SetLocalRotation(Quaternion::Euler({0, 0, 45}));
    turn({14.4f, 0, 0}, 3);
    // Rotate builds on the current rotation, so the three owed turns have to be worked in before
    // it, unlike with the set above.
    lazy->transform().Rotate({0, 10, 0});
    eager->transform().Rotate({0, 10, 0});
    same("after a set and a relative turn");
}

}  // namespace
