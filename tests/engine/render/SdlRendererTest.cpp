// The SDL backend drawing the widget test scene with the software renderer: every visible
// text and image lands inside its rectangle, in English and Arabic, at several window
// sizes; text runs are rasterised once; fills and letterbox bars land where they should.

#include <fstream>

#include "RenderTestSupport.h"
#include "TempDir.h"

namespace {
class SdlDrawTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (!TestFonts().complete()) GTEST_SKIP() << "fonts-noto-core is not installed";
        Load("Widgets");
        Open(1280, 720);
    }
    void Open(int w, int h) {
        frame.reset();
        std::string error;
        sdl = SdlRenderer::CreateOffscreen(w, h, TestFonts(), &error);
        ASSERT_NE(sdl, nullptr) << error;
        frame = std::make_unique<FrameRenderer>(*sdl);
        frame->canvases().SetCaretBlink(false);
    }
    Texture2D Frame() {
        frame->DrawFrame();
        Texture2D t;
        EXPECT_TRUE(sdl->ReadPixels(t));
        return t;
    }
    static Color Px(const Texture2D& t, float x, float y) { return t.GetPixel(int(x), int(y)); }
    static bool Same(Color a, Color b) {
        return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
    }
    void ExpectEverythingInside(const char* when) {
        const auto problems = CheckGraphicsInRects(*frame);
        for (const DrawProblem& p : problems) ADD_FAILURE() << when << ": " << Describe(p);
        EXPECT_GT(frame->canvases().drawn().size(), 30u) << when;
    }

    std::unique_ptr<SdlRenderer> sdl;
    std::unique_ptr<FrameRenderer> frame;
};
}  // namespace

TEST_F(SdlDrawTest, ShapingIsAvailable) { EXPECT_TRUE(sdl->shapingAvailable()); }

TEST_F(SdlDrawTest, EveryTextAndImageLandsInsideItsRectangle) {
    ExpectEverythingInside("as loaded");

    // Interaction states: a focused field with typed text, a selected English field, a
    // pressed button, the list scrolled, the slider moved.
    events()->ClickObject(*GameObject::Find("Canvas/ArabicField"));
    events()->TextInput(" سالم");
    events()->PointerDown(UiCentre("Canvas/PlayBtn"));
    auto* list = Get<ScrollRect>("Canvas/List");
    list->SetVerticalNormalizedPosition(0.3f);
    Get<Slider>("Canvas/SoundSlider")->SetValue(0.15f);
    ExpectEverythingInside("while in use");
    events()->PointerUp(UiCentre("Canvas/PlayBtn"));
}

TEST_F(SdlDrawTest, EveryWindowShapeKeepsThingsInside) {
    for (Vector2 size : {Vector2{1920, 1080}, Vector2{800, 800}, Vector2{1600, 600}}) {
        Open(int(size.x), int(size.y));
        ExpectEverythingInside(("window " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y))).c_str());
    }
}

TEST_F(SdlDrawTest, ArabicTextsDrawInside) {
    // Switch every label to an Arabic translation, as the language setting does.
    for (Text* t : FindObjectsOfType<Text>()) {
        if (t->text.empty()) continue;
        t->text = "نص عربي 12";
        t->isRightToLeftText = true;
    }
    ExpectEverythingInside("arabic");
}

TEST_F(SdlDrawTest, LetterboxBarsStayClear) {
    Open(800, 800);
    frame->clearColor = Color::black();
    const Texture2D t = Frame();
    // The canvas covers 800 x 450 in the middle; the bars above and below are clear.
    EXPECT_TRUE(Same(Px(t, 400, 100), Color::black()));
    EXPECT_TRUE(Same(Px(t, 400, 700), Color::black()));
    EXPECT_FALSE(Same(Px(t, 400, 400), Color::black()));
}

