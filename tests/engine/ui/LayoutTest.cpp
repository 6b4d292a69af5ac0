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
