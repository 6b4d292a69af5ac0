// Triangles (plain and textured) and translucent rectangles on SDL's software renderer are
// filled by the backend itself (SpanRaster):
// the frame must come out as SDL draws the same triangles, pixel for pixel, in memory and
// in a window, opaque and translucent, clipped, wound either way, far off the picture,
// thinner than a pixel; and two triangles sharing an edge must not blend it twice.

#include <SDL.h>

#include <array>
#include <random>

#include "RenderTestSupport.h"

namespace {

constexpr int kW = 320, kH = 180;

// A triangle, with `picture` (0 or 1) one of the pictures at `uv` tinted by `color`, or with
// `box` a filled rectangle of a.x, a.y, b.x, b.y (x, y, w, h).
struct Tri {
    Vector2 a, b, c;
    Color color;
    std::optional<PixelRect> clip;
    bool box = false;
    int picture = -1;
    std::array<Vector2, 3> uv{};
};

// Two pictures of odd sizes: an opaque one, and one whose alpha runs from clear to opaque.
std::array<std::shared_ptr<Texture2D>, 2> Pictures() {
    auto solid = std::make_shared<Texture2D>(37, 23), glass = std::make_shared<Texture2D>(16, 9);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) solid->SetPixel(x, y, {float(x) / 36, float(y) / 22, float((x * y) % 7) / 6, 1});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) glass->SetPixel(x, y, {1 - float(x) / 15, 0.6f, float(y) / 8, float(x) / 15});
    return {solid, glass};
}

// A background of noise, so a pixel wrongly covered or missed shows as a large difference.
std::shared_ptr<Texture2D> Noise() {
    auto t = std::make_shared<Texture2D>(kW, kH);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            t->SetPixel(x, y, {float(rng() % 256) / 255, float(rng() % 256) / 255, float(rng() % 256) / 255, 1});
    return t;
}

std::vector<Tri> Cases() {
    // First a heap of random triangles, a third of them opaque ...
    std::vector<Tri> t;
    std::mt19937 rng(11);
    const auto coord = [&](int size) { return float(int(rng() % unsigned(size + 80)) - 40) + float(rng() % 8) / 8; };
    for (int i = 0; i < 300; ++i) {
        const float alpha = i % 3 == 0 ? 1.0f : float(1 + rng() % 254) / 255;
        t.push_back({{coord(kW), coord(kH)},
                     {coord(kW), coord(kH)},
                     {coord(kW), coord(kH)},
                     {float(rng() % 256) / 255, float(rng() % 256) / 255, float(rng() % 256) / 255, alpha}});
    }
    // ... then the cases that matter, over them.
    const Color red{0.9f, 0.1f, 0.1f, 1}, glass{0.2f, 0.4f, 0.9f, 0.45f}, shadow{0.18f, 0.12f, 0.06f, 0.35f};
    const std::vector<Tri> picked = {
        // A translucent quad in two triangles: the diagonal belongs to one of them.
        {{20, 20}, {120, 20}, {120, 90}, glass},
        {{20, 20}, {120, 90}, {20, 90}, glass},
        // The same, wound the other way and at fractional corners.
        {{140.7f, 10.2f}, {200.4f, 80.9f}, {240.5f, 12.6f}, glass},
        {{140.7f, 10.2f}, {180.1f, 95.3f}, {200.4f, 80.9f}, glass},
        // Corners far off the picture, and behind its top-left corner.
        {{-4000, -3000}, {5000, 150}, {-200, 4000}, {0.3f, 0.8f, 0.2f, 0.2f}},
        {{-10.5f, -7.9f}, {60, -3}, {-2, 50}, red},
        // A sliver, a triangle inside one pixel, and a flat one: little or nothing.
        {{0, 170}, {319, 171}, {0, 171.6f}, red},
        {{50.2f, 150.1f}, {50.8f, 150.3f}, {50.5f, 150.9f}, red},
        {{10, 10}, {100, 100}, {200, 200}, red},
        // A fully transparent one draws nothing; an opaque one among translucent ones covers.
        {{0, 0}, {kW, 0}, {0, kH}, {1, 1, 1, 0}},
        {{250, 100}, {310, 170}, {230, 175}, red},
        // Clipped, and clipped to nothing.
        {{100, 100}, {300, 110}, {150, 175}, glass, PixelRect{120, 105, 90, 40}},
        {{0, 0}, {kW, 0}, {0, kH}, red, PixelRect{40, 40, 0, 0}},
        // Translucent panels: whole, at fractions, thinner than a pixel, partly off, clipped.
        {{10, 100}, {150, 40}, {}, {0.08f, 0.06f, 0.04f, 0.55f}, {}, true},
        {{30.6f, 20.3f}, {80.5f, 30.9f}, {}, {0.95f, 0.5f, 0.15f, 0.9f}, {}, true},
        {{200.2f, 5}, {0.4f, 120}, {}, {1, 1, 1, 0.6f}, {}, true},
        {{210.7f, 5}, {1.6f, 120}, {}, {1, 1, 1, 0.6f}, {}, true},
        {{-20, 150}, {400, 60}, {}, {0.15f, 0.15f, 0.18f, 0.75f}, {}, true},
        {{0, 0}, {kW, kH}, {}, {0.3f, 0.9f, 0.6f, 0.3f}, PixelRect{60, 70, 100, 50}, true},
    };
    t.insert(t.end(), picked.begin(), picked.end());
    // Pictures: whole and in part, mirrored, shaded, translucent, far off, either winding.
    const Color shade{0.8f, 0.8f, 0.8f, 1}, half{1, 0.9f, 0.7f, 0.5f};
    // (The one far off first: it covers much of the others' ground.)
    const std::vector<Tri> pictures = {
        {{-900, -40}, {600, 30}, {100, 900}, shade, PixelRect{0, 0, 160, 90}, false, 0, {{{0, 0}, {1, 0}, {0, 1}}}},
        {{10, 110}, {150, 110}, {150, 175}, Color::white(), {}, false, 0, {{{0, 0}, {1, 0}, {1, 1}}}},
        {{10, 110}, {150, 175}, {10, 175}, Color::white(), {}, false, 0, {{{0, 0}, {1, 1}, {0, 1}}}},
        {{160.3f, 20.7f},
         {300.2f, 60.1f},
         {180.9f, 170.4f},
         shade,
         {},
         false,
         0,
         {{{1, 0.2f}, {0.1f, 0.3f}, {0.5f, 1}}}},
        {{40, 10}, {130, 95}, {120, 15}, Color::white(), {}, false, 1, {{{0, 0}, {1, 1}, {1, 0}}}},
        {{200, 90}, {310, 100}, {230, 178}, half, {}, false, 1, {{{0, 0}, {1, 0}, {0.5f, 1}}}},
        {{5, 5}, {5.4f, 90}, {6, 5}, Color::white(), {}, false, 0, {{{0, 0}, {0, 1}, {1, 0}}}},
        {{60, 100}, {140, 150}, {70, 170}, shade, {}, false, 0, {{{0.1f, 0.2f}, {0.6f, 0.25f}, {0.3f, 0.55f}}}},
    };
    t.insert(t.end(), pictures.begin(), pictures.end());
    // A shadow's fan: a ring of twelve corners.
    const Vector2 centre{200, 130};
    for (int k = 1; k + 1 < 12; ++k) {
        const auto ring = [&](int i) {
            const float a = float(i) * Mathf::PI / 6;
            return Vector2{centre.x + std::cos(a) * 45, centre.y + std::sin(a) * 18};
        };
        t.push_back({ring(0), ring(k), ring(k + 1), shadow});
    }
    return t;
}

