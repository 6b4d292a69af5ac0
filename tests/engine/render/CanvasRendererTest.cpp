// What the canvas renderer asks a backend to draw, read back from the null backend: layout,
// letterboxing, widget looks, clipping, text layout; and the sprite sidecars slicing reads.

#include <algorithm>
#include <fstream>
#include <optional>

#include "RenderTestSupport.h"
#include "TempDir.h"

namespace {
using Cmd = NullRenderer::Command;
using Kind = NullRenderer::Kind;

class CanvasDrawTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Load("Widgets");
    }
    const std::vector<Cmd>& Draw(Vector2 size = {1280, 720}) {
        null.SetOutputSize(size);
        frame.DrawFrame();
        return null.commands();
    }
    // The drawn graphic of an object.
    const CanvasRenderer::DrawnGraphic* Drawn(const char* path) {
        GameObject* go = GameObject::Find(path);
        for (const auto& d : frame.canvases().drawn())
            if (d.object == go) return &d;
        return nullptr;
    }
    std::vector<const Cmd*> TextsContaining(const std::string& s) {
        std::vector<const Cmd*> out;
        for (const Cmd& c : null.commands())
            if (c.kind == Kind::TextRun && c.text.find(s) != std::string::npos) out.push_back(&c);
        return out;
    }
    const Cmd* CommandAt(Kind kind, const PixelRect& r) {
        for (const Cmd& c : null.commands())
            if (c.kind == kind && std::abs(c.rect.x - r.x) < 0.01f && std::abs(c.rect.y - r.y) < 0.01f &&
                std::abs(c.rect.w - r.w) < 0.01f && std::abs(c.rect.h - r.h) < 0.01f)
                return &c;
        return nullptr;
    }

    NullRenderer null;
    FrameRenderer frame{null};
};

void ExpectRect(const PixelRect& got, const PixelRect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.w, want.w, 0.01f) << what;
    EXPECT_NEAR(got.h, want.h, 0.01f) << what;
}
}  // namespace

TEST_F(CanvasDrawTest, RectanglesScaleFromTheDesignSizeAndLetterbox) {
    // PlayBtn: 260x56 centred at (-400, 150) from the canvas centre.
    struct Case {
        Vector2 window;
        PixelRect button;
        PixelRect canvasArea;
    };
    const Case cases[] = {
        {{1280, 720}, {110, 182, 260, 56}, {0, 0, 1280, 720}},
        {{1920, 1080}, {165, 273, 390, 84}, {0, 0, 1920, 1080}},
        {{1000, 1000},
         {85.9375f, 142.1875f + 218.75f, 203.125f, 43.75f},
         {0, 218.75f, 1000, 562.5f}},                                   // bars top and bottom
        {{2000, 720}, {110 + 360, 182, 260, 56}, {360, 0, 1280, 720}},  // bars left and right
    };
    for (const Case& c : cases) {
        Draw(c.window);
        const auto* d = Drawn("Canvas/PlayBtn");
        ASSERT_NE(d, nullptr);
        ExpectRect(d->rect, c.button, "button");
        const auto* bg = Drawn("Canvas/Background");
        ASSERT_NE(bg, nullptr);
        ExpectRect(bg->visible, c.canvasArea, "letterboxed canvas");
    }
}

TEST_F(CanvasDrawTest, ButtonsShowTheirStateTint) {
    auto* play = Get<Button>("Canvas/PlayBtn");
    play->highlightedColor = {0.5f, 0.5f, 0.5f, 1};
    play->pressedColor = {0.25f, 0.25f, 0.25f, 1};
    const Color base = Get<Image>("Canvas/PlayBtn")->color;
    const PixelRect rect{110, 182, 260, 56};
    auto fillColor = [&] {
        Draw();
        const Cmd* c = CommandAt(Kind::Fill, rect);
        return c ? c->color : Color::clear();
    };
    EXPECT_EQ(fillColor(), base * play->normalColor);
    events()->PointerMove(UiCentre("Canvas/PlayBtn"));
    EXPECT_EQ(fillColor(), base * play->highlightedColor);
    events()->PointerDown(UiCentre("Canvas/PlayBtn"));
    EXPECT_EQ(fillColor(), base * play->pressedColor);
    events()->PointerUp(UiCentre("Canvas/PlayBtn"));

    auto* locked = Get<Button>("Canvas/LockedBtn");
    Draw();
    const Cmd* c = CommandAt(Kind::Fill, {110, 252, 260, 56});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->color, Get<Image>("Canvas/LockedBtn")->color * locked->disabledColor);
}

