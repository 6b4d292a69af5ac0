/*
 * Runs the frame loop over one EngineWorld: Tick advances the clocks, then sets the world's phase
 * before each stage and runs starts, hooks, routines, the destroy pass and any pending scene load
 * in a fixed order. The constructor publishes the engine and its world through static pointers,
 * and the destructor clears them after teardown. Hook passes walk lists of handles instead of
 * pointers, so a behaviour deleted by an earlier hook is skipped. RunFor and RunUntil repeat Tick
 * and stop early once the engine is shut down.
 */
#include "engine/core/Engine.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/EngineWorld.h"
#include "engine/core/Input.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

#ifndef CAMELRACE_ASSETS_DIR
#define CAMELRACE_ASSETS_DIR "assets"
#endif

namespace {
Engine* g_engine = nullptr;

// The clocks are static and outlive an Engine, so each new one must start them again. A zero,
// negative or NaN step falls back to 0.02, since the comparison is false for all three.
void ResetClocks(float fixedDeltaTime) {
    Time::time = Time::deltaTime = Time::unscaledTime = Time::unscaledDeltaTime = 0;
    Time::fixedTime = 0;
    Time::fixedDeltaTime = fixedDeltaTime > 0 ? fixedDeltaTime : 0.02f;
    Time::timeScale = 1.0f;
    Time::realtimeSinceStartup = 0;
    Time::frameCount = 0;
    Time::timeAsDouble = Time::unscaledTimeAsDouble = Time::realtimeSinceStartupAsDouble = 0;
}

// Calls `hook` on every enabled, alive behaviour (stable against changes made by hooks).
template <typename F>
void ForEachEnabled(EngineWorld& w, std::vector<ObjectHandle>& targets, Behaviour::FrameHook which, const char* name,
                    F hook) {
    // Handles are gathered before the first hook runs, so hooks may add to updateList or blank its
    // slots without disturbing this pass. A behaviour enabled by a hook waits for the next pass.
    targets.clear();
    for (Behaviour* b : w.updateList)
        if (b && !b->leavesEmpty(which)) targets.push_back(b->handle());
    for (ObjectHandle h : targets) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(h));
        if (b && b->isActiveAndEnabled()) CallHook(*b, name, [&] { hook(*b); });
    }
}

// The frame's hooks. Frames never nest, so each hook keeps one list, built again only when
// a behaviour has joined or left the update list since: most frames change nobody, and
// most behaviours leave most hooks empty.
template <typename F>
void ForEachEnabled(EngineWorld& w, Behaviour::FrameHook which, const char* name, F hook) {
    struct Cached {
        std::uint64_t version = 0, emptyFound = 0;
        std::vector<ObjectHandle> targets;
    };
    // Static, so the lists also outlive an Engine. A version number must not repeat between
    // worlds, or handles from the old world would be taken as current.
    static Cached lists[3];
    Cached& c = lists[which == Behaviour::FixedUpdateHook ? 0 : which == Behaviour::UpdateHook ? 1 : 2];
    // Enable and Disable change the version. CompactUpdateList does not need to, because it only
    // moves slots and these lists hold handles in an unchanged order.
    if (c.version != w.updateListVersion || c.emptyFound != Behaviour::emptyHooksFound()) {
        c.targets.clear();
        for (Behaviour* b : w.updateList)
            if (b && !b->leavesEmpty(which)) c.targets.push_back(b->handle());
        c.version = w.updateListVersion;
        c.emptyFound = Behaviour::emptyHooksFound();
    }
    for (ObjectHandle h : c.targets) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(h));
        if (b && b->isActiveAndEnabled()) CallHook(*b, name, [&] { hook(*b); });
    }
}

// Pause and quit may be raised from inside a frame's hook: a list of their own.
template <typename F>
void ForEachEnabled(EngineWorld& w, const char* name, F hook) {
    std::vector<ObjectHandle> targets;
    ForEachEnabled(w, targets, Behaviour::FrameHook{0}, name, hook);
}
}  // namespace

std::filesystem::path Engine::DefaultAssetsRoot() { return std::filesystem::path(CAMELRACE_ASSETS_DIR); }

Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {
    // Time, Application and EngineWorld::current are shared statics, so a second engine would
    // overwrite the state of the first.
    if (g_engine) {
        spdlog::critical("Engine: only one engine may exist at a time");
        std::abort();
    }
    if (settings_.assetsRoot.empty()) settings_.assetsRoot = DefaultAssetsRoot();
    g_engine = this;
    ResetClocks(settings_.fixedDeltaTime);
    Application::quitRequested_ = false;
    Application::exitCode_ = 0;
    Application::paused_ = false;
    RegisterCoreComponents();
    world_ = std::make_unique<EngineWorld>();
    // EngineWorld::Get aborts while this is null, so it is set before any content is loaded.
    EngineWorld::current = world_.get();
    world_->assetsRoot = settings_.assetsRoot;
    if (settings_.loadBuildTable) world_->LoadBuildTable();
}

Engine::~Engine() {
    // Tear down without OnApplicationQuit unless Shutdown asked for it.
    if (!shutDown_) {
        // Set before teardown so that a Tick or Shutdown called from an OnDisable or OnDestroy
        // hook does nothing.
        shutDown_ = true;
        world_->TeardownEverything();
    }
    // Prefabs are released while current is still set, so whatever their destruction reaches can
    // still use EngineWorld::Get.
    world_->prefabs.clear();
    EngineWorld::current = nullptr;
    world_.reset();
    g_engine = nullptr;
}