// The cases through the backend.
Texture2D DrawWithBackend(SdlRenderer& r, const std::shared_ptr<Texture2D>& noise, const std::vector<Tri>& tris) {
    const auto pictures = Pictures();
    r.BeginFrame(Color::black());
    r.DrawTexture(noise, {}, {0, 0, kW, kH}, Color::white());
    for (const Tri& t : tris) {
        const std::vector<RenderVertex> v = {{t.a, t.color, t.uv[0]}, {t.b, t.color, t.uv[1]}, {t.c, t.color, t.uv[2]}};
        const std::vector<int> idx = {0, 1, 2};
        r.SetClip(t.clip ? &*t.clip : nullptr);
        if (t.box)
            r.FillRect({t.a.x, t.a.y, t.b.x, t.b.y}, t.color);
        else
            r.DrawGeometry(t.picture >= 0 ? pictures[std::size_t(t.picture)] : nullptr, v, idx);
    }
    Texture2D out;
    EXPECT_TRUE(r.ReadPixels(out));
    r.Present();
    return out;
}

// The same cases drawn by SDL itself.
Texture2D DrawWithSdl(SDL_Renderer* r, const std::shared_ptr<Texture2D>& noise, const std::vector<Tri>& tris) {
    const auto to8 = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Texture* bg = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kW, kH);
    SDL_UpdateTexture(bg, nullptr, noise->pixels.data(), kW * 4);
    SDL_SetTextureBlendMode(bg, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(r, bg, nullptr, nullptr);
    SDL_Texture* pictures[2];
    bool opaque[2];
    const auto source = Pictures();
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& p = source[i];
        pictures[i] = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, p->width, p->height);
        SDL_UpdateTexture(pictures[i], nullptr, p->pixels.data(), p->width * 4);
        opaque[i] = i == 0;
    }
    for (const Tri& t : tris) {
        const SDL_Color c{to8(t.color.r), to8(t.color.g), to8(t.color.b), to8(t.color.a)};
        const SDL_Vertex v[3] = {{{t.a.x, t.a.y}, c, {t.uv[0].x, t.uv[0].y}},
                                 {{t.b.x, t.b.y}, c, {t.uv[1].x, t.uv[1].y}},
                                 {{t.c.x, t.c.y}, c, {t.uv[2].x, t.uv[2].y}}};
        if (t.clip) {
            SDL_Rect rc{int(t.clip->x), int(t.clip->y), int(t.clip->w), int(t.clip->h)};
            if (rc.w == 0 || rc.h == 0) rc = {-10, -10, 1, 1};
            SDL_RenderSetClipRect(r, &rc);
        } else {
            SDL_RenderSetClipRect(r, nullptr);
        }
        SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (t.picture >= 0) {
            SDL_Texture* p = pictures[t.picture];
            SDL_SetTextureBlendMode(p, opaque[t.picture] && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, p, v, 3, nullptr, 0);
        } else if (t.box) {
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            const SDL_FRect f{t.a.x, t.a.y, t.b.x, t.b.y};
            SDL_RenderFillRectF(r, &f);
        } else {
            SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
        }
    }
    Texture2D out(kW, kH);
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), kW * 4), 0);
    SDL_DestroyTexture(bg);
    for (SDL_Texture* p : pictures) SDL_DestroyTexture(p);
    return out;
}