TEST_F(SdlDrawTest, RadialFillCoversOnlyItsSweep) {
    const Color bg = Get<Image>("Canvas/Background")->color;
    const Color dial = Get<Image>("Canvas/Dial")->color;
    const Texture2D t = Frame();
    // Dial box: x 1010..1110, y 250..350 in pixels; 30% clockwise from the top.
    EXPECT_TRUE(Same(Px(t, 1075, 275), dial));  // upper right
    EXPECT_TRUE(Same(Px(t, 1105, 295), dial));  // right, just above the middle
    EXPECT_TRUE(Same(Px(t, 1045, 275), bg));    // upper left
    EXPECT_TRUE(Same(Px(t, 1060, 340), bg));    // bottom
}

TEST_F(SdlDrawTest, ButtonLooksDifferByState) {
    const Vector2 c = UiCentre("Canvas/PlayBtn");
    const auto colourAt = [&] { return Px(Frame(), 110 + 20, 182 + 10); };
    const Color normal = colourAt();
    events()->PointerMove(c);
    auto* b = Get<Button>("Canvas/PlayBtn");
    b->highlightedColor = {0.7f, 0.7f, 0.7f, 1};
    const Color hover = colourAt();
    events()->PointerDown(c);
    const Color pressed = colourAt();
    events()->PointerUp(c);
    EXPECT_FALSE(Same(normal, hover));
    EXPECT_FALSE(Same(hover, pressed));
    EXPECT_FALSE(Same(normal, pressed));
}

TEST_F(SdlDrawTest, AFrameRasterisesEachTextRunOnce) {
    frame->DrawFrame();
    const auto first = sdl->stats();
    EXPECT_GT(first.textRunsRendered, 0);
    frame->DrawFrame();
    EXPECT_EQ(sdl->stats().textRunsRendered, 0);
    EXPECT_EQ(sdl->stats().textRunsDrawn, first.textRunsDrawn);

    // The same label twice in one frame: one raster.
    Get<Text>("Canvas/Title")->text = "Twice";
    Get<Text>("Canvas/Paragraph")->text = "Twice";
    Get<Text>("Canvas/Paragraph")->fontSize = Get<Text>("Canvas/Title")->fontSize;
    Get<Text>("Canvas/Paragraph")->fontStyle = Get<Text>("Canvas/Title")->fontStyle;
    frame->DrawFrame();
    EXPECT_EQ(sdl->stats().textRunsRendered, 1);
}

TEST_F(SdlDrawTest, NumbersKeepTheirOrderInsideArabic) {
    // "1" and "2" drawn separately: in "سباق 12" the 1 must stand left of the 2.
    Text* t = Get<Text>("Canvas/Title");
    t->text = "سباق 12";
    t->isRightToLeftText = true;
    frame->DrawFrame();
    FontRequest f = CanvasRenderer::FontFor(*t, 1.0f);
    TextShaping::Run one{"1", TextShaping::Direction::LeftToRight, TextShaping::Script::Latin, 0, 1};
    const float w1 = sdl->MeasureRun(f, one);
    TextLayoutParams p;
    p.font = f;
    p.box = {0, 0, 640, 60};
    p.rightToLeft = true;
    p.hAlign = TextHAlign::Center;
    const TextLayoutResult l = LayoutText(*sdl, t->text, p);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.lines[0].runs.size(), 2u);
    EXPECT_EQ(l.lines[0].runs[0].run.utf8, "12");  // left: the number, in reading order
    EXPECT_GT(w1, 0);
    EXPECT_LT(l.lines[0].runs[0].topLeft.x, l.lines[0].runs[1].topLeft.x);
}

