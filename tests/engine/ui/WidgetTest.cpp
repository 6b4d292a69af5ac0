// Widget state and behaviour without drawing: layout, canvas fit, text entry, sliders,
// dropdowns, toggles, scroll views, and loading widgets from a scene file.

#include <cmath>
#include <functional>

#include "UiTestSupport.h"
#include "engine/core/AssetLoader.h"

namespace {

// Drives widgets built in code on a canvas whose centre is (640, 360), then reads back their
// state. Input arrives either straight at a widget (ProcessText, ProcessKey, SetValue) or through
// the shared event system, which picks the target from a point or from the selected object.
// Callbacks append to local lists or counters, so a test can check how often an event fired as
// well as its last value. Layout tests compare whole canvas rectangles, and the scroll tests
// extend this fixture with a clipped list. Order matters for text entry: a field takes text only
// once it has been selected and focused.
class WidgetTest : public UiTest {};

TEST_F(WidgetTest, RectLayoutFollowsAnchorsPivotAndScale) {
    GameObject* panel = Rect("Panel", nullptr, {100, 50}, {200, 100});
    // The panel's centre is (640 + 100, 360 + 50) = (740, 410); taking off half its size gives the
    // lower-left corner (640, 360). The leading :: is needed because the fixture's Rect method
    // hides the type of that name.
    EXPECT_EQ(dynamic_cast<RectTransform&>(panel->transform()).GetCanvasRect(), ::Rect(640, 360, 200, 100));

    GameObject* fill = Rect("Fill", &panel->transform(), {0, 0}, {0, 0});
    auto& frt = dynamic_cast<RectTransform&>(fill->transform());
    // With the anchors on opposite corners, sizeDelta is added to the parent's size instead of
    // being the size itself, so a sizeDelta of zero fills the panel exactly.
    frt.anchorMin = {0, 0};
    frt.anchorMax = {1, 1};
    EXPECT_EQ(frt.GetCanvasRect(), ::Rect(640, 360, 200, 100)) << "stretched anchors span the parent";

    GameObject* corner = Rect("Corner", &panel->transform(), {10, -10}, {50, 20});
    auto& crt = dynamic_cast<RectTransform&>(corner->transform());
    // The anchor is the panel's top-left corner, (640, 460). Moving by (10, -10) puts the pivot at
    // (650, 450), and since the pivot is the rectangle's own top-left, the body hangs 20 below it,
    // down to y = 430.
    crt.anchorMin = crt.anchorMax = {0, 1};
    crt.pivot = {0, 1};
    EXPECT_EQ(crt.GetCanvasRect(), ::Rect(650, 430, 50, 20)) << "top-left anchored, pivot at its top-left";

    // Local position and anchored position are two views of one placement.
    GameObject* btn = Rect("Button1", &panel->transform(), {0, 0}, {40, 20});
    // Works on a copy and changes x alone, so y and z go back as they were. Anchors and pivots are
    // centred here, which is why both views hold the same number.
    Vector3 lp = btn->transform().localPosition();
    lp.x = 130;
    btn->transform().SetLocalPosition(lp);
    EXPECT_EQ(dynamic_cast<RectTransform&>(btn->transform()).anchoredPosition, Vector2(130, 0));
    EXPECT_FLOAT_EQ(btn->transform().localPosition().x, 130);

    // Distances from the panel's pivot (740, 410) double: the left edge goes from 650 to 740 - 2 *
    // 90 = 560, the bottom from 430 to 410 + 2 * 20 = 450, and the size from 50x20 to 100x40.
    panel->transform().SetLocalScale({2, 2, 1});
    EXPECT_EQ(crt.GetCanvasRect(), ::Rect(560, 450, 100, 40)) << "the parent's scale applies around its pivot";
}

// The fit takes the smaller of the two axis ratios and splits the leftover space evenly. For
// 2560x1080 the ratios are 2 and 1.5, so the canvas is 1920 wide and (2560 - 1920) / 2 = 320 is
// left on each side. A screen of zero size gets scale 1, not 0.
TEST(CanvasScalerTest, FitLetterboxesAndMapsPointsBothWays) {
    struct Case {
        Vector2 screen;
        float scale;
        Vector2 offset;
    };
    const Case cases[] = {{{1280, 720}, 1.0f, {0, 0}},
                          {{1920, 1080}, 1.5f, {0, 0}},
                          {{1280, 1024}, 1.0f, {0, 152}},
                          {{2560, 1080}, 1.5f, {320, 0}},
                          {{0, 0}, 1.0f, {0, 0}}};
    for (const Case& c : cases) {
        const CanvasFit fit = CanvasScaler::Fit(c.screen, {1280, 720});
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.screen.x << "x" << c.screen.y;
        EXPECT_EQ(fit.offset, c.offset) << c.screen.x << "x" << c.screen.y;
    }
    // Screen y runs down from the top and canvas y runs up from the bottom. Screen row 152 is
    // where the letterbox bar ends, so it maps to canvas y = 720.
    const Vector2 top = CanvasScaler::ScreenToCanvas({640, 152}, {1280, 1024}, {1280, 720});
    EXPECT_EQ(top, Vector2(640, 720)) << "the top of the letterboxed canvas";
    // On the way out, x becomes 320 + 100 * 1.5 = 470 and y becomes (720 - 200) * 1.5 = 780. The
    // way back must undo scale, offset and flip alike.
    const Vector2 back = CanvasScaler::CanvasToScreen({100, 200}, {2560, 1080}, {1280, 720});
    EXPECT_EQ(CanvasScaler::ScreenToCanvas(back, {2560, 1080}, {1280, 720}), Vector2(100, 200));
}

// ---- text entry ----------------------------------------------------------------------------

struct EditCase {
    const char* name;
    InputField::ContentType type;
    // Zero means no limit; a positive limit counts characters.
    int limit;
    const char* initial;
    // Runs once the field has focus, when the whole initial text is selected. A case that needs a
    // bare caret must first press Home or End.
    std::function<void(InputField&)> edit;
    const char* text;
    // Expected caret position in characters, so four two-byte letters give 4 and not 8.
    int caret;
};

TEST_F(WidgetTest, InputFieldEditing) {
    using CT = InputField::ContentType;
    // Builds an edit step that types one string. It captures just the pointer, which is fine for
    // string literals because they live as long as the program.
    auto type = [](const char* s) { return [s](InputField& f) { f.ProcessText(s); }; };
    // Filters drop single characters and keep the rest of the input. "-12a3-" loses the letter and
    // the second minus, and "a@b@c..d e" loses the second @, the second dot and the space. In the
    // malformed case the broken lead byte goes but the "(" after it stays.
    const EditCase cases[] = {
        {"typing into an empty field", CT::Standard, 0, "", type("abc"), "abc", 3},
        {"focus selects all, typing replaces", CT::Standard, 0, "hello", type("x"), "x", 1},
        {"caret moves, backspace and delete", CT::Standard, 0, "hello",
         [](InputField& f) {
             // End drops the selection and puts the caret at 5, and two Lefts bring it to 3.
             // Backspace and Delete then take one "l" from each side, leaving "heo"; Home and
             // Delete remove the "h".
             f.ProcessKey(Key::End);
             f.ProcessKey(Key::Left);
             f.ProcessKey(Key::Left);
             f.ProcessKey(Key::Backspace);
             f.ProcessKey(Key::Delete);
             f.ProcessKey(Key::Home);
             f.ProcessKey(Key::Delete);
         },
         "eo", 0},
        {"shift extends the selection", CT::Standard, 0, "hello",
         [](InputField& f) {
             // Home clears the selection made on focus. The two shifted steps then select "he",
             // which the typed letter replaces, leaving the caret behind it at 1.
             f.ProcessKey(Key::Home);
             f.ProcessKey(Key::Right, {.shift = true});
             f.ProcessKey(Key::Right, {.shift = true});
             f.ProcessText("J");
         },
         "Jllo", 1},
        {"backspace at the start does nothing", CT::Standard, 0, "ab",
         [](InputField& f) {
             // Without this the text would still be selected from focus, and Backspace would erase
             // all of it.
             f.ProcessKey(Key::Home);
             f.ProcessKey(Key::Backspace);
         },
         "ab", 0},
        {"integers: digits and a leading minus", CT::IntegerNumber, 0, "", type("-12a3-"), "-123", 4},
        {"decimals: one point", CT::DecimalNumber, 0, "", type("1.2.3"), "1.23", 4},
        {"email: one @, no double dots", CT::EmailAddress, 0, "", type("a@b@c..d e"), "a@bc.de", 7},
        {"pin: digits only", CT::Pin, 0, "", type("12a34"), "1234", 4},
        {"alphanumeric", CT::Alphanumeric, 0, "", type("ab-1_2 c"), "ab12c", 5},
        {"limit counts characters, not bytes", CT::Standard, 4, "", type("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"),
         "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8", 4},
        {"malformed UTF-8 is dropped", CT::Standard, 0, "", type("a\xff\xc3(b"), "a(b", 3},
        {"control characters are dropped", CT::Standard, 0, "", type("a\tb\x01"), "ab", 2},
        {"a pasted newline ends a single-line edit", CT::Standard, 0, "", type("ab\ncd"), "ab", 2},
        {"select all and delete", CT::Standard, 0, "xyz",
         [](InputField& f) {
             // End undoes the selection made on focus, so the deletion proves that SelectAll
             // itself works.
             f.ProcessKey(Key::End);
             f.ProcessKey(Key::SelectAll);
             f.ProcessKey(Key::Delete);
         },
         "", 0},
    };
    for (const EditCase& c : cases) {
        // Each case gets its own field, so no caret, selection or filter carries over from the one
        // before.
        GameObject* go = Rect(std::string("Field ") + c.name, nullptr, {0, 0}, {200, 30});
        auto* field = go->AddComponent<InputField>();
        field->contentType = c.type;
        field->characterLimit = c.limit;
        field->SetTextWithoutNotify(c.initial);
        // Focus comes from being selected in the event system. The assertion below stops the test
        // early, since an unfocused field would ignore the edit and give a misleading failure.
        events->SetSelectedGameObject(go);
        ASSERT_TRUE(field->isFocused()) << c.name;
        c.edit(*field);
        EXPECT_EQ(field->text(), c.text) << c.name;
        EXPECT_EQ(field->caretPosition(), c.caret) << c.name;
        // Removed at once, so the next field does not share the canvas with it.
        Object::DestroyImmediate(go);
    }
}

TEST_F(WidgetTest, InputFieldEventsMaskingAndCancel) {
    GameObject* go = Rect("Password", nullptr, {0, 0}, {200, 30});
    GameObject* shown = Rect("Text", &go->transform(), {0, 0}, {200, 30});
    GameObject* hint = Rect("Placeholder", &go->transform(), {0, 0}, {200, 30});
    auto* field = go->AddComponent<InputField>();
    field->textComponent = shown->AddComponent<Text>();
    field->placeholder = hint->AddComponent<Text>();
    field->contentType = InputField::ContentType::Password;
    field->SetTextWithoutNotify("old");
    // Kept apart, so the test can tell a report for each edit from the single report when editing
    // ends.
    std::vector<std::string> changes, ends;
    Subscription a = field->onValueChanged.Subscribe([&](std::string s) { changes.push_back(s); });
    Subscription b = field->onEndEdit.Subscribe([&](std::string s) { ends.push_back(s); });

    field->ProcessText("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "old");
    events->SetSelectedGameObject(go);
    // Focus selected "old", so the first piece replaces it and the second is appended. Each call
    // reports once, with the full text so far.
    field->ProcessText("se");
    field->ProcessText("cret");
    EXPECT_EQ(field->text(), "secret");
    EXPECT_EQ(shown->GetComponent<Text>()->text, "******") << "the shown text is masked";
    // The placeholder shows only while the text is empty; it comes back further down once the text
    // is deleted.
    EXPECT_FALSE(hint->GetComponent<Text>()->enabled());
    EXPECT_EQ(changes, (Lines{"se", "secret"}));

    // Cancelling still raises onEndEdit, and it carries the restored text, not the abandoned
    // "secret".
    field->ProcessKey(Key::Escape);
    EXPECT_EQ(field->text(), "old") << "Escape restores the text from when the edit began";
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (Lines{"old"}));

    // Escape ended the edit but left the object selected, so selecting it again changes nothing
    // and gives no focus.
    events->SetSelectedGameObject(go);  // already selected: no second focus
    EXPECT_FALSE(field->isFocused());
    events->KeyDown(Key::Enter);  // Enter on a selected, unfocused field starts editing
    ASSERT_TRUE(field->isFocused());
    field->ProcessKey(Key::Backspace);
    EXPECT_EQ(field->text(), "") << "all text was selected on focus";
    EXPECT_TRUE(hint->GetComponent<Text>()->enabled());
    // Unlike Escape, leaving keeps what was typed, so the end event carries the empty text.
    events->SetSelectedGameObject(nullptr);  // leaving the field ends the edit
    EXPECT_EQ(ends, (Lines{"old", ""}));

    field->readOnly = true;
    // The selection was cleared above, so this is a real change of selection; the typed text is
    // refused because of readOnly.
    events->SetSelectedGameObject(go);
    field->ProcessText("x");
    EXPECT_EQ(field->text(), "");
}

// ---- sliders, dropdowns, toggles -------------------------------------------------------

TEST_F(WidgetTest, SliderClampsAndRoundsWholeNumbers) {
    GameObject* go = Rect("Volume", nullptr, {0, 0}, {200, 20});
    go->AddComponent<Image>();
    auto* slider = go->AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    std::vector<float> seen;
    Subscription s = slider->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
    struct Case {
        float in, out;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. Values outside the range
    // stop at its ends, and NaN falls back to the minimum.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {4.4f, 4}, {11, 10}, {-1, 0}, {NAN, 0}, {7.6f, 8}};
    for (const Case& c : cases) {
        slider->SetValue(c.in);
        EXPECT_EQ(slider->value(), c.out) << c.in;
    }
    // Seven calls give five reports: 4.4 rounds to the 4 already held, and NaN lands on the 0 left
    // by -1.
    EXPECT_EQ(seen, (std::vector<float>{2, 4, 10, 0, 8})) << "only changes are reported";

    events->Click(At(-100 + 200 * 0.31f, 0));  // 31 % along: 3.1 rounds to 3
    EXPECT_EQ(slider->value(), 3);
    // Whole numbers must be off first, or 0.25 would round to 0. With a range of 0 to 1 the value
    // and its normalized form are equal.
    slider->wholeNumbers = false;
    slider->maxValue = 1;
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
}

TEST_F(WidgetTest, DropdownOpensPicksAndCloses) {
    GameObject* go = Rect("Language", nullptr, {0, 100}, {200, 30});
    go->AddComponent<Image>();
    auto* dd = go->AddComponent<Dropdown>();
    dd->captionText = Rect("Label", &go->transform(), {0, 0}, {200, 30})->AddComponent<Text>();
    dd->AddOptions({"English", "Arabic", "French"});
    EXPECT_EQ(dd->captionText->text, "English");
    // The dropdown is 30 high around y = 100, so its list starts at 85. Rows are 30 high, which
    // puts the middle of the second at 85 - 45 = 40, right over this button.
    Button* beneath = MakeButton("Beneath", {0, 100 - 15 - 45});  // under the second row of the list
    // Starts at -1, which no option uses, so a missing event cannot pass for a pick of the first
    // row.
    int clicks = 0, picked = -1;
    Subscription a = beneath->onClick.Subscribe([&] { ++clicks; });
    Subscription b = dd->onValueChanged.Subscribe([&](int v) { picked = v; });

    events->Click(At(0, 100));
    EXPECT_TRUE(dd->IsExpanded());
    // Rows count from zero, so the second row is index 1, the same number that value() and the
    // event give.
    EXPECT_EQ(dd->ItemAt(At(0, 100 - 15 - 45)), 1);
    events->Click(At(0, 100 - 15 - 45));  // the second row, above the button
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 1);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(dd->captionText->text, "Arabic");
    EXPECT_EQ(clicks, 0) << "the open list takes the click";

    events->Click(At(0, 100));
    // This point lies outside the dropdown, its list and the button; closing this way keeps the
    // earlier choice.
    events->Click(At(500, -300));  // anywhere else closes it
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 1);

