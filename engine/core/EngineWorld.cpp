// The engine's state and lifecycle machinery.
//
// Sections: world and scenes · waking and sleeping · destroying · routines.

#include "engine/core/EngineWorld.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>

#include "engine/core/Collider.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

// Holds the scene trees and takes behaviours through Awake, OnEnable, Start, OnDisable and
// OnDestroy while those hooks may change the same trees. RefreshActive turns a changed active
// state into WakeTrees or Disable calls, and Enable and Disable keep updateList, its version and
// pendingStart right for the frame loop. Destroy requests are queued as handles until
// RunDestroyPass gives them to DestroyNow. Routines share one list, are stepped by ResumeRoutines
// and end when their owner is disabled. Handles are resolved again before a behaviour's turn
// comes, because an earlier hook may have deleted it.
EngineWorld* EngineWorld::current = nullptr;

// ---- world and scenes ----------------------------------------------------------------------

EngineWorld::EngineWorld() {
    // A scene exists from the start, so Adopt has somewhere to put objects before anything is
    // loaded.
    auto untitled = std::make_unique<SceneData>();
    // SceneOf and DetachFromOwner read a scene handle of 0 as no scene, so a real scene must never
    // get 0.
    untitled->handle = nextSceneHandle++;
    untitled->name = "Untitled";
    untitled->loaded = true;
    activeScene = untitled->handle;
    scenes.push_back(std::move(untitled));
    // Kept outside the scenes list, so code that walks only that list leaves it alone; FindScene
    // and SearchOrder add it explicitly.
    keptScene = std::make_unique<SceneData>();
    keptScene->handle = nextSceneHandle++;
    keptScene->name = "DontDestroyOnLoad";
    keptScene->loaded = true;
}

EngineWorld::~EngineWorld() = default;

EngineWorld& EngineWorld::Get() {
    if (!current) {
        spdlog::critical("engine: used before an Engine was created; create an Engine first");
        std::abort();
    }
    return *current;
}

SceneData* EngineWorld::FindScene(int handle) {
    if (keptScene && keptScene->handle == handle) return keptScene.get();
    for (auto& s : scenes)
        if (s->handle == handle) return s.get();
    return nullptr;
}

SceneData& EngineWorld::ActiveScene() {
    // The stored handle may name a scene that has since been unloaded. The first remaining scene
    // then takes over and is remembered as active.
    if (SceneData* s = FindScene(activeScene)) return *s;
    if (!scenes.empty()) {
        activeScene = scenes.front()->handle;
        return *scenes.front();
    }
    // Every scene was unloaded: make an empty one so objects always have a home.
    auto s = std::make_unique<SceneData>();
    s->handle = nextSceneHandle++;
    s->name = "Untitled";
    s->loaded = true;
    activeScene = s->handle;
    scenes.push_back(std::move(s));
    return *scenes.back();
}

SceneData* EngineWorld::SceneOf(const GameObject& go) {
    // Membership is read from the root's handle, so the walk goes up first. A tree that is not
    // attached to a scene gives null.
    const GameObject* root = &go;
    while (root->parent_) root = root->parent_;
    return root->sceneHandle_ ? FindScene(root->sceneHandle_) : nullptr;
}

std::vector<SceneData*> EngineWorld::SearchOrder() {
    std::vector<SceneData*> out;
    for (auto& s : scenes) out.push_back(s.get());
    // The kept scene comes last, so searches in this order meet objects of the ordinary scenes
    // first.
    out.push_back(keptScene.get());
    return out;
}

bool EngineWorld::IsAlive(const GameObject& go) const { return go.activeInHierarchy_; }

void EngineWorld::AttachRoot(SceneData& scene, std::unique_ptr<GameObject> go) {
    GameObject& ref = *go;
    ref.parent_ = nullptr;
    ref.sceneHandle_ = scene.handle;
    ref.transform().InvalidateWorld();
    scene.roots.push_back(std::move(go));
    // Must come last: it may run Awake and OnEnable, and those hooks should find the object
    // already in its scene.
    RefreshActive(ref);
}

