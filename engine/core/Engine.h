#pragma once
// The engine instance and its frame loop.
//
//   Engine engine({.assetsRoot = "assets"});
//   SceneManager::LoadScene(4);
//   while (!Application::isQuitRequested()) engine.Tick(1.0f / 60);
//   engine.Shutdown();
//
// One Engine exists at a time; the static APIs (GameObject::Find, SceneManager, Time,
// Resources) act on it. Destroying it tears down every object (OnDisable, OnDestroy).
//
// A frame (Tick) runs, in order:
//   1. clocks advance (Time);
//   2. pollers: input and network sources registered by the layers above, in order;
//   3. Start for behaviours that have not started;
//   4. fixed steps: for each whole Time::fixedDeltaTime of game time, FixedUpdate, then
//      the registered fixed steppers (navigation, triggers);
//   5. Start (again, for objects made in step 4), Update;
//   6. routines and Invokes whose waits are over;
//   7. LateUpdate;
//   8. routines waiting for the end of the frame, then end-of-frame hooks (drawing);
//   9. destroy pass: objects marked by Destroy are torn down and deleted;
//  10. a requested scene load.
// Headless runs step with a fixed dt, so the same inputs give the same run.
//
// Implemented: the above, RunFor/RunUntil helpers, pause and quit notifications.
// Missing: a frame-rate limiter (the platform main loop paces frames).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"

class EngineWorld;

struct EngineSettings {
    // Root of the content (scenes/, prefabs/, textures/). Empty: the source tree's assets.
    std::filesystem::path assetsRoot;
    float fixedDeltaTime = 0.02f;
    // Read the build table at start (tests that build scenes by hand may turn it off).
    bool loadBuildTable = true;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine, or null.
    static Engine* Current();
    static std::filesystem::path DefaultAssetsRoot();

    void Tick(float unscaledDeltaTime);
    // Ticks for `seconds` of unscaled time at `step`.
    void RunFor(float seconds, float step = 1.0f / 60.0f);
    // Ticks until `done` is true (checked after each frame) or `maxSeconds` pass; returns
    // whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, float maxSeconds, float step = 1.0f / 60.0f);

    // Called once a frame before anything else, in registration order.
    [[nodiscard]] Subscription AddPoller(std::function<void()> poll);
    // Called after FixedUpdate on each fixed step, with the step length.
    [[nodiscard]] Subscription AddFixedStepper(std::function<void(float)> step);
    // Called at the end of each frame after end-of-frame routines (the renderer draws here).
    [[nodiscard]] Subscription AddEndOfFrameHook(std::function<void()> hook);

    // Sends OnApplicationPause(paused) to every enabled, active behaviour.
    void SetApplicationPaused(bool paused);
    // Sends OnApplicationQuit once, then tears every scene down. Safe to call twice.
    void Shutdown();

    const EngineSettings& settings() const { return settings_; }
    EngineWorld& world() { return *world_; }

private:
    EngineSettings settings_;
    std::unique_ptr<EngineWorld> world_;
    Event<> pollers_;
    Event<float> fixedSteppers_;
    Event<> endOfFrameHooks_;
    bool shutDown_ = false;
    bool ticking_ = false;
};