    // An index past the end is clamped to the last option, here 2. With no options left the value
    // is 0, though no row has that index.
    dd->SetValue(99);
    EXPECT_EQ(dd->value(), 2);
    dd->ClearOptions();
    EXPECT_EQ(dd->value(), 0);
    EXPECT_EQ(dd->captionText->text, "");
    events->Click(At(0, 100));
    EXPECT_FALSE(dd->IsExpanded()) << "an empty dropdown does not open";
}

TEST_F(WidgetTest, ToggleFlipsAndItsCheckMarkFollows) {
    GameObject* go = Rect("Sound", nullptr, {0, 0}, {40, 40});
    go->AddComponent<Image>();
    auto* toggle = go->AddComponent<Toggle>();
    toggle->graphic = Rect("Checkmark", &go->transform(), {0, 0}, {30, 30})->AddComponent<Image>();
    std::vector<bool> seen;
    Subscription s = toggle->onValueChanged.Subscribe([&](bool v) { seen.push_back(v); });
    // A new toggle starts on, so the first click switches it off and hides the check mark.
    events->Click(At(0, 0));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(toggle->graphic->enabled());
    events->KeyDown(Key::Enter);  // selected by the click: Enter flips it back
    EXPECT_TRUE(toggle->isOn());
    // Changes the state without an event; otherwise the list below would hold a third entry.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// ---- scroll views --------------------------------------------------------------------------

class ScrollTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        GameObject* view = Rect("List", nullptr, {0, 0}, {200, 200});
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        GameObject* vp = Rect("Viewport", &view->transform(), {0, 0}, {200, 200});
        // Content is 600 high in a 200 high viewport, which leaves 400 units of travel. The scroll
        // tests take their expected positions from that number.
        GameObject* content = Rect("Content", &vp->transform(), {0, 0}, {200, 600});
        auto& crt = dynamic_cast<RectTransform&>(content->transform());
        // Anchor and pivot both sit at the top middle, so an anchored position of zero lines the
        // content's top up with the viewport's top at 360 + 100 = 460.
        crt.anchorMin = crt.anchorMax = {0.5f, 1};
        crt.pivot = {0.5f, 1};  // top-aligned, as lists are
        scroll->viewport = &dynamic_cast<RectTransform&>(vp->transform());
        scroll->content = &crt;
        scroll->horizontal = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
    }
    // Canvas height of the content's top edge. It grows as the list scrolls towards its end,
    // because the content moves up.
    float ContentTop() const { return scroll->content->GetCanvasRect().yMax(); }
    void Drag(Vector2 from, Vector2 to) {
        events->PointerDown(from);
        // The distance is covered in two moves, so the content must follow their sum and not just
        // the last one.
        events->PointerMove(from + (to - from) * 0.5f);
        events->PointerMove(to);
        events->PointerUp(to);
    }
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, DragMovesContentWithinBounds) {
    const float viewTop = 460;
    EXPECT_FLOAT_EQ(ContentTop(), viewTop);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    // Of the 400 units of travel, 100 are used, so the normalized position falls from 1 at the top
    // to 1 - 100 / 400 = 0.75.
    Drag(At(0, 0), At(40, 100));  // up by 100; sideways is ignored (vertical only)
    EXPECT_FLOAT_EQ(ContentTop(), viewTop + 100);
    EXPECT_FLOAT_EQ(scroll->content->GetCanvasRect().x, 540);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.75f);

    // Each drag asks for 180, so 100 + 180 + 180 = 460 is cut to 400. Starting at -90 keeps the
    // press inside the viewport, whose edge is at -100.
    Drag(At(0, -90), At(0, 90));
    Drag(At(0, -90), At(0, 90));  // beyond the end: clamped at the bottom
    EXPECT_FLOAT_EQ(ContentTop(), viewTop + 400);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);

    // Three drags ask for 540, more than the 400 needed to get back to the top.
    for (int i = 0; i < 3; ++i) Drag(At(0, 90), At(0, -90));
    EXPECT_FLOAT_EQ(ContentTop(), viewTop) << "and at the top";

    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(ContentTop(), viewTop + 200);
    events->Scroll(At(0, 0), {0, -50});  // wheel down shows what lies below
    EXPECT_FLOAT_EQ(ContentTop(), viewTop + 250);
}