// Takes ownership of the tree and wakes it if its new place is active. Without a parent it becomes
// a root of the active scene.
GameObject* EngineWorld::Adopt(std::unique_ptr<GameObject> tree, Transform* parent) {
    GameObject* raw = tree.get();
    if (parent) {
        AdoptChild(parent->gameObject(), std::move(tree));
        RefreshActive(*raw);
    } else {
        AttachRoot(ActiveScene(), std::move(tree));
    }
    return raw;
}

// Hands ownership to the caller and keeps the order of the remaining siblings. No hook runs and
// the active flag stays as it was, so a caller that attaches the object elsewhere must refresh it.
// Null means that no parent or scene held it.
std::unique_ptr<GameObject> EngineWorld::DetachFromOwner(GameObject& go) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (go.parent_) {
        list = &go.parent_->children_;
    } else if (SceneData* s = go.sceneHandle_ ? FindScene(go.sceneHandle_) : nullptr) {
        list = &s->roots;
    }
    if (!list) return nullptr;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() == &go) {
            std::unique_ptr<GameObject> out = std::move(*it);
            list->erase(it);
            go.parent_ = nullptr;
            go.sceneHandle_ = 0;
            go.transform().InvalidateWorld();
            return out;
        }
    }
    return nullptr;
}

// ---- waking and sleeping -------------------------------------------------------------------

void ReportHookException(const Behaviour& b, const char* hookName) {
    // The bare throw rethrows the exception being handled, so call this only from inside a catch
    // block; anywhere else it would end the program through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        spdlog::error("{} on '{}' threw: {}", hookName, b.gameObject().name, e.what());
    } catch (...) {
        spdlog::error("{} on '{}' threw a non-standard exception", hookName, b.gameObject().name);
    }
}

namespace {
// Reads activeSelf because activeInHierarchy is not set yet at this point. An inactive or marked
// object cuts off its whole subtree, and parents come before their children.
void CollectBecomingActive(GameObject& go, std::vector<GameObject*>& out) {
    if (!go.activeSelf() || go.IsDestroyMarked()) return;
    out.push_back(&go);
    for (int i = 0; i < go.transform().childCount(); ++i)
        CollectBecomingActive(go.transform().GetChild(i)->gameObject(), out);
}

// Depends on the activeInHierarchy flags, so it must run before the caller clears them.
void CollectActive(GameObject& go, std::vector<GameObject*>& out) {
    if (!go.activeInHierarchy()) return;
    out.push_back(&go);
    for (int i = 0; i < go.transform().childCount(); ++i) CollectActive(go.transform().GetChild(i)->gameObject(), out);
}

// Includes inactive objects, since a behaviour that was awake earlier is still owed OnDestroy.
void CollectAll(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (int i = 0; i < go.transform().childCount(); ++i) CollectAll(go.transform().GetChild(i)->gameObject(), out);
}
}  // namespace

