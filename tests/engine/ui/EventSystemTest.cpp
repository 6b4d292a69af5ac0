// Hit testing and pointer/key dispatch: what is on top, what blocks, what is clipped,
// when a press becomes a click, selection and Tab order.

#include "UiTestSupport.h"

namespace {

// Each test builds a small UI tree, sends pointer, key or text input through `events`, and checks
// the outcome by click counts, the current selection or a button's state. Points passed to At are
// offsets from the canvas centre, in the same coordinates used to place the widgets. A test keeps
// one tree from start to end, so later steps depend on the counts, selection and scroll offset
// left by earlier ones.
class EventSystemTest : public UiTest {
protected:
    // Counts clicks per button.
    Subscription Count(Button* b, int& n) {
        // The handler keeps a reference to n, so the counter must outlive the subscription. The
        // tests declare the counter first, which makes it the last of the two to be destroyed.
        return b->onClick.Subscribe([&n] { ++n; });
    }
};

TEST_F(EventSystemTest, TopmostGraphicWins) {
    Button* under = MakeButton("Under", {0, 0});
    Button* over = MakeButton("Over", {20, 0});  // later sibling: drawn on top
    int u = 0, o = 0;
    Subscription su = Count(under, u), so = Count(over, o);
    // Over's centre is 20 to the right of Under's, so a point 45 left of the middle is still
    // inside Under but already outside Over.
    events->Click(At(-45, 0));  // only Under is there
    events->Click(At(0, 0));    // both: Over is on top
    EXPECT_EQ(u, 1);
    EXPECT_EQ(o, 1);

    // A canvas with a higher sorting order covers this one, whatever the hierarchy says.
    GameObject* popup = GameObject::Create("Popup");
    popup->AddComponent<RectTransform>();
    popup->AddComponent<Canvas>()->sortingOrder = 10;
    // As first sibling the popup would lie beneath both buttons if hierarchy order decided, so a
    // click on Modal can only come from the sorting order.
    popup->transform().SetAsFirstSibling();
    Button* modal = MakeButton("Modal", {0, 0}, {100, 40}, &popup->transform());
    int m = 0;
    Subscription sm = Count(modal, m);
    events->Click(At(0, 0));
    EXPECT_EQ(m, 1);
    EXPECT_EQ(o, 1);
    // Below the main canvas the popup no longer covers Over, so the same point now raises o from 1
    // to 2.
    popup->GetComponent<Canvas>()->sortingOrder = -1;
    events->Click(At(0, 0));
    EXPECT_EQ(o, 2);
}

TEST_F(EventSystemTest, WhatPassesThroughAndWhatBlocks) {
    Button* target = MakeButton("Target", {0, 0});
    int clicks = 0;
    Subscription s = Count(target, clicks);
    GameObject* overlay = Rect("LoadingScene_2", nullptr, {0, 0}, {1280, 720});
    auto* img = overlay->AddComponent<Image>();
    GameObject* lbl = Rect("Lbl", &overlay->transform(), {0, 0}, {400, 40});
    lbl->AddComponent<Text>()->text = "Loading Data...\nPlease Wait";

    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool reachesTarget;
    };
    const Case cases[] = {
        {"an overlay with no widget swallows the click", [] {}, false},
        {"a graphic that is not a raycast target lets it through",
         [&] {
             img->raycastTarget = false;
             // The label also covers the centre, so switching off only the image would leave the
             // text to swallow the click.
             lbl->GetComponent<Text>()->raycastTarget = false;
         },
         true},
        {"a hidden overlay lets it through", [&] { overlay->SetActive(false); }, true},
        {"a disabled graphic lets it through",
         [&] {
             img->SetEnabled(false);
             lbl->SetActive(false);
         },
         true},
        {"a group that does not block raycasts lets it through",
         [&] { overlay->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, true},
    };
    // The cases change the same overlay, so each round first restores it to the blocking state;
    // otherwise one case's setting could let the next one's click through.
    for (const Case& c : cases) {
        overlay->SetActive(true);
        lbl->SetActive(true);
        img->SetEnabled(true);
        img->raycastTarget = true;
        lbl->GetComponent<Text>()->raycastTarget = true;
        // Removed at once because no tick runs between cases to carry out a deferred destroy.
        if (auto* g = overlay->GetComponent<CanvasGroup>()) Object::DestroyImmediate(g);
        // The counter runs on across the cases, so each one is judged by its own difference.
        const int before = clicks;
        c.setUp();
        events->Click(At(0, 0));
        EXPECT_EQ(clicks - before, c.reachesTarget ? 1 : 0) << c.name;
    }
}

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameInteractableButton) {
    Button* a = MakeButton("A", {-100, 0});
    Button* b = MakeButton("B", {100, 0});
    int ca = 0, cb = 0;
    Subscription sa = Count(a, ca), sb = Count(b, cb);

    events->PointerDown(At(-100, 0));
    EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Pressed);
    // The release is 5 away from the press but still on A: the button must match, not the exact
    // point.
    events->PointerUp(At(-100, 5));
    EXPECT_EQ(ca, 1) << "press and release on A";

    events->PointerDown(At(-100, 0));
    events->PointerUp(At(100, 0));
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 0) << "released over another button: no click";

    a->interactable = false;
    events->Click(At(-100, 0));
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(a->currentSelectionState(), Selectable::SelectionState::Disabled);
    a->interactable = true;

    GameObject* group = Rect("Group", nullptr, {100, 0}, {300, 300});
    // Passing true keeps B where it is on the canvas. If its local offset of 100 were kept
    // instead, it would move to x 200 under the group, the click would miss, and cb would stay 0
    // for the wrong reason.
    b->transform().SetParent(&group->transform(), true);
    group->AddComponent<CanvasGroup>()->interactable = false;
    events->Click(At(100, 0));
    EXPECT_EQ(cb, 0) << "a non-interactable group disables its buttons";
    // B's own flag is never changed here, so the answer has to come from the group above it.
    EXPECT_FALSE(b->IsInteractable());
}