TEST_F(CanvasDrawTest, HiddenAndTransparentThingsAreNotDrawn) {
    Draw();
    EXPECT_EQ(Drawn("Canvas/Hidden"), nullptr);
    GameObject::Find("Canvas/PlayBtn")->AddComponent<CanvasGroup>()->alpha = 0;
    Draw();
    EXPECT_EQ(Drawn("Canvas/PlayBtn"), nullptr);
    EXPECT_EQ(Drawn("Canvas/PlayBtn/Lbl"), nullptr);
    GameObject::Find("Canvas/PlayBtn")->GetComponent<CanvasGroup>()->alpha = 0.5f;
    Draw();
    const Cmd* c = CommandAt(Kind::Fill, {110, 182, 260, 56});
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->color.a, 0.5f);
}

TEST_F(CanvasDrawTest, FilledImagesCutToTheirAmount) {
    Draw();
    // Gauge: 260x30 at (400,150): half from the left.
    const Cmd* gauge = CommandAt(Kind::Fill, {910, 195, 130, 30});
    EXPECT_NE(gauge, nullptr);
    // Level: 40x90 at (310,60), 70% from the bottom.
    const Cmd* level = CommandAt(Kind::Fill, {930, 255 + 90 * 0.3f, 40, 63});
    EXPECT_NE(level, nullptr);
    // Dial: radial 30% from the top, clockwise: geometry within the top-right quarter's
    // half of the box.
    const auto* dial = Drawn("Canvas/Dial");
    ASSERT_NE(dial, nullptr);
    const Cmd* geo = nullptr;
    for (const Cmd& c : null.commands())
        if (c.kind == Kind::Geometry) geo = &c;
    ASSERT_NE(geo, nullptr);
    EXPECT_NEAR(geo->rect.x, dial->rect.x + 50, 0.01f);  // starts at the centre line
    EXPECT_NEAR(geo->rect.right(), dial->rect.right(), 0.01f);
    EXPECT_NEAR(geo->rect.y, dial->rect.y, 0.01f);

    Get<Image>("Canvas/Gauge")->SetFillAmount(0);
    Draw();
    EXPECT_EQ(CommandAt(Kind::Fill, {910, 195, 130, 30}), nullptr);
}

TEST_F(CanvasDrawTest, SliderFillAndHandleFollowTheValue) {
    auto* slider = Get<Slider>("Canvas/SoundSlider");
    for (float v : {0.0f, 0.6f, 1.0f}) {
        slider->SetValue(v);
        Draw();
        // Fill area: the slider less 10 on each side, 12 shorter; the handle area less 10.
        const auto* fill = Drawn("Canvas/SoundSlider/FillArea/Fill");
        const float areaX = 640 - 150 + 10, areaW = 280;
        if (v == 0.0f) {
            EXPECT_EQ(fill, nullptr);
        } else {
            ASSERT_NE(fill, nullptr);
            EXPECT_NEAR(fill->rect.x, areaX, 0.01f);
            EXPECT_NEAR(fill->rect.w, areaW * v, 0.01f);
        }
        const auto* handle = Drawn("Canvas/SoundSlider/HandleArea/Handle");
        ASSERT_NE(handle, nullptr);
        EXPECT_NEAR(handle->rect.x + handle->rect.w / 2, areaX + areaW * v, 0.01f) << v;
    }
}