void EngineWorld::RefreshActive(GameObject& go) {
    bool desired;
    if (go.parent_)
        desired = go.activeSelf_ && go.parent_->activeInHierarchy_ && !go.destroyMarked_;
    else {
        // A root stays asleep while its scene is not loaded, whatever its own flag says.
        SceneData* scene = go.sceneHandle_ ? FindScene(go.sceneHandle_) : nullptr;
        desired = go.activeSelf_ && scene && scene->loaded && !go.destroyMarked_;
    }
    // Without a change no hook runs, so calling this repeatedly does not repeat OnEnable or
    // OnDisable.
    if (desired == go.activeInHierarchy_) return;
    if (desired) {
        WakeTrees({&go});
    } else {
        std::vector<GameObject*> sleeping;
        CollectActive(go, sleeping);
        // The whole tree is flagged inactive before the first OnDisable, so no hook sees a
        // half-sleeping tree.
        for (GameObject* g : sleeping) g->activeInHierarchy_ = false;
        std::vector<ObjectHandle> behaviours;
        // Walks backwards: for a parent with components A and B and a child with X, the order is
        // X, B, A.
        for (auto it = sleeping.rbegin(); it != sleeping.rend(); ++it)
            for (auto c = (*it)->components_.rbegin(); c != (*it)->components_.rend(); ++c)
                if (dynamic_cast<Behaviour*>(c->get())) behaviours.push_back((*c)->handle());
        // An earlier OnDisable may have deleted or disabled this one, so both are checked again.
        for (ObjectHandle h : behaviours)
            if (auto* b = static_cast<Behaviour*>(Object::Resolve(h)); b && b->enabledState_) Disable(*b);
    }
}

// Runs every Awake for all the roots before the first OnEnable, so an OnEnable can rely on objects
// woken in the same batch. Taking several roots at once extends that to a whole group.
void EngineWorld::WakeTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> waking;
    for (GameObject* r : roots) CollectBecomingActive(*r, waking);
    for (GameObject* g : waking) g->activeInHierarchy_ = true;
    std::vector<ObjectHandle> behaviours;
    for (GameObject* g : waking)
        for (auto& c : g->components_)
            if (dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(c->handle());
    for (ObjectHandle h : behaviours) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(h));
        // The enabled flag is not tested here, so a disabled behaviour on an active object still
        // gets Awake.
        if (!b || b->awoken_ || !b->gameObject().activeInHierarchy_) continue;
        // Set before the call, so a nested wake caused by Awake itself cannot run it twice.
        b->awoken_ = true;
        CallHook(*b, "Awake", [b] { b->Awake(); });
    }
    for (ObjectHandle h : behaviours) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(h));
        // An Awake above may have disabled this behaviour, put its object to sleep or already
        // caused it to be enabled.
        if (!b || !b->enabled_ || b->enabledState_ || !b->gameObject().activeInHierarchy_) continue;
        Enable(*b);
    }
}

// All bookkeeping comes before OnEnable, so a hook that disables its own behaviour finds a valid
// slot to clear. A behaviour enabled again joins the end of the update order.
void EngineWorld::Enable(Behaviour& b) {
    b.enabledState_ = true;
    b.updateSlot_ = static_cast<std::int32_t>(updateList.size());
    updateList.push_back(&b);
    updateListVersion = NextUpdateListVersion();
    // Toggling a behaviour before its Start can queue it twice; RunPendingStarts skips the second
    // entry through started_.
    if (!b.started_) pendingStart.push_back(b.handle());
    CallHook(b, "OnEnable", [&b] { b.OnEnable(); });
}

void EngineWorld::Disable(Behaviour& b) {
    b.enabledState_ = false;
    if (b.updateSlot_ >= 0 && static_cast<std::size_t>(b.updateSlot_) < updateList.size() &&
        updateList[static_cast<std::size_t>(b.updateSlot_)] == &b) {
        // Leaves a hole instead of erasing, which keeps the slot numbers of the others valid until
        // CompactUpdateList closes the gaps.
        updateList[static_cast<std::size_t>(b.updateSlot_)] = nullptr;
        ++updateListHoles;
    }
    b.updateSlot_ = -1;
    updateListVersion = NextUpdateListVersion();
    // Routines end before OnDisable so that none resumes into a half torn-down behaviour.
    StopRoutinesOf(b, true, true);
    CallHook(b, "OnDisable", [&b] { b.OnDisable(); });
}