TEST_F(EventSystemTest, PressSelectsAndPressingNothingDeselects) {
    Button* yes = MakeButton("Yes", {-100, 0});
    Button* no = MakeButton("No", {100, 0});
    std::string pressedName;
    // The handler reads the selection while the click is being delivered, so the press must have
    // selected the button before onClick fires; with no selection this would dereference null.
    Subscription s = yes->onClick.Subscribe([&] { pressedName = events->currentSelectedGameObject()->name; });
    events->Click(At(-100, 0));
    EXPECT_EQ(pressedName, "Yes");
    EXPECT_EQ(yes->currentSelectionState(), Selectable::SelectionState::Selected);
    events->Click(At(100, 0));
    EXPECT_EQ(events->currentSelectedGameObject(), &no->gameObject());
    events->Click(At(500, 300));
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, DraggingAListCancelsTheClickOnTheButtonUnderThePointer) {
    GameObject* view = Rect("List", nullptr, {0, 0}, {300, 200});
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = Rect("Content", &view->transform(), {0, 0}, {300, 600});
    scroll->content = &dynamic_cast<RectTransform&>(content->transform());
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    Button* row = MakeButton("Row", {0, 0}, {300, 50}, &content->transform());
    // Spans y 225 to 275, while the view ends at y 100.
    Button* hidden = MakeButton("FarRow", {0, 250}, {300, 50}, &content->transform());  // outside the view
    int clicks = 0, far = 0;
    Subscription s = Count(row, clicks), sf = Count(hidden, far);

    events->PointerDown(At(0, 0));
    events->PointerMove(At(0, 4));  // under the threshold: still a press
    events->PointerUp(At(0, 4));
    EXPECT_EQ(clicks, 1);

    events->PointerDown(At(0, 0));
    // The content follows the pointer, so Row now spans y 5 to 55 and the release at 30 is still
    // over it. The click is lost because of the drag, not because the release missed.
    events->PointerMove(At(0, 30));
    events->PointerUp(At(0, 30));
    EXPECT_EQ(clicks, 1) << "a drag is not a click";
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 30);

    // The far row sits above the view's top edge: clipped, so the click reaches nothing.
    scroll->content->anchoredPosition = {0, 0};
    events->Click(At(0, 250));
    EXPECT_EQ(far, 0);
    EXPECT_EQ(events->RaycastTop(At(0, 250)), nullptr);
    // Moving the content down 200 brings the far row's centre from 250 to 50, inside the view's
    // -100 to 100.
    scroll->content->anchoredPosition = {0, -200};  // scrolled into view
    events->Click(At(0, 50));
    EXPECT_EQ(far, 1);
}