TEST_F(CanvasDrawTest, ScrollListClipsToItsViewportAndFollowsTheDrag) {
    Draw();
    const auto* list = Drawn("Canvas/List");
    ASSERT_NE(list, nullptr);
    const auto* row0 = Drawn("Canvas/List/Viewport/Content/Row0");
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(Drawn("Canvas/List/Viewport/Content/Row5"), nullptr);  // below the viewport
    const auto* row3 = Drawn("Canvas/List/Viewport/Content/Row3");
    ASSERT_NE(row3, nullptr);
    EXPECT_LT(row3->visible.h, row3->rect.h);  // cut by the viewport's edge
    EXPECT_NEAR(row3->visible.bottom(), list->rect.bottom(), 0.01f);

    const auto* row2 = Drawn("Canvas/List/Viewport/Content/Row2");
    ASSERT_NE(row2, nullptr);
    const float before = row2->rect.y;
    const Vector2 c = UiCentre("Canvas/List");
    events()->PointerDown(c);
    events()->PointerMove(c + Vector2{0, 40});
    events()->PointerMove(c + Vector2{0, 80});
    events()->PointerUp(c + Vector2{0, 80});
    Draw();
    const auto* moved = Drawn("Canvas/List/Viewport/Content/Row2");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->rect.y, before - 80, 0.01f);
    EXPECT_EQ(Drawn("Canvas/List/Viewport/Content/Row0"), nullptr);  // scrolled out at the top
    EXPECT_NE(Drawn("Canvas/List/Viewport/Content/Row5"), nullptr);
}

TEST_F(CanvasDrawTest, OpenDropdownDrawsItsListOnTop) {
    auto* d = Get<Dropdown>("Canvas/LangDropdown");
    Draw();
    EXPECT_TRUE(TextsContaining("ARABIC").empty());
    ASSERT_EQ(TextsContaining("ENGLISH").size(), 1u);  // the caption
    events()->ClickObject(d->gameObject());
    ASSERT_TRUE(d->IsExpanded());
    Draw();
    EXPECT_EQ(TextsContaining("ENGLISH").size(), 2u);
    const auto rows = TextsContaining("ARABIC");
    ASSERT_EQ(rows.size(), 1u);
    // After every widget: nothing is drawn over the list.
    const auto& cmds = null.commands();
    const auto at = std::find_if(cmds.begin(), cmds.end(), [&](const Cmd& c) { return &c == rows[0]; });
    for (auto it = at; it != cmds.end(); ++it) EXPECT_FALSE(it->kind == Kind::Fill && it->rect.w > 400);
    // Inside the list's rectangle, which lies below the dropdown.
    const Rect list = d->ListCanvasRect();
    const PixelRect px = CanvasRenderer::ToPixels(list, CanvasScaler::Fit({1280, 720}, {1280, 720}), {1280, 720});
    EXPECT_TRUE(px.Contains({rows[0]->rect.x + 1, rows[0]->rect.y + rows[0]->rect.h / 2}));
    EXPECT_EQ(TextsContaining("العربية").size(), 1u);
}

TEST_F(CanvasDrawTest, FocusedInputFieldShowsCaretAndSelection) {
    auto* field = Get<InputField>("Canvas/NameField");
    Draw();
    EXPECT_FALSE(TextsContaining("Enter name").empty());  // placeholder while empty
    frame.canvases().SetCaretBlink(false);
    events()->ClickObject(field->gameObject());
    events()->TextInput("Zayed");
    ASSERT_TRUE(field->isFocused());
    Draw();
    EXPECT_TRUE(TextsContaining("Enter name").empty());
    const auto texts = TextsContaining("Zayed");
    ASSERT_EQ(texts.size(), 1u);
    // The caret: a thin bar at the end of the text.
    const float end = texts[0]->rect.right();
    bool caret = false;
    for (const Cmd& c : null.commands())
        caret = caret || (c.kind == Kind::Fill && c.rect.w <= 2 && std::abs(c.rect.x - end) < 1);
    EXPECT_TRUE(caret);

    field->ProcessKey(Key::SelectAll);
    Draw();
    bool selection = false;
    for (const Cmd& c : null.commands())
        selection = selection || (c.kind == Kind::Fill && std::abs(c.rect.x - texts[0]->rect.x) < 1 &&
                                  std::abs(c.rect.w - texts[0]->rect.w) < 1);
    EXPECT_TRUE(selection);
}