// Serves a single component on an object that is already active. On an inactive object it does
// nothing, and WakeTrees delivers the hooks later.
void EngineWorld::DeliverAwakeAndEnable(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b || !c.gameObject().activeInHierarchy_) return;
    const ObjectHandle h = b->handle();
    if (!b->awoken_) {
        b->awoken_ = true;
        CallHook(*b, "Awake", [b] { b->Awake(); });
    }
    // Awake may have deleted the behaviour, so it is resolved again before use.
    b = static_cast<Behaviour*>(Object::Resolve(h));
    if (b && b->enabled_ && !b->enabledState_ && b->gameObject().activeInHierarchy_) Enable(*b);
}

// Goes by index because a Start that enables other behaviours appends to pendingStart, which may
// move its storage.
void EngineWorld::RunPendingStarts() {
    // Starts may create objects whose behaviours also need starting before Update.
    for (std::size_t i = 0; i < pendingStart.size(); ++i) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(pendingStart[i]));
        // A behaviour disabled before its Start is dropped here. Enable queues it again later,
        // because started_ is still false.
        if (!b || b->started_ || !b->enabledState_) continue;
        b->started_ = true;
        CallHook(*b, "Start", [b] { b->Start(); });
    }
    pendingStart.clear();
}

void EngineWorld::CompactUpdateList() {
    // Most frames remove nothing.
    if (updateListHoles == 0) return;
    updateListHoles = 0;
    // The slots before the first hole stay as they are.
    std::size_t out = 0;
    while (out < updateList.size() && updateList[out]) ++out;
    // Closes the gaps in order: A, hole, B, hole, C becomes A, B, C, with B moved to slot 1 and C
    // to slot 2.
    for (std::size_t i = out; i < updateList.size(); ++i) {
        Behaviour* b = updateList[i];
        if (!b) continue;
        b->updateSlot_ = static_cast<std::int32_t>(out);
        updateList[out++] = b;
    }
    updateList.resize(out);
}

// ---- destroying ----------------------------------------------------------------------------

void EngineWorld::MarkForDestroy(Object& obj, float delay) {
    if (auto* t = dynamic_cast<Transform*>(&obj)) {
        spdlog::error("Destroy: cannot destroy the Transform of '{}'; destroy its GameObject instead",
                      t->gameObject().name);
        return;
    }
    if (delay > 0.0f) {
        // The object is not marked yet and lives on normally. The due time is on the game clock,
        // so a time scale of zero holds it back.
        delayedDestroy.push_back({obj.handle(), Time::timeAsDouble + delay});
        return;
    }
    // A second request is ignored, so an object enters the queue once. Marking runs no hooks;
    // those come from the destroy pass.
    if (obj.destroyMarked_) return;
    obj.destroyMarked_ = true;
    destroyQueue.push_back(obj.handle());
}

void EngineWorld::TeardownTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> all;
    for (GameObject* r : roots) CollectAll(*r, all);
    // Marked before any hook runs, so a hook that activates one of these objects again cannot wake
    // it through RefreshActive.
    for (GameObject* g : all) g->destroyMarked_ = true;

    // OnDisable, children first and later components first.
    std::vector<GameObject*> active;
    for (GameObject* r : roots) CollectActive(*r, active);
    for (GameObject* g : active) g->activeInHierarchy_ = false;
    std::vector<ObjectHandle> behaviours;
    for (auto it = active.rbegin(); it != active.rend(); ++it)
        for (auto c = (*it)->components_.rbegin(); c != (*it)->components_.rend(); ++c)
            if (dynamic_cast<Behaviour*>(c->get())) behaviours.push_back((*c)->handle());
    for (ObjectHandle h : behaviours)
        if (auto* b = static_cast<Behaviour*>(Object::Resolve(h)); b && b->enabledState_) Disable(*b);

    // OnDestroy in the same order, for everything that was ever awoken.
    behaviours.clear();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        for (auto c = (*it)->components_.rbegin(); c != (*it)->components_.rend(); ++c)
            if (dynamic_cast<Behaviour*>(c->get())) behaviours.push_back((*c)->handle());
    for (ObjectHandle h : behaviours) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(h));
        // A behaviour that never had Awake gets no OnDestroy. Clearing the flag before the call
        // keeps a nested destroy from sending it twice.
        if (!b || !b->awoken_) continue;
        b->awoken_ = false;
        if (b->enabledState_) Disable(*b);  // re-enabled during teardown: undo it
        CallHook(*b, "OnDestroy", [b] { b->OnDestroy(); });
    }

    // Delete. Handles first, since a hook above may already have deleted some.
    std::vector<ObjectHandle> rootHandles;
    for (GameObject* r : roots) rootHandles.push_back(r->handle());
    for (ObjectHandle h : rootHandles) {
        auto* go = static_cast<GameObject*>(Object::Resolve(h));
        if (!go) continue;
        // Taken out of its owner's list before deletion, so the list is already consistent when
        // destructors run.
        std::unique_ptr<GameObject> owned = DetachFromOwner(*go);
        owned.reset();
    }
}