TEST_F(EventSystemTest, TabOrderEnterSubmitsAndTypingReachesTheSelectedField) {
    GameObject* user = Rect("Email", nullptr, {0, 100}, {200, 30});
    user->AddComponent<Image>();
    auto* field = user->AddComponent<InputField>();
    Button* disabled = MakeButton("Disabled", {0, 50});
    disabled->interactable = false;
    Button* hiddenBtn = MakeButton("Hidden", {0, 0});
    hiddenBtn->gameObject().SetActive(false);
    Button* login = MakeButton("Login", {0, -50});
    int logins = 0;
    Subscription s = Count(login, logins);

    // With nothing selected, Tab starts at the first widget and also focuses it, so typing works
    // without a click.
    events->KeyDown(Key::Tab);
    EXPECT_EQ(events->currentSelectedGameObject(), user);
    EXPECT_TRUE(field->isFocused());
    events->TextInput("camel@example.org");
    EXPECT_EQ(field->text(), "camel@example.org");
    events->KeyDown(Key::Tab);  // the field does not take Tab: it moves on and ends the edit
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(events->currentSelectedGameObject(), &login->gameObject()) << "skips non-interactable and hidden";
    events->KeyDown(Key::Enter);
    EXPECT_EQ(logins, 1);
    events->KeyDown(Key::Tab);
    EXPECT_EQ(events->currentSelectedGameObject(), user) << "wraps around";
    events->KeyDown(Key::Tab, {.shift = true});
    EXPECT_EQ(events->currentSelectedGameObject(), &login->gameObject()) << "Shift-Tab goes back";
}

TEST_F(EventSystemTest, ClickObjectRefusesWhatIsCovered) {
    Button* b = MakeButton("PlayBtn", {0, 0});
    int clicks = 0;
    Subscription s = Count(b, clicks);
    EXPECT_TRUE(events->ClickObject(b->gameObject()));
    GameObject* cover = Rect("Cover", nullptr, {0, 0}, {400, 400});
    // The image makes the cover catch the pointer; a bare rectangle has no graphic to hit.
    cover->AddComponent<Image>();
    EXPECT_FALSE(events->ClickObject(b->gameObject()));
    // Still 1: the refused call must not fire onClick either.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(events->ClickObject(*GameObject::Find("EventSystem"))) << "no rectangle";
}

TEST_F(EventSystemTest, SelectedObjectIsForgottenWhenDestroyed) {
    Button* b = MakeButton("Ok", {0, 0});
    events->Click(At(0, 0));
    ASSERT_EQ(events->currentSelectedGameObject(), &b->gameObject());
    Object::Destroy(&b->gameObject());
    // Destroy is deferred, so a frame has to pass before the selection is checked; b must not be
    // used after it.
    engine->Tick(0.01f);
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    EXPECT_EQ(EventSystem::current(), events);
    // Kept for last, since switching off this object leaves no current event system.
    events->gameObject().SetActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

}  // namespace