TEST_F(CanvasDrawTest, TextsAlignWrapAndTruncateInTheirBoxes) {
    NullRenderer r;
    const FontRequest font{{}, 10, false, false};  // 5 pixels a character, 12 a line
    struct Case {
        Text::TextAnchor anchor;
        float x, y;  // top-left of "abcd" (20 wide, 10 tall) in the 100x50 box at (0,0)
    };
    const Case cases[] = {
        {Text::TextAnchor::UpperLeft, 0, 0},      {Text::TextAnchor::UpperCenter, 40, 0},
        {Text::TextAnchor::UpperRight, 80, 0},    {Text::TextAnchor::MiddleLeft, 0, 20},
        {Text::TextAnchor::MiddleCenter, 40, 20}, {Text::TextAnchor::LowerRight, 80, 40},
    };
    for (const Case& c : cases) {
        TextLayoutParams p;
        p.font = font;
        p.box = {0, 0, 100, 50};
        CanvasRenderer::Alignment(int(c.anchor), p.hAlign, p.vAlign);
        const TextLayoutResult l = LayoutText(r, "abcd", p);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_FLOAT_EQ(l.lines[0].runs[0].topLeft.x, c.x) << int(c.anchor);
        EXPECT_FLOAT_EQ(l.lines[0].runs[0].topLeft.y, c.y) << int(c.anchor);
    }
    TextLayoutParams p;
    p.font = font;
    p.box = {0, 0, 50, 30};  // ten characters a line, two lines
    const TextLayoutResult wrapped = LayoutText(r, "one two three four five", p);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_TRUE(wrapped.truncated);
    for (const auto& line : wrapped.lines) EXPECT_LE(line.width, 50);
    // Right to left: the first word stands at the right edge, where the line starts.
    p.box = {0, 0, 200, 30};
    p.rightToLeft = true;
    p.hAlign = TextHAlign::Left;
    const TextLayoutResult rtl = LayoutText(r, "سباق 2024", p);
    ASSERT_EQ(rtl.lines.size(), 1u);
    ASSERT_EQ(rtl.lines[0].runs.size(), 2u);
    EXPECT_EQ(rtl.lines[0].runs.front().run.utf8, "2024");
    EXPECT_EQ(rtl.lines[0].runs.back().run.utf8, "سباق ");
    EXPECT_FLOAT_EQ(rtl.lines[0].runs.back().topLeft.x + rtl.lines[0].runs.back().width, 200);
}

TEST_F(CanvasDrawTest, LaidOutRowsAreDrawnWhereTheirGroupPutsThem) {
    // A list in the canvas's top-left corner; its rows are made far from where they belong.
    GameObject* list = GameObject::Create("Stack", &GameObject::Find("Canvas")->transform());
    auto* rt = list->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
    rt->sizeDelta = {300, 400};
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 10, 20, 0};
    group->spacing = 5;
    group->childControlWidth = true;
    for (int i = 0; i < 3; ++i) {
        GameObject* row = GameObject::Create("Row" + std::to_string(i), &list->transform());
        auto* r = row->AddComponent<RectTransform>();
        r->anchoredPosition = {500, -500};
        r->sizeDelta = {50, 40};
        row->AddComponent<Image>()->color = Color(0.2f, 0.4f, 0.6f, 1);
    }
    engine->Tick(1.0f / 60);
    Draw();
    for (int i = 0; i < 3; ++i) {
        const std::string path = "Canvas/Stack/Row" + std::to_string(i);
        const auto* d = Drawn(path.c_str());
        ASSERT_NE(d, nullptr) << path;
        ExpectRect(d->rect, {10, 20 + i * 45.0f, 280, 40}, path.c_str());
    }
}