void EngineWorld::TeardownScene(SceneData& scene) {
    for (int round = 0; round < 8 && !scene.roots.empty(); ++round) {
        // Works on a copy because TeardownTrees removes entries from scene.roots. Further rounds
        // catch roots created by the hooks of the previous one.
        std::vector<GameObject*> roots;
        for (auto& r : scene.roots) roots.push_back(r.get());
        TeardownTrees(roots);
    }
    if (!scene.roots.empty()) {
        spdlog::warn("scene '{}': objects kept appearing during teardown; deleting {} without callbacks", scene.name,
                     scene.roots.size());
        scene.roots.clear();
    }
}

void EngineWorld::TeardownEverything() {
    // Dropped first, so a requested load does not survive the teardown.
    pendingLoad.reset();
    for (int round = 0; round < 8; ++round) {
        std::vector<GameObject*> roots;
        // Roots of all scenes go into one call, so every OnDisable across scenes comes before the
        // first OnDestroy.
        for (SceneData* s : SearchOrder())
            for (auto& r : s->roots) roots.push_back(r.get());
        if (roots.empty()) break;
        TeardownTrees(roots);
    }
    // Whatever still appears after eight rounds is deleted without callbacks.
    for (SceneData* s : SearchOrder()) s->roots.clear();
}

// A GameObject takes its whole tree with it. A single component goes through the same steps alone:
// disable, OnDestroy, delete. Other kinds of object are ignored.
void EngineWorld::DestroyNow(Object& obj) {
    if (auto* go = dynamic_cast<GameObject*>(&obj)) {
        TeardownTrees({go});
        return;
    }
    auto* c = dynamic_cast<Component*>(&obj);
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) {
        spdlog::error("DestroyImmediate: cannot destroy the Transform of '{}'", c->gameObject().name);
        return;
    }
    const ObjectHandle h = c->handle();
    c->destroyMarked_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->enabledState_) Disable(*b);
        // OnDisable may have deleted the component, so the old pointer is not used again; the same
        // holds after OnDestroy below.
        if (auto* again = static_cast<Behaviour*>(Object::Resolve(h)); again && again->awoken_) {
            again->awoken_ = false;
            CallHook(*again, "OnDestroy", [again] { again->OnDestroy(); });
        }
    }
    auto* still = static_cast<Component*>(Object::Resolve(h));
    if (!still) return;
    auto& list = still->gameObject_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == still) {
            // Held here until the entry is erased, so the destructor does not run in the middle of
            // changing the list.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            break;
        }
    }
}