TEST_F(SdlDrawTest, ScreenshotWritesAPng) {
    TempDir dir;
    const auto file = dir.path() / "frame.png";
    frame->DrawFrame();
    std::string error;
    ASSERT_TRUE(Screenshot::Capture(*sdl, file, &error)) << error;
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "frame.png.part"));

    // A folder that does not exist: refused with a reason, nothing left behind.
    EXPECT_FALSE(Screenshot::Capture(*sdl, dir.path() / "missing" / "x.png", &error));
    EXPECT_NE(error.find("missing"), std::string::npos);

    NullRenderer null;
    EXPECT_FALSE(Screenshot::Capture(null, file, &error));

    // Headless: the scene as it stands, at any size, without a renderer of the caller's.
    const auto scene = dir.path() / "scene.png";
    ASSERT_TRUE(Screenshot::CaptureScene(scene, {640, 360}, {}, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(scene), 1000u);
}

// A 32x32 sprite with 8-pixel insets: each corner red with a 4x4 yellow mark in its outer
// corner, the edges green, the centre blue. Sliced, the corners keep their pixel size
// (times the canvas scale) however large the image is; Simple scales everything.
TEST_F(SdlDrawTest, SlicedImagesKeepCornersAndStretchTheMiddle) {
    const Color red{0.9f, 0.1f, 0.1f, 1}, yellow{1, 0.9f, 0.1f, 1}, green{0.1f, 0.8f, 0.2f, 1},
        blue{0.1f, 0.2f, 0.9f, 1};
    auto tex = std::make_shared<Texture2D>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool edgeX = x < 8 || x >= 24, edgeY = y < 8 || y >= 24;
            const bool mark = (x < 4 || x >= 28) && (y < 4 || y >= 28);
            tex->SetPixel(x, y, mark ? yellow : edgeX && edgeY ? red : edgeX || edgeY ? green : blue);
        }
    GameObject* go = GameObject::Create("Sliced", &GameObject::Find("Canvas")->transform());
    auto* rt = go->AddComponent<RectTransform>();
    auto* img = go->AddComponent<Image>();
    img->type = Image::Type::Sliced;
    img->raycastTarget = false;
    const auto sliced = [&](Sprite::Border border) {
        auto s = Sprite::Create(tex);
        s->border = border;
        img->sprite = s;
    };

    struct Probe {
        float dx, dy;  // from the image's top-left, in output pixels
        Color want;
    };
    struct Case {
        const char* name;
        int window;  // width; the canvas scale is window / 1280
        Vector2 size;
        Sprite::Border border;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"sliced",
         1280,
         {200, 100},
         {8, 8, 8, 8},
         {{1, 1, yellow},
          {6, 6, red},
          {2, 20, green},
          {20, 2, green},
          {100, 50, blue},
          {190, 90, blue},
          {198, 98, yellow},
          {193, 93, red},
          {198, 50, green}}},
        {"sliced at twice the scale",
         2560,
         {200, 100},
         {8, 8, 8, 8},
         {{6, 6, yellow}, {12, 12, red}, {4, 40, green}, {200, 100, blue}, {396, 196, yellow}, {386, 186, red}}},
        {"smaller than its corners", 1280, {12, 12}, {8, 8, 8, 8}, {{1, 1, yellow}, {4, 4, red}, {10, 10, yellow}}},
        {"no border draws simple", 1280, {200, 100}, {}, {{20, 10, yellow}, {40, 20, red}, {100, 50, blue}}},
    };
    for (const Case& c : cases) {
        Open(c.window, c.window * 9 / 16);
        rt->sizeDelta = c.size;
        sliced(c.border);
        const Texture2D t = Frame();
        const float k = float(c.window) / 1280.0f;
        const float x0 = (640 - c.size.x / 2) * k, y0 = (360 - c.size.y / 2) * k;
        for (const Probe& p : c.probes) {
            const Color got = Px(t, x0 + p.dx, y0 + p.dy);
            EXPECT_TRUE(Same(got, p.want))
                << c.name << " at +" << p.dx << ",+" << p.dy << ": got " << got.r << "," << got.g << "," << got.b;
        }
    }
}