TEST_F(CanvasDrawTest, ATextReadsInTheDirectionOfItsFirstStrongCharacter) {
    NullRenderer r;
    using D = TextShaping::Direction;
    struct Case {
        const char* text;
        bool rightToLeftCapable;  // as dialogs mark every text while the language is Arabic
        std::optional<D> marked;
        D direction;
        const char* firstRun;  // leftmost run on screen
        float x;               // its left edge, for a left-aligned 40-character box
        bool keepAlignment = false;
    };
    const Case cases[] = {
        // English in an Arabic dialog keeps its "!" at the end and its left start.
        {"Please Enter Username!", true, std::nullopt, D::LeftToRight, "Please Enter Username!", 0},
        {"Please Enter Username!", false, std::nullopt, D::LeftToRight, "Please Enter Username!", 0},
        // Arabic starts at the right even in a text not marked for it.
        {"سباق!", false, std::nullopt, D::RightToLeft, "سباق!", 175},
        // No strong character: the text's mark decides.
        {"2024", true, std::nullopt, D::RightToLeft, "2024", 180},
        {"2024", false, std::nullopt, D::LeftToRight, "2024", 0},
        // A marked direction wins over the characters.
        {"abc!", false, D::RightToLeft, D::RightToLeft, "!", 180},
        // In a layout mirrored for Arabic a left-aligned Arabic value stays at the left.
        {"سباق!", false, std::nullopt, D::RightToLeft, "سباق!", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayoutParams p;
        p.font = {{}, 10, false, false};  // 5 pixels a character
        p.box = {0, 0, 200, 20};
        p.hAlign = TextHAlign::Left;
        p.rightToLeft = c.rightToLeftCapable;
        p.direction = c.marked;
        p.keepAlignment = c.keepAlignment;
        const TextLayoutResult l = LayoutText(r, c.text, p);
        EXPECT_EQ(l.direction, c.direction);
        ASSERT_FALSE(l.lines.empty());
        ASSERT_FALSE(l.lines[0].runs.empty());
        EXPECT_EQ(l.lines[0].runs.front().run.utf8, c.firstRun);
        EXPECT_FLOAT_EQ(l.lines[0].runs.front().topLeft.x, c.x);
    }
}

TEST_F(CanvasDrawTest, FieldTextsKeepInsideTheFieldAndFollowTheirDirection) {
    auto* name = Get<InputField>("Canvas/NameField");
    auto* arabic = Get<InputField>("Canvas/ArabicField");
    name->SetTextWithoutNotify(std::string(200, 'W'));
    arabic->SetTextWithoutNotify("");
    auto* placeholder = Get<Text>("Canvas/ArabicField/Placeholder");
    placeholder->text = "اسم المستخدم";
    placeholder->isRightToLeftText = false;                 // the direction comes from the text itself
    placeholder->alignment = Text::TextAnchor::MiddleLeft;  // laid out for English
    Draw();
    const PixelRect field = Drawn("Canvas/NameField")->rect;
    const auto long_ = TextsContaining("WWWW");
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_TRUE(long_[0]->clipped);
    EXPECT_GE(long_[0]->clip.x, field.x + 9.9f);
    EXPECT_LE(long_[0]->clip.right(), field.right() - 9.9f);
    // The Arabic placeholder starts at the right, inside the padding.
    const PixelRect af = Drawn("Canvas/ArabicField")->rect;
    const auto ph = TextsContaining("المستخدم");
    ASSERT_FALSE(ph.empty());
    float right = 0;
    for (const Cmd* c : ph) right = std::max(right, c->rect.right());
    EXPECT_NEAR(right, af.right() - 10.0f, 0.5f);
    EXPECT_TRUE(ph[0]->clipped);
    EXPECT_LE(ph[0]->clip.right(), af.right() - 9.9f);
}

TEST_F(CanvasDrawTest, SortingOrderPutsLaterCanvasesOnTop) {
    GameObject* top = GameObject::Create("Overlay");
    top->AddComponent<RectTransform>();
    top->AddComponent<Canvas>()->sortingOrder = 5;
    GameObject* panel = GameObject::Create("Panel", &top->transform());
    panel->AddComponent<RectTransform>()->sizeDelta = {10, 10};
    panel->AddComponent<Image>()->color = Color::red();
    Get<Canvas>("Canvas")->sortingOrder = 10;
    Draw();
    const auto& drawn = frame.canvases().drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().object, panel);
    Get<Canvas>("Canvas")->sortingOrder = 0;
    Draw();
    EXPECT_EQ(frame.canvases().drawn().back().object, panel);
}

