// Milliseconds a frame of the widget test canvas (every kind of widget, English and Arabic
// texts) costs at 1280x720, next to the 16.7 ms a frame has at 60 frames a second:
//
//   bench_render                       software renderer, warm text cache (a normal frame)
//   bench_render --benchmark_filter=Cold   every text rasterised again (a first frame)
//
// `budget` is the share of a 60 fps frame: 0.25 means a quarter of the frame. The
// accelerated case runs only where a display with a GPU renderer is available.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include "engine/core/Core.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"

namespace {
struct Scene {
    Engine engine{{.assetsRoot = CAMELRACE_RENDER_ASSETS_DIR}};
    Scene() {
        RegisterUiComponents();
        auto t = std::make_shared<Texture2D>(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) t->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? Color::red() : Color::green());
        Resources::Register("test/checker", t);
        SceneManager::LoadScene("Widgets");
        engine.Tick(1.0f / 60);
        engine.Tick(1.0f / 60);
    }
};

void Report(benchmark::State& state, double seconds) {
    const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget"] = ms / 16.667;
}

void DrawFrames(benchmark::State& state, Renderer& r, SdlRenderer* sdl, bool cold) {
    FrameRenderer frame(r);
    frame.DrawFrame();
    double total = 0;
    for (auto _ : state) {
        if (cold && sdl) sdl->ClearTextCache();
        const auto start = std::chrono::steady_clock::now();
        frame.DrawFrame();
        r.Present();
        // SDL batches draw calls; flushing makes the frame's cost land inside the timing.
        if (sdl) SDL_RenderFlush(sdl->sdlRenderer());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, total);
}

void BM_WidgetsFrame_Software(benchmark::State& state) {
    Scene scene;
    std::string error;
    auto r = SdlRenderer::CreateOffscreen(1280, 720, FontFiles::Find(), &error);
    if (!r) return state.SkipWithError(error.c_str());
    DrawFrames(state, *r, r.get(), false);
}

void BM_WidgetsFrame_Software_ColdText(benchmark::State& state) {
    Scene scene;
    std::string error;
    auto r = SdlRenderer::CreateOffscreen(1280, 720, FontFiles::Find(), &error);
    if (!r) return state.SkipWithError(error.c_str());
    DrawFrames(state, *r, r.get(), true);
}

void BM_WidgetsFrame_NullBackend(benchmark::State& state) {
    // Walking the widgets and laying the texts out, without pixels.
    Scene scene;
    NullRenderer r;
    DrawFrames(state, r, nullptr, false);
}

void BM_WidgetsFrame_Accelerated(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no display");
    {
        Scene scene;
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        std::string error;
        std::unique_ptr<SdlRenderer> r;
        if (w) r = SdlRenderer::CreateForWindow(w, {.software = false, .vsync = false}, FontFiles::Find(), &error);
        if (!r || r->backendName() == "sdl:software") {
            state.SkipWithError("no accelerated renderer here");
        } else {
            state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " " + std::string(r->backendName()));
            DrawFrames(state, *r, r.get(), false);
        }
        r.reset();
        if (w) SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace

BENCHMARK(BM_WidgetsFrame_Software)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetsFrame_Software_ColdText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetsFrame_NullBackend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetsFrame_Accelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
