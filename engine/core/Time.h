#pragma once
// The frame clocks, written by the engine once per frame and read by everything else.
//
// `time`/`deltaTime` are game time: scaled by `timeScale` (0 pauses them) and capped per
// frame by `maximumDeltaTime`. `unscaled*` and `realtimeSinceStartup` follow the steps
// given to Engine::Tick, not the wall clock, so a headless run at a fixed step is the same
// every time. During FixedUpdate, `deltaTime` reads `fixedDeltaTime`.

#include <cstdint>

struct Time {
    inline static float time = 0;
    inline static float deltaTime = 0;
    inline static float unscaledTime = 0;
    inline static float unscaledDeltaTime = 0;
    inline static float fixedTime = 0;
    inline static float fixedDeltaTime = 0.02f;
    inline static float maximumDeltaTime = 0.3333333f;
    inline static float timeScale = 1.0f;
    inline static float realtimeSinceStartup = 0;
    inline static std::int64_t frameCount = 0;
    // Double-precision versions the waits use, so long runs do not drift.
    inline static double timeAsDouble = 0;
    inline static double unscaledTimeAsDouble = 0;
    inline static double realtimeSinceStartupAsDouble = 0;
};

// Process-level requests a main loop reads.
struct Application {
    // Asks the main loop to stop after the current frame; OnApplicationQuit is sent when it
    // does (Engine::Shutdown).
    static void Quit(int exitCode = 0) {
        quitRequested_ = true;
        exitCode_ = exitCode;
    }
    static bool isQuitRequested() { return quitRequested_; }
    static int exitCode() { return exitCode_; }
    static bool isPaused() { return paused_; }

private:
    friend class Engine;
    inline static bool quitRequested_ = false;
    inline static int exitCode_ = 0;
    inline static bool paused_ = false;
};