// Sprite sidecars: `<path>.sprite.json` next to a picture gives its 9-slice border and
// scale; anything wrong with it is logged and the sprite loads plain.
namespace {
class SpriteSidecarTest : public EngineTest {
protected:
    std::filesystem::path assetsRoot() const override { return dir.path(); }
    void SetUp() override {
        EngineTest::SetUp();
        Resources::SetTextureFileLoader(
            [](const std::filesystem::path&) { return std::make_shared<Texture2D>(64, 48); });
    }
    void TearDown() override {
        Resources::SetTextureFileLoader(nullptr);
        EngineTest::TearDown();
    }
    void Write(const std::string& rel, const std::string& text) {
        const std::filesystem::path file = dir.path() / "textures" / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    TempDir dir;
};
}  // namespace

TEST_F(SpriteSidecarTest, BorderAndScaleComeFromAGoodSidecarOnly) {
    struct Case {
        const char* name;
        const char* sidecar;  // null: no sidecar file
        Sprite::Border border;
        float ppu;
    };
    const Case cases[] = {
        {"good", R"({"border": [10, 4, 12, 6], "pixelsPerUnit": 200})", {10, 4, 12, 6}, 200},
        {"border only", R"({"border": [1, 2, 3, 4]})", {1, 2, 3, 4}, 100},
        {"missing", nullptr, {}, 100},
        {"not json", "{border: [1, 2", {}, 100},
        {"not an object", "[1, 2, 3, 4]", {}, 100},
        {"three insets", R"({"border": [1, 2, 3]})", {}, 100},
        {"text inset", R"({"border": [1, "2", 3, 4]})", {}, 100},
        {"negative inset", R"({"border": [-1, 2, 3, 4]})", {}, 100},
        {"wider than the picture", R"({"border": [40, 0, 30, 0]})", {}, 100},
        {"taller than the picture", R"({"border": [0, 30, 0, 20]})", {}, 100},
        // A bad scale spoils the whole file: the good border beside it is not half-applied.
        {"zero scale", R"({"border": [1, 1, 1, 1], "pixelsPerUnit": 0})", {}, 100},
        // Numbers JSON allows but a float cannot hold: they would become an infinite or a
        // zero scale, or an infinite inset.
        {"scale past float range", R"({"pixelsPerUnit": 1e300})", {}, 100},
        {"scale that rounds to zero", R"({"pixelsPerUnit": 1e-300})", {}, 100},
        {"inset past float range", R"({"border": [1e39, 0, 0, 0]})", {}, 100},
        {"tiny inset", R"({"border": [1e-300, 0, 0, 0], "pixelsPerUnit": 2.5})", {}, 2.5},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "UI/Pic" + std::to_string(i++);
        Write(path + ".png", "pixels");
        if (c.sidecar) Write(path + ".sprite.json", c.sidecar);
        const std::shared_ptr<Sprite> s = Resources::LoadSprite(path);
        ASSERT_NE(s, nullptr) << c.name;  // a bad sidecar never costs the picture
        EXPECT_EQ(s->border, c.border) << c.name;
        EXPECT_EQ(s->pixelsPerUnit, c.ppu) << c.name;
        EXPECT_EQ(s->rect.width, 64) << c.name;
    }
}