// A sliced picture of one colour, placed and scaled off the whole pixels: every pixel its
// rectangle fully covers shows that colour, with no column or row left out where a border
// piece meets the middle (the backing behind would show through) nor drawn twice (a
// translucent picture would come out darker there).
TEST_F(SdlDrawTest, SlicedPicturesHaveNoSeams) {
    const Color paint{0.95f, 0.85f, 0.6f, 1};
    auto tex = std::make_shared<Texture2D>(48, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) tex->SetPixel(x, y, paint);
    GameObject* canvas = GameObject::Find("Canvas");
    GameObject* backGo = GameObject::Create("Backing", &canvas->transform());
    auto* backRt = backGo->AddComponent<RectTransform>();
    backRt->sizeDelta = {1280, 720};
    auto* back = backGo->AddComponent<Image>();
    back->color = {0.1f, 0.1f, 0.3f, 1};
    back->raycastTarget = false;
    GameObject* go = GameObject::Create("Sliced", &canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    auto* img = go->AddComponent<Image>();
    img->type = Image::Type::Sliced;
    img->raycastTarget = false;
    auto sprite = Sprite::Create(tex);
    sprite->border = {13, 7, 11, 9};
    img->sprite = sprite;

    struct Case {
        int window;  // width; the canvas scale is window / 1280
        Vector2 position, size;
        Color tint;
        float pixelsPerUnit = 100;  // other than 100: corners of a fractional size
    };
    const Case cases[] = {
        {1280, {0, 0}, {301, 97}, Color::white()},
        {1280, {0.5f, 0.25f}, {300.3f, 96.6f}, Color::white()},
        {1280, {-7.3f, 3.7f}, {211.45f, 63.2f}, {1, 0.6f, 0.4f, 1}},
        {1000, {0.1f, 0.1f}, {300, 96}, Color::white()},
        {1366, {-3.35f, 2.2f}, {417.7f, 55.5f}, {0.8f, 0.9f, 1, 1}},
        {1920, {0.33f, 0.66f}, {123.4f, 45.6f}, Color::white()},
        {1500, {1.1f, -2.4f}, {250.2f, 80.8f}, {1, 1, 1, 0.6f}},
        {1000, {-0.37f, 0.9f}, {199.9f, 70.3f}, {0.7f, 1, 0.8f, 0.5f}},
        {1280, {0.4f, 0.3f}, {180.5f, 60.5f}, Color::white(), 130},
        {1366, {0.2f, -0.45f}, {160.1f, 50.9f}, {1, 1, 1, 0.7f}, 70},
        // Smaller than its corners, which shrink to meet.
        {1280, {0.5f, 0.5f}, {20.3f, 13.7f}, Color::white()},
        {1366, {0.15f, 0.8f}, {21.9f, 14.4f}, {1, 1, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        Open(c.window, c.window * 9 / 16);
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        img->color = c.tint;
        sprite->pixelsPerUnit = c.pixelsPerUnit;
        const Texture2D t = Frame();
        const CanvasRenderer::DrawnGraphic* d = nullptr;
        for (const auto& g : frame->canvases().drawn())
            if (g.graphic == img) d = &g;
        ASSERT_NE(d, nullptr);
        const std::string what = "window " + std::to_string(c.window) + ", image at " + std::to_string(d->rect.x) +
                                 "," + std::to_string(d->rect.y) + " size " + std::to_string(d->rect.w) + "x" +
                                 std::to_string(d->rect.h);
        // The picture tinted, over the backing.
        const Color want{Mathf::Lerp(back->color.r, paint.r * c.tint.r, c.tint.a),
                         Mathf::Lerp(back->color.g, paint.g * c.tint.g, c.tint.a),
                         Mathf::Lerp(back->color.b, paint.b * c.tint.b, c.tint.a), 1};
        int wrong = 0;
        std::string where;
        const int x0 = int(std::ceil(d->rect.x)), x1 = int(std::floor(d->rect.right()));
        const int y0 = int(std::ceil(d->rect.y)), y1 = int(std::floor(d->rect.bottom()));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!Same(t.GetPixel(x, y), want) && ++wrong <= 6)
                    where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        EXPECT_EQ(wrong, 0) << what << ": other colours at" << where;
    }
}

// The backend keeps pictures drawn scaled or tinted frame after frame at their drawn size
// (with a screen's tint over them baked in), draws opaque things without blending and
// converts only the vertices a call uses: every frame must still look like the first,
// drawn the plain way, and a changed picture must show at once.
TEST(SdlBackendCaches, FramesLookLikeTheFirstAndAChangedPictureShows) {
    std::string error;
    auto sdl = SdlRenderer::CreateOffscreen(320, 180, TestFonts(), &error);
    ASSERT_NE(sdl, nullptr) << error;
    auto backdrop = std::make_shared<Texture2D>(32, 18);  // opaque, drawn at ten times its size
    auto glass = std::make_shared<Texture2D>(16, 16);     // translucent, drawn at eight times
    const auto paint = [&](int seed) {
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 32; ++x)
                backdrop->SetPixel(x, y, {float((x * 7 + seed) % 32) / 31, float((y * 5 + seed) % 18) / 17, 0.5f, 1});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                glass->SetPixel(x, y, {0.2f, float(x) / 15, float(y) / 15, 0.25f + 0.05f * (x % 4)});
    };
    paint(0);
    // Two triangles at the end of a longer vertex list, one opaque and one translucent.
    std::vector<RenderVertex> verts(40, RenderVertex{{0, 0}, Color::black(), {}});
    verts.push_back({{10, 10}, {0.9f, 0.2f, 0.1f, 1}, {}});
    verts.push_back({{150, 20}, {0.9f, 0.2f, 0.1f, 1}, {}});
    verts.push_back({{40, 160}, {0.9f, 0.2f, 0.1f, 1}, {}});
    verts.push_back({{300, 170}, {0.1f, 0.3f, 0.9f, 0.5f}, {}});
    const std::vector<int> opaque = {40, 41, 42}, translucent = {41, 43, 42};
    const auto draw = [&] {
        sdl->BeginFrame(Color::black());
        sdl->DrawTexture(backdrop, {}, {0, 0, 320, 180}, {0.9f, 0.95f, 1.0f, 1});
        sdl->FillRect({0, 0, 320, 180}, {0.96f, 0.9f, 0.78f, 0.3f});  // the screen's tint
        sdl->DrawTexture(glass, {}, {160, 0, 128, 128}, Color::white());
        sdl->DrawGeometry(nullptr, verts, opaque);
        sdl->DrawGeometry(nullptr, verts, translucent);
        Texture2D out;
        EXPECT_TRUE(sdl->ReadPixels(out));
        sdl->Present();
        return out;
    };
    const auto expectSame = [](const Texture2D& a, const Texture2D& b, const char* when) {
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int worst = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        EXPECT_LE(worst, 2) << when;
    };
    const Texture2D first = draw();
    for (int frame = 2; frame <= 5; ++frame) expectSame(draw(), first, ("frame " + std::to_string(frame)).c_str());

    paint(9);
    sdl->InvalidateTexture(*backdrop);
    const Texture2D changed = draw();
    int differing = 0;
    for (std::size_t i = 0; i < first.pixels.size(); i += 4) differing += first.pixels[i] != changed.pixels[i];
    EXPECT_GT(differing, 1000) << "the changed backdrop did not show";
    // A fresh backend draws the changed picture the plain way: the cached frames match it.
    auto plain = SdlRenderer::CreateOffscreen(320, 180, TestFonts(), &error);
    ASSERT_NE(plain, nullptr) << error;
    std::swap(sdl, plain);
    const Texture2D reference = draw();
    std::swap(sdl, plain);
    expectSame(changed, reference, "after the change");
    for (int frame = 2; frame <= 3; ++frame) expectSame(draw(), reference, "cached after the change");
}