TEST_F(ScrollTest, ElasticPullsPastTheEdgeAndSettlesOnRelease) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    events->PointerDown(At(0, 50));
    events->PointerMove(At(0, -50));  // pull down past the top
    // The content follows the pointer one to one past the edge. On release it is back at once,
    // with no engine tick in between.
    EXPECT_FLOAT_EQ(ContentTop(), 460 - 100);
    events->PointerUp(At(0, -50));
    EXPECT_FLOAT_EQ(ContentTop(), 460);
}

TEST_F(ScrollTest, ShortContentStaysAtTheTop) {
    // Now shorter than the 200 high viewport, so there is no travel at all. The tick gives the
    // scroll view a frame with the new size before the drag.
    scroll->content->sizeDelta = {200, 120};
    engine->Tick(0.01f);
    EXPECT_FLOAT_EQ(ContentTop(), 460);
    Drag(At(0, 0), At(0, 80));
    EXPECT_FLOAT_EQ(ContentTop(), 460);
}

// ---- from a file ---------------------------------------------------------------------------

TEST_F(WidgetTest, WidgetsLoadFromAPrefabWithReferences) {
    // A fillAmount of 3 is out of range on purpose: it must load without a content error and be
    // clamped. The button names its target graphic by object name, which has to resolve to the
    // Image on that object.
    const char* json = R"({
        "name": "DialogueBox",
        "transform": {"$type": "RectTransform", "sizeDelta": [600, 300]},
        "components": [{"$type": "Image", "color": "#00000080"}, {"$type": "CanvasGroup", "alpha": 0.5}],
        "children": [
            {"name": "TitleLbl", "transform": {"$type": "RectTransform", "anchoredPosition": [0, 100]},
             "components": [{"$type": "Text", "text": "Title", "fontSize": 28, "alignment": "MiddleCenter",
                             "isRightToLeftText": true}]},
            {"name": "Button1", "transform": {"$type": "RectTransform", "anchoredPosition": [130, -100], "sizeDelta": [200, 60]},
             "components": [{"$type": "Image", "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 3},
                            {"$type": "Button", "targetGraphic": "Button1"}],
             "children": [{"name": "Lbl", "transform": {"$type": "RectTransform"}, "components": [{"$type": "Text"}]}]}
        ]
    })";
    GameObject* prefab = Resources::RegisterPrefabText("DialogueBox", json);
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(AssetLoader::LastContentErrorCount(), 0);
    GameObject* box = Object::Instantiate(prefab, &canvasObject->transform());
    EXPECT_EQ(box->name, "DialogueBox(Clone)");
    Text* title = box->transform().Find("TitleLbl")->gameObject().GetComponent<Text>();
    EXPECT_EQ(title->alignment, Text::TextAnchor::MiddleCenter);
    EXPECT_TRUE(title->isRightToLeftText);
    GameObject& b1 = box->transform().Find("Button1")->gameObject();
    // Compares with the clone's own Image, so a reference still pointing into the prefab would
    // fail.
    EXPECT_EQ(b1.GetComponent<Button>()->targetGraphic.Get(), b1.GetComponent<Image>());
    EXPECT_FLOAT_EQ(b1.GetComponent<Image>()->fillAmount(), 1.0f) << "fill amounts are clamped";
    EXPECT_EQ(dynamic_cast<RectTransform&>(b1.transform()).GetCanvasRect(),
              ::Rect(640 + 130 - 100, 360 - 100 - 30, 200, 60));
    // The button has no group of its own; the 0.5 comes from the CanvasGroup on the box above it.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(b1), 0.5f);

    int clicks = 0;
    // The check runs inside the callback because the order matters: selection has to move to the
    // button before its click is raised.
    Subscription s = b1.GetComponent<Button>()->onClick.Subscribe([&] {
        ++clicks;
        EXPECT_EQ(events->currentSelectedGameObject(), &b1) << "the pressed button is the selected object";
    });
    EXPECT_TRUE(events->ClickObject(b1));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