// Colours may differ by one step where a blend rounds its own way on another machine; a
// pixel covered by one side only differs by far more against the noise.
void ExpectSamePicture(const Texture2D& ours, const Texture2D& sdl, const Texture2D& background) {
    ASSERT_EQ(ours.pixels.size(), sdl.pixels.size());
    int wrong = 0, drawn = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(ours.pixels[i + c]) - int(sdl.pixels[i + c])));
        if (worst > 1 && ++wrong <= 5)
            ADD_FAILURE() << "pixel (" << (i / 4) % kW << ", " << (i / 4) / kW << ") differs by " << worst << " (red "
                          << int(ours.pixels[i]) << ", SDL's " << int(sdl.pixels[i]) << ")";
        drawn += sdl.pixels[i] != background.pixels[i];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, kW * kH / 2) << "the cases hardly drew anything";
}

}  // namespace

TEST(SpanRaster, TrianglesPicturesAndPanelsLookAsSdlDrawsThemInMemoryAndInAWindow) {
    const auto noise = Noise();
    const std::vector<Tri> tris = Cases();
    std::string error;
    {
        auto ours = SdlRenderer::CreateOffscreen(kW, kH, TestFonts(), &error);
        ASSERT_NE(ours, nullptr) << error;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* plain = SDL_CreateSoftwareRenderer(s);
        ASSERT_NE(plain, nullptr) << SDL_GetError();
        ExpectSamePicture(DrawWithBackend(*ours, noise, tris), DrawWithSdl(plain, noise, tris), *noise);
        SDL_DestroyRenderer(plain);
        SDL_FreeSurface(s);
    }
    // A window's picture has a layout of its own (no alpha byte on most drivers).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    SDL_Window* w1 = SDL_CreateWindow("ours", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    SDL_Window* w2 = SDL_CreateWindow("sdl", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(w1 && w2) << SDL_GetError();
    {
        auto ours = SdlRenderer::CreateForWindow(w1, {.software = true, .vsync = false}, TestFonts(), &error);
        ASSERT_NE(ours, nullptr) << error;
        SDL_Renderer* plain = SDL_CreateRenderer(w2, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(plain, nullptr) << SDL_GetError();
        ExpectSamePicture(DrawWithBackend(*ours, noise, tris), DrawWithSdl(plain, noise, tris), *noise);
        SDL_DestroyRenderer(plain);
    }
    SDL_DestroyWindow(w1);
    SDL_DestroyWindow(w2);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SpanRaster, TrianglesSharingAnEdgeBlendEachPixelOnce) {
    std::string error;
    auto r = SdlRenderer::CreateOffscreen(64, 64, TestFonts(), &error);
    ASSERT_NE(r, nullptr) << error;
    r->BeginFrame(Color::white());
    // A translucent square as two triangles, and an octagon as a fan of six.
    const Color glass{0, 0, 0, 0.5f};
    std::vector<RenderVertex> v = {
        {{4, 4}, glass, {}}, {{30, 4}, glass, {}}, {{30, 30}, glass, {}}, {{4, 30}, glass, {}}};
    std::vector<int> idx = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * Mathf::PI / 4 + 0.3f;
        v.push_back({{46 + std::cos(a) * 14.3f, 46 + std::sin(a) * 14.3f}, glass, {}});
    }
    for (int k = 1; k + 1 < 8; ++k) idx.insert(idx.end(), {4, 4 + k, 5 + k});
    r->DrawGeometry(nullptr, v, idx);
    Texture2D out;
    ASSERT_TRUE(r->ReadPixels(out));
    const auto level = [&](int x, int y) { return int(out.pixels[(std::size_t(y) * 64 + std::size_t(x)) * 4]); };
    const int once = level(10, 10);
    EXPECT_LT(once, 200);
    int square = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_TRUE(level(x, y) == 255 || level(x, y) == once)
                << "pixel (" << x << ", " << y << ") blended twice: " << level(x, y);
            square += level(x, y) != 255 && x < 32 && y < 32;
        }
    EXPECT_EQ(square, 26 * 26);
}