void EngineWorld::RunDestroyPass() {
    // Delayed destroys whose time has come join this pass.
    for (std::size_t i = 0; i < delayedDestroy.size();) {
        // A destroy with a delay of 0.5 requested at game time 2.0 is due at 2.5 and joins the
        // first pass at or after that time.
        if (Time::timeAsDouble + 1e-6 >= delayedDestroy[i].until) {
            if (Object* o = Object::Resolve(delayedDestroy[i].target)) MarkForDestroy(*o, 0.0f);
            delayedDestroy.erase(delayedDestroy.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; a few rounds settle any sane chain.
    for (int round = 0; round < 16 && !destroyQueue.empty(); ++round) {
        std::vector<ObjectHandle> batch;
        // Swapped out so that requests made by the hooks go into a fresh queue for the next round,
        // not into the batch being walked.
        batch.swap(destroyQueue);
        for (ObjectHandle h : batch)
            if (Object* o = Object::Resolve(h)) DestroyNow(*o);
    }
    if (!destroyQueue.empty())
        spdlog::warn("destroy pass: objects keep destroying others; {} left for the next frame", destroyQueue.size());
}

// ---- routines ------------------------------------------------------------------------------

namespace {
constexpr double kClockSlack = 1e-4;  // float frame steps add up a hair short of round numbers

bool WaitIsOver(const routine_detail::Wait& w, bool& predicateFailed) {
    using routine_detail::WaitKind;
    switch (w.kind) {
        case WaitKind::None:
            return true;
        case WaitKind::NextFrame:
            // A wait begun in frame 10 ends in frame 11 at the earliest.
            return Time::frameCount > w.frame;
        case WaitKind::GameSeconds:
            // The frame test makes even a wait of zero seconds last until the next frame.
            return Time::frameCount > w.frame && Time::timeAsDouble + kClockSlack >= w.until;
        case WaitKind::RealSeconds:
            return Time::frameCount > w.frame && Time::realtimeSinceStartupAsDouble + kClockSlack >= w.until;
        case WaitKind::Until:
            if (Time::frameCount <= w.frame) return false;
            try {
                // The expected value lets one kind serve both senses: waiting until the predicate
                // is true or while it is true.
                return w.predicate() == w.expect;
            } catch (...) {
                // Reported separately from "not yet", so that the caller ends the routine instead
                // of asking again each frame.
                predicateFailed = true;
                return false;
            }
        case WaitKind::EndOfFrame:
            // Equality is enough here, so a wait begun during Update ends in the same frame.
            return Time::frameCount >= w.frame;
        case WaitKind::Coroutine:
            return !routine_detail::IsCoroutineRunning(w.coroutineId);
    }
    return true;
}
}  // namespace

// Runs the routine at once up to its first wait, inside the caller, so it may have finished by the
// time the id is returned. Returns 0 if there is nothing to run.
std::uint64_t EngineWorld::StartRoutine(Behaviour& owner, Routine routine, bool isInvoke, std::string key) {
    if (!routine.valid() || routine.done()) return 0;
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutineId++;
    e->owner = &owner;
    e->ownerHandle = owner.handle();
    e->isInvoke = isInvoke;
    e->key = std::move(key);
    e->routine = std::move(routine);
    auto& promise = e->routine.handle().promise();
    // The outermost routine's ownState holds both the current wait and the coroutine to resume,
    // which at first is the routine itself.
    promise.root = &promise.ownState;
    promise.ownState.leaf = e->routine.handle();
    // Entries are allocated one by one, so this reference stays valid when the step starts other
    // routines and the vector grows.
    RoutineEntry& ref = *e;
    routines.push_back(std::move(e));
    const std::uint64_t id = ref.id;
    StepRoutine(ref);
    return id;
}

void EngineWorld::StepRoutine(RoutineEntry& e) {
    if (e.finished || !e.routine.valid()) return;
    auto& promise = e.routine.handle().promise();
    // Clears the wait that has just ended, so it cannot be mistaken for the next one.
    promise.ownState.wait = {};
    // A stack, because a routine may start another that runs inside its own step. While it is not
    // empty, CompactRoutines erases nothing, which keeps e valid.
    runningRoutines.push_back(&e);
    promise.ownState.leaf.resume();
    runningRoutines.pop_back();
    const bool done = e.routine.done();
    if (done && promise.exception) {
        try {
            std::rethrow_exception(promise.exception);
        } catch (const std::exception& ex) {
            spdlog::error("routine on '{}' ended by an exception: {}",
                          Object::Resolve(e.ownerHandle) ? e.owner->gameObject().name : std::string("?"), ex.what());
        } catch (...) {
            spdlog::error("routine ended by a non-standard exception");
        }
    }
    if (done || e.stopRequested) {
        // Marked finished and moved out before the frame is destroyed, so a destructor in it that
        // stops this same entry returns at once.
        e.finished = true;
        Routine dying = std::move(e.routine);
        dying.Reset();
    }
}

void EngineWorld::StopRoutine(RoutineEntry& e) {
    if (e.finished) return;
    // Destroying a coroutine that is not suspended is undefined behaviour in C++. The whole stack
    // is searched, since an outer routine is still running while an inner one steps.
    if (std::find(runningRoutines.begin(), runningRoutines.end(), &e) != runningRoutines.end()) {
        // It is on the stack right now (it stopped itself or its owner): free it once it
        // suspends.
        e.stopRequested = true;
        return;
    }
    e.finished = true;
    Routine dying = std::move(e.routine);
    dying.Reset();  // may run destructors of the frame's locals, which may stop others
}

void EngineWorld::StopRoutinesOf(const Behaviour& owner, bool routinesToo, bool invokesToo, const std::string* key) {
    for (std::size_t i = 0; i < routines.size(); ++i) {
        RoutineEntry& e = *routines[i];
        // The handle is compared as well as the pointer, because a new behaviour may occupy the
        // address of a deleted one.
        if (e.finished || e.owner != &owner || e.ownerHandle != owner.handle()) continue;
        // Each kind is filtered by its own flag, and a null key matches every key.
        if (e.isInvoke ? !invokesToo : !routinesToo) continue;
        if (key && e.key != *key) continue;
        StopRoutine(e);
    }
}

// Can return an entry that has finished but has not been compacted yet, so callers should check
// its finished flag.
RoutineEntry* EngineWorld::FindRoutine(std::uint64_t id) {
    for (auto& e : routines)
        if (e->id == id) return e.get();
    return nullptr;
}

void EngineWorld::ResumeRoutines(bool endOfFrame) {
    using routine_detail::WaitKind;
    // Index loop: routines started while resuming are appended and checked too; their
    // waits began this frame, so they do not resume early.
    for (std::size_t i = 0; i < routines.size(); ++i) {
        RoutineEntry* e = routines[i].get();
        if (e->finished) continue;
        auto* owner = static_cast<Behaviour*>(Object::Resolve(e->ownerHandle));
        // Losing the owner, its enabled flag or its active object ends the routine for good;
        // enabling the owner again does not resume it.
        if (!owner || !owner->enabled_ || !owner->gameObject().activeInHierarchy_) {
            StopRoutine(*e);
            continue;
        }
        const auto& wait = e->routine.handle().promise().ownState.wait;
        // Each pass handles its own kind of wait: true takes only the end-of-frame waits, false
        // takes all the others.
        if ((wait.kind == WaitKind::EndOfFrame) != endOfFrame) continue;
        bool predicateFailed = false;
        const bool ready = WaitIsOver(wait, predicateFailed);
        if (predicateFailed) {
            spdlog::error("routine on '{}': its wait condition threw; the routine ends", owner->gameObject().name);
            StopRoutine(*e);
            continue;
        }
        // Stepped at most once per pass, even if its new wait is already over.
        if (ready) StepRoutine(*routines[i]);
    }
    CompactRoutines();
}

void EngineWorld::CompactRoutines() {
    // A routine on the stack still refers to its entry, so erasing waits until none is running.
    if (!runningRoutines.empty()) return;
    routines.erase(std::remove_if(routines.begin(), routines.end(), [](const auto& e) { return e->finished; }),
                   routines.end());
}
