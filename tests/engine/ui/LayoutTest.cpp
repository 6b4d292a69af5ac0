// Layout groups and the content size fitter: where children end up, and that clicks land
// on the laid-out places (hit testing reads the same rectangles the groups write).

#include "UiTestSupport.h"
#include "engine/core/AssetLoader.h"

namespace {

class LayoutTest : public UiTest {
protected:
    // Canvas rectangle of an object, as drawing and hit testing see it.
    static ::Rect CanvasRectOf(GameObject* go) { return dynamic_cast<RectTransform&>(go->transform()).GetCanvasRect(); }
    static void ExpectRect(GameObject* go, float x, float y, float w, float h) {
        const ::Rect r = CanvasRectOf(go);
        EXPECT_NEAR(r.x, x, 0.01f) << go->name;
        EXPECT_NEAR(r.y, y, 0.01f) << go->name;
        EXPECT_NEAR(r.width, w, 0.01f) << go->name;
        EXPECT_NEAR(r.height, h, 0.01f) << go->name;
    }
    // A panel whose top-left corner is canvas (100, 700), 400 wide and 600 high.
    GameObject* Panel() {
        GameObject* panel = Rect("Panel", nullptr, {0, 0}, {400, 600});
        auto& rt = dynamic_cast<RectTransform&>(panel->transform());
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.pivot = {0, 1};
        rt.anchoredPosition = {100, -20};
        return panel;
    }
};

TEST_F(LayoutTest, VerticalAndHorizontalGroupsPlaceChildrenWithPaddingSpacingAndAlignment) {
    struct Case {
        const char* name;
        bool vertical;
        LayoutGroup::TextAnchor alignment;
        bool controlWidth, controlHeight;
        // Expected canvas rectangles of the two children (x, y, w, h).
        float first[4], second[4];
    };
    // Padding left 10, right 20, top 30, bottom 40; spacing 5; children 100x50 and 60x80.
    // The inner rectangle runs x 110..480 and y 140..670 (canvas y grows upwards).
    const Case cases[] = {
        {"vertical, upper left",
         true,
         LayoutGroup::TextAnchor::UpperLeft,
         false,
         false,
         {110, 620, 100, 50},
         {110, 535, 60, 80}},
        {"vertical, centred across, lower along",
         true,
         LayoutGroup::TextAnchor::LowerCenter,
         false,
         false,
         {245, 225, 100, 50},
         {265, 140, 60, 80}},
        {"vertical, widths controlled",
         true,
         LayoutGroup::TextAnchor::UpperLeft,
         true,
         false,
         {110, 620, 370, 50},
         {110, 535, 370, 80}},
        {"horizontal, upper left",
         false,
         LayoutGroup::TextAnchor::UpperLeft,
         false,
         false,
         {110, 620, 100, 50},
         {215, 590, 60, 80}},
        {"horizontal, middle right",
         false,
         LayoutGroup::TextAnchor::MiddleRight,
         false,
         false,
         {315, 380, 100, 50},
         {420, 365, 60, 80}},
        {"horizontal, both axes controlled",
         false,
         LayoutGroup::TextAnchor::UpperLeft,
         true,
         true,
         {110, 140, 182.5f, 530},
         {297.5f, 140, 182.5f, 530}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* panel = Panel();
        HorizontalOrVerticalLayoutGroup* g =
            c.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(panel->AddComponent<VerticalLayoutGroup>())
                       : panel->AddComponent<HorizontalLayoutGroup>();
        g->padding = {10, 20, 30, 40};
        g->spacing = 5;
        g->childAlignment = c.alignment;
        g->childControlWidth = c.controlWidth;
        g->childControlHeight = c.controlHeight;
        GameObject* a = Rect("A", &panel->transform(), {999, 999}, {100, 50});
        GameObject* hidden = Rect("Hidden", &panel->transform(), {0, 0}, {500, 500});
        hidden->SetActive(false);  // inactive children take no room
        GameObject* b = Rect("B", &panel->transform(), {-999, 0}, {60, 80});
        engine->Tick(1.0f / 60);
        ExpectRect(a, c.first[0], c.first[1], c.first[2], c.first[3]);
        ExpectRect(b, c.second[0], c.second[1], c.second[2], c.second[3]);
        Object::DestroyImmediate(panel);
    }
}

TEST_F(LayoutTest, GridFillsRowsByConstraint) {
    struct Case {
        const char* name;
        GridLayoutGroup::Constraint constraint;
        int count;
        int columns;
    };
    // Inner width 370 with 100-wide cells and 10 spacing: three columns fit.
    const Case cases[] = {{"flexible", GridLayoutGroup::Constraint::Flexible, 7, 3},
                          {"fixed columns", GridLayoutGroup::Constraint::FixedColumnCount, 7, 2},
                          {"fixed rows", GridLayoutGroup::Constraint::FixedRowCount, 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* panel = Panel();
        auto* g = panel->AddComponent<GridLayoutGroup>();
        g->padding = {10, 20, 30, 40};
        g->cellSize = {100, 60};
        g->spacing = {10, 8};
        g->constraint = c.constraint;
        g->constraintCount = 2;
        std::vector<GameObject*> cells;
        for (int i = 0; i < c.count; ++i)
            cells.push_back(Rect("C" + std::to_string(i), &panel->transform(), {}, {1, 1}));
        engine->Tick(1.0f / 60);
        for (int i = 0; i < c.count; ++i) {
            const int col = i % c.columns, row = i / c.columns;
            ExpectRect(cells[i], 110 + col * 110.0f, 700 - 30 - 60 - row * 68.0f, 100, 60);
        }
        Object::DestroyImmediate(panel);
    }
}

TEST_F(LayoutTest, FittedScrollContentGrowsWithItsRowsAndClicksReachTheLaidOutRow) {
    // A scroll list of twenty 40-high rows in a 200-high viewport.
    GameObject* view = Panel();
    dynamic_cast<RectTransform&>(view->transform()).sizeDelta = {400, 200};
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    GameObject* content = Rect("Content", &view->transform(), {0, 0}, {0, 0});
    auto& crt = dynamic_cast<RectTransform&>(content->transform());
    crt.anchorMin = {0, 1};
    crt.anchorMax = {1, 1};
    crt.pivot = {0.5f, 1};
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->padding = {0, 0, 4, 4};
    list->spacing = 2;
    list->childControlWidth = true;
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = &crt;
    std::vector<int> clicks(20, 0);
    std::vector<Subscription> subs;
    std::vector<GameObject*> rows;
    for (int i = 0; i < 20; ++i) {
        Button* b = MakeButton("Row" + std::to_string(i), {0, 0}, {10, 40}, &content->transform());
        subs.push_back(b->onClick.Subscribe([&clicks, i] { ++clicks[i]; }));
        rows.push_back(&b->gameObject());
    }
    engine->Tick(1.0f / 60);
    EXPECT_NEAR(CanvasRectOf(content).height, 4 + 20 * 40 + 19 * 2 + 4, 0.01f);
    ExpectRect(rows[3], 100, 700 - 4 - 3 * 42 - 40, 400, 40);

    events->Click({300, 700 - 4 - 3 * 42 - 20});  // the middle of the fourth row
    EXPECT_EQ(clicks[3], 1);
    // A row below the viewport is clipped away.
    events->Click({300, 700 - 4 - 10 * 42 - 20});
    EXPECT_EQ(clicks[10], 0);
    // Scrolled to the bottom, the last row sits at the bottom of the viewport and takes the click.
    scroll->SetVerticalNormalizedPosition(0);
    engine->Tick(1.0f / 60);
    events->Click({300, 500 + 4 + 20});
    EXPECT_EQ(clicks[19], 1);

    // A row switched off closes the gap at the next frame.
    rows[0]->SetActive(false);
    engine->Tick(1.0f / 60);
    EXPECT_NEAR(CanvasRectOf(content).height, 4 + 19 * 40 + 18 * 2 + 4, 0.01f);
}

}  // namespace

namespace {
TEST_F(LayoutTest, GroupsReadFromFilesInTheirShortForm) {
    std::string error;
    std::unique_ptr<GameObject> list =
        AssetLoader::BuildPrefab(R"({"name": "List", "transform": {"$type": "RectTransform"},
        "components": [{"$type": "VerticalLayoutGroup", "padding": [10, 20, 30], "spacing": 5, "childAlignment": "MiddleCenter"},
                       {"$type": "GridLayoutGroup", "cellSize": [120, 80], "constraint": "FixedColumnCount", "constraintCount": 10},
                       {"$type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]})",
                                 "list.prefab.json", error);
    ASSERT_NE(list, nullptr) << error;
    EXPECT_EQ(AssetLoader::LastContentErrorCount(), 0);
    auto* v = list->GetComponent<VerticalLayoutGroup>();
    EXPECT_EQ(v->padding.left, 10);
    EXPECT_EQ(v->padding.top, 30);
    EXPECT_EQ(v->padding.bottom, 0) << "fields left out of the short form keep their defaults";
    EXPECT_EQ(v->childAlignment, LayoutGroup::TextAnchor::MiddleCenter);
    EXPECT_EQ(list->GetComponent<GridLayoutGroup>()->constraintCount, 10);
    EXPECT_EQ(list->GetComponent<ContentSizeFitter>()->verticalFit, ContentSizeFitter::FitMode::PreferredSize);
}
}  // namespace

namespace {
// A panel 400 wide at canvas x 100..500 holding: a badge anchored to its left edge, a
// column stretched over 20%..60% of it, a row group of two cells, and a text in the row.
TEST_F(LayoutTest, AMirroredLayoutSwapsSidesAndMirroringAgainGivesItBack) {
    GameObject* panel = Panel();
    GameObject* badge = Rect("Badge", &panel->transform(), {10, -40}, {40, 40});
    auto& b = dynamic_cast<RectTransform&>(badge->transform());
    b.anchorMin = b.anchorMax = {0, 1};
    b.pivot = {0, 0.5f};
    GameObject* column = Rect("Column", &panel->transform(), {0, 0}, {0, 30});
    auto& c = dynamic_cast<RectTransform&>(column->transform());
    c.anchorMin = {0.2f, 0.5f};
    c.anchorMax = {0.6f, 0.5f};
    GameObject* row = Rect("Row", &panel->transform(), {0, -200}, {400, 40});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    group->padding.left = 10;
    group->childAlignment = LayoutGroup::TextAnchor::MiddleLeft;
    GameObject* label = Rect("Label", &row->transform(), {0, 0}, {100, 40});
    Text* text = label->AddComponent<Text>();
    text->alignment = Text::TextAnchor::MiddleLeft;
    GameObject* value = Rect("Value", &row->transform(), {0, 0}, {50, 40});
    Text* centred = value->AddComponent<Text>();
    centred->alignment = Text::TextAnchor::MiddleCenter;

    const auto snapshot = [&] {
        engine->Tick(1.0f / 60);  // the groups lay out
        std::vector<::Rect> out;
        for (GameObject* go : {badge, column, label, value}) out.push_back(CanvasRectOf(go));
        return out;
    };
    const std::vector<::Rect> before = snapshot();
    ExpectRect(badge, 110, 640, 40, 40);
    ExpectRect(column, 180, 385, 160, 30);
    ExpectRect(label, 110, 180, 100, 40);  // the group's left padding, then the value
    ExpectRect(value, 210, 180, 50, 40);

    LayoutMirror::Mirror(panel->transform());
    snapshot();
    // Each rectangle is the reflection of its old self about the panel's centre line (x 300).
    for (auto [go, old] : {std::pair{badge, before[0]}, {column, before[1]}, {label, before[2]}, {value, before[3]}}) {
        const ::Rect now = CanvasRectOf(go);
        EXPECT_NEAR(now.x, 600 - old.xMax(), 0.01f) << go->name;
        EXPECT_NEAR(now.width, old.width, 0.01f) << go->name;
        EXPECT_NEAR(now.y, old.y, 0.01f) << go->name;
    }
    EXPECT_TRUE(group->reverseArrangement);
    EXPECT_EQ(group->padding.right, 10);
    EXPECT_EQ(group->childAlignment, LayoutGroup::TextAnchor::MiddleRight);
    EXPECT_EQ(text->alignment, Text::TextAnchor::MiddleRight);
    EXPECT_TRUE(text->alignmentMirrored);
    EXPECT_EQ(centred->alignment, Text::TextAnchor::MiddleCenter);
    EXPECT_EQ(row->transform().GetChild(0)->gameObject().name, "Label") << "the sibling order (and paths) stay";

    LayoutMirror::Mirror(panel->transform());
    const std::vector<::Rect> after = snapshot();
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 0.01f) << i;
        EXPECT_NEAR(after[i].width, before[i].width, 0.01f) << i;
    }
    EXPECT_FALSE(group->reverseArrangement);
    EXPECT_EQ(text->alignment, Text::TextAnchor::MiddleLeft);
    EXPECT_FALSE(text->alignmentMirrored);
}

// A grid read right to left: its first cell at the upper right, each row filling leftwards
// (a short last row too), every cell the reflection of where it stood; and back again.
TEST_F(LayoutTest, AMirroredGridStartsItsRowsAtTheRight) {
    GameObject* panel = Panel();
    auto* g = panel->AddComponent<GridLayoutGroup>();
    g->padding = {10, 20, 30, 40};
    g->cellSize = {100, 60};
    g->spacing = {10, 8};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 3;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Rect("C" + std::to_string(i), &panel->transform(), {}, {1, 1}));
    engine->Tick(1.0f / 60);
    std::vector<::Rect> before;
    for (GameObject* c : cells) before.push_back(CanvasRectOf(c));
    ExpectRect(cells[0], 110, 610, 100, 60);
    ExpectRect(cells[3], 110, 542, 100, 60);

    LayoutMirror::Mirror(panel->transform());
    engine->Tick(1.0f / 60);
    EXPECT_EQ(g->startCorner, GridLayoutGroup::Corner::UpperRight);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ::Rect now = CanvasRectOf(cells[i]);
        EXPECT_NEAR(now.x, 600 - before[i].xMax(), 0.01f) << i;
        EXPECT_NEAR(now.y, before[i].y, 0.01f) << i;
    }
    EXPECT_GT(CanvasRectOf(cells[0]).x, CanvasRectOf(cells[1]).x) << "the row fills leftwards";
    EXPECT_GT(CanvasRectOf(cells[3]).x, CanvasRectOf(cells[4]).x) << "so does the short last row";

    LayoutMirror::Mirror(panel->transform());
    engine->Tick(1.0f / 60);
    EXPECT_EQ(g->startCorner, GridLayoutGroup::Corner::UpperLeft);
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_NEAR(CanvasRectOf(cells[i]).x, before[i].x, 0.01f) << i;
}

TEST_F(LayoutTest, AMirrorLeavesThePartsThatMirrorThemselvesToThem) {
    GameObject* panel = Panel();
    GameObject* inner = Rect("Inner", &panel->transform(), {-100, 0}, {100, 100});
    GameObject* leaf = Rect("Leaf", &inner->transform(), {-30, 0}, {20, 20});
    Text* text = inner->AddComponent<Text>();
    text->alignment = Text::TextAnchor::UpperLeft;
    const float innerX = CanvasRectOf(inner).x, leafOffset = CanvasRectOf(leaf).x - innerX;
    LayoutMirror::Mirror(panel->transform(), [inner](const GameObject& go) { return &go == inner; });
    // The inner part moves with the outer layout, but keeps its insides as they were.
    EXPECT_NEAR(CanvasRectOf(inner).x, 600 - (innerX + 100), 0.01f);
    EXPECT_NEAR(CanvasRectOf(leaf).x - CanvasRectOf(inner).x, leafOffset, 0.01f);
    EXPECT_EQ(text->alignment, Text::TextAnchor::UpperLeft);
}
}  // namespace