Engine* Engine::Current() { return g_engine; }

void Engine::Tick(float dt) {
    // A nested frame could rebuild a cached hook list while the outer frame is still walking it.
    if (ticking_) {
        spdlog::error("Engine::Tick called from inside a frame; ignored");
        return;
    }
    if (shutDown_) return;
    ticking_ = true;
    EngineWorld& w = *world_;
    if (!(dt >= 0.0f)) dt = 0.0f;  // also catches NaN

    ++Time::frameCount;
    Time::unscaledDeltaTime = dt;
    // Time adds up in double and the float fields are copies, so small steps are not rounded away
    // as the total grows.
    Time::unscaledTimeAsDouble += dt;
    Time::unscaledTime = static_cast<float>(Time::unscaledTimeAsDouble);
    Time::realtimeSinceStartupAsDouble += dt;
    Time::realtimeSinceStartup = static_cast<float>(Time::realtimeSinceStartupAsDouble);
    const float scale = Time::timeScale > 0.0f ? Time::timeScale : 0.0f;
    // The cap applies before the scale and only to game time. With a maximum of 0.1 and a scale of
    // 2, a dt of 0.5 moves game time by 0.2 and unscaled time by 0.5.
    const float frameDelta = std::min(dt, Time::maximumDeltaTime) * scale;
    Time::deltaTime = frameDelta;
    Time::timeAsDouble += frameDelta;
    Time::time = static_cast<float>(Time::timeAsDouble);

    w.phase = FramePhase::Poll;
    pollers_.Invoke();

    w.phase = FramePhase::Start;
    w.RunPendingStarts();

    w.phase = FramePhase::Fixed;
    // A step of zero would never let the loop below end. At 0.02 with frames of 1/60 s, clocks
    // starting at zero give no step in the first frame (0.0167) and one in the second (0.0333).
    // The 1e-6 lets a step that is due right now run despite rounding.
    const double fixed = Time::fixedDeltaTime > 0.0f ? Time::fixedDeltaTime : 0.02;
    // The fixed clock catches up with the game clock in whole steps.
    while (w.fixedClock + fixed <= Time::timeAsDouble + 1e-6) {
        w.fixedClock += fixed;
        Time::fixedTime = static_cast<float>(w.fixedClock);
        // FixedUpdate reads the step length from deltaTime; the frame's own value is put back
        // after the loop.
        Time::deltaTime = static_cast<float>(fixed);
        ForEachEnabled(w, Behaviour::FixedUpdateHook, "FixedUpdate", [](Behaviour& b) {
            // A behaviour enabled during an earlier step is already listed but has not had Start,
            // which comes just before Update.
            if (b.hasStarted()) b.FixedUpdate();
        });
        fixedSteppers_.Invoke(static_cast<float>(fixed));
    }
    Time::deltaTime = frameDelta;

    w.phase = FramePhase::Update;
    w.RunPendingStarts();
    ForEachEnabled(w, Behaviour::UpdateHook, "Update", [](Behaviour& b) {
        if (b.hasStarted()) b.Update();
    });

    w.phase = FramePhase::Routines;
    w.ResumeRoutines(false);

    w.phase = FramePhase::LateUpdate;
    ForEachEnabled(w, Behaviour::LateUpdateHook, "LateUpdate", [](Behaviour& b) {
        if (b.hasStarted()) b.LateUpdate();
    });

    w.phase = FramePhase::EndOfFrame;
    w.ResumeRoutines(true);
    endOfFrameHooks_.Invoke();

    w.phase = FramePhase::Destroy;
    w.RunDestroyPass();

    w.phase = FramePhase::SceneLoad;
    if (w.pendingLoad) w.PerformPendingLoad();

    w.CompactUpdateList();
    w.CompactRoutines();
    Input::anyKeyDown = false;  // this frame has seen the presses of its events
    w.phase = FramePhase::Idle;
    ticking_ = false;
}

void Engine::RunFor(float seconds, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    // Rounds to the nearest whole frame: 1 second at a step of 0.3 gives 3.33 + 0.5, cut to 3
    // frames.
    const auto frames = static_cast<long long>(seconds / step + 0.5f);
    for (long long i = 0; i < frames && !shutDown_; ++i) Tick(step);
}

bool Engine::RunUntil(const std::function<bool()>& done, float maxSeconds, float step) {
    if (!(step > 0.0f)) step = 1.0f / 60.0f;
    // A condition that already holds returns without running a frame.
    if (done()) return true;
    const auto frames = static_cast<long long>(maxSeconds / step + 0.5f);
    for (long long i = 0; i < frames && !shutDown_; ++i) {
        Tick(step);
        if (done()) return true;
    }
    return false;
}

Subscription Engine::AddPoller(std::function<void()> poll) { return pollers_.Subscribe(std::move(poll)); }
Subscription Engine::AddFixedStepper(std::function<void(float)> step) {
    return fixedSteppers_.Subscribe(std::move(step));
}
Subscription Engine::AddEndOfFrameHook(std::function<void()> hook) {
    return endOfFrameHooks_.Subscribe(std::move(hook));
}

void Engine::SetApplicationPaused(bool paused) {
    // Set before the hooks so they read the new state. The hooks go out on every call, even if the
    // value did not change.
    Application::paused_ = paused;
    ForEachEnabled(*world_, "OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // Sent while the scenes are still whole, so quit hooks can reach other objects.
    ForEachEnabled(*world_, "OnApplicationQuit", [](Behaviour& b) { b.OnApplicationQuit(); });
    shutDown_ = true;
    world_->TeardownEverything();
}
