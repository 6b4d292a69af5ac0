/*
 * Routes pointer and key input to widgets through one shared traversal, WalkCanvases, which visits
 * objects from back to front with the clip rectangle in force. Hit testing, Tab order, access keys
 * and the search for the topmost modal are all built on it. A press stores its targets in
 * PointerDown, PointerMove may turn it into a drag, and PointerUp delivers the release, click and
 * drag end before clearing them. Keys go to the selected object first, then to navigation, submit
 * and access keys.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Modal.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace {
Ref<EventSystem> g_current;

// Visits every alive object of every canvas in draw order with the clip rectangle that
// applies to it (null: none).
template <typename F>
void WalkCanvases(F visit) {
    std::vector<Canvas*> groups;
    // A nested canvas without overrideSorting is left out because the walk of the canvas above it
    // already covers it; listing it would visit its objects twice.
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting)) groups.push_back(c);
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(groups.begin(), groups.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    struct Walker {
        F& visit;
        Canvas* group;
        // Viewport objects named by the scroll views above the current object. A viewport carries
        // no mark of its own, so the walk recognises it by this list.
        std::vector<const GameObject*> viewports;
        void Walk(GameObject& go, std::optional<Rect> clip) {
            if (!go.activeInHierarchy()) return;
            if (Canvas* c = go.GetComponent<Canvas>(); c && c != group && c->overrideSorting) return;  // its own group
            const auto* rt = dynamic_cast<const RectTransform*>(&go.transform());
            bool clips = false;
            if (auto* m = go.GetComponent<RectMask2D>(); m && m->enabled()) clips = true;
            if (std::find(viewports.begin(), viewports.end(), &go) != viewports.end()) clips = true;
            const std::size_t viewportMark = viewports.size();
            if (auto* s = go.GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) {
                // With a viewport set, only what lies below the viewport is clipped; otherwise the
                // scroll view's own rectangle does the clipping.
                if (s->viewport)
                    viewports.push_back(&s->viewport->gameObject());
                else
                    clips = true;
            }
            if (clips && rt) {
                const Rect own = rt->GetCanvasRect();
                // Nested clips can only narrow the area. The clip is passed by value, so siblings
                // of this object are not affected.
                clip = clip ? clip->Intersect(own) : own;
            }
            // Visiting the parent before its children means a later visit lies on top; callers
            // rely on this to find the topmost object.
            visit(go, clip ? &*clip : nullptr);
            Transform& t = go.transform();
            for (int i = 0; i < t.childCount(); ++i) Walk(t.GetChild(i)->gameObject(), clip);
            // Drops the viewport pushed for this scroll view once its subtree is done.
            viewports.resize(viewportMark);
        }
    };
    for (Canvas* c : groups) {
        Walker w{visit, c, {}};
        w.Walk(c->gameObject(), std::nullopt);
    }
}
}  // namespace

EventSystem* EventSystem::current() {
    EventSystem* es = g_current.Get();
    return es && es->isActiveAndEnabled() ? es : nullptr;
}

void EventSystem::OnEnable() { g_current = this; }

void EventSystem::OnDisable() {
    // Another system may have been enabled since and become current; disabling this one must not
    // clear it.
    if (g_current.Get() == this) g_current.Reset();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = selected_.Get();
    if (old == go) return;
    // Stored before the handlers run, so they see the new selection and a change they make can be
    // detected below.
    selected_ = go;
    // Disabled behaviours are told too, unlike with OnSelect, so a widget that was switched off
    // while selected still learns that it lost the selection.
    if (old)
        for (UIBehaviour* b : old->GetComponents<UIBehaviour>()) b->OnDeselect();
    // A deselect handler may have chosen another selection; respect it.
    if (selected_.Get() != go) return;
    if (go)
        for (UIBehaviour* b : go->GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled()) b->OnSelect();
}

GameObject* EventSystem::modalRoot() const {
    bool any = false;
    for (Modal* m : FindObjectsOfType<Modal>())
        if (m->isActiveAndEnabled()) any = true;
    // Spares the full walk in the usual case without a modal.
    if (!any) return nullptr;
    GameObject* top = nullptr;
    WalkCanvases([&](GameObject& go, const Rect*) {
        // Each match overwrites the last, so the one drawn latest wins; a modal nested inside
        // another takes the scope from it.
        if (Modal* m = go.GetComponent<Modal>(); m && m->enabled()) top = &go;
    });
    return top;
}

bool EventSystem::InInputScope(const GameObject& go) const {
    GameObject* scope = modalRoot();
    return !scope || go.transform().IsChildOf(scope->transform());
}

std::vector<EventSystem::RaycastResult> EventSystem::RaycastAll(Vector2 p) const {
    std::vector<RaycastResult> hits;
    const GameObject* scope = modalRoot();
    WalkCanvases([&](GameObject& go, const Rect* clip) {
        if (clip && !clip->Contains(p)) return;
        if (scope && !go.transform().IsChildOf(scope->transform())) return;
        for (Graphic* g : go.GetComponents<Graphic>()) {
            if (!g->enabled() || !g->raycastTarget) continue;
            if (!CanvasGroup::AllowsRaycasts(go)) continue;
            if (g->Raycast(p)) hits.push_back({g, &go});
        }
    });
    // The walk runs back to front, so reversing puts the topmost graphic first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::RaycastTop(Vector2 p) const {
    auto hits = RaycastAll(p);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

std::vector<UIBehaviour*> EventSystem::NavigationOrder() const {
    std::vector<UIBehaviour*> out;
    const GameObject* scope = modalRoot();
    WalkCanvases([&](GameObject& go, const Rect*) {
        if (scope && !go.transform().IsChildOf(scope->transform())) return;
        for (Selectable* s : go.GetComponents<Selectable>())
            if (s->isActiveAndEnabled() && s->IsInteractable()) {
                out.push_back(s);
                // One entry per object, since Navigate finds its place by game object and a second
                // entry would hold up Tab on the same object.
                break;
            }
    });
    return out;
}

// Climbs from the hit object to the root and returns the first active behaviour whose `kind` query
// says yes. A press on a label inside a button thus reaches the button, and disabled handlers are
// passed over in favour of one further up.
UIBehaviour* EventSystem::HandlerFor(GameObject* hit, bool (UIBehaviour::*kind)() const) const {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        for (UIBehaviour* b : t->gameObject().GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled() && (b->*kind)()) return b;
    return nullptr;
}

void EventSystem::SetHover(UIBehaviour* h, PointerEventData& e) {
    UIBehaviour* old = hover_.Get();
    if (old == h) return;
    if (old) old->OnPointerExit(e);
    hover_ = h;
    if (h) h->OnPointerEnter(e);
}

void EventSystem::PointerMove(Vector2 p) {
    pointer_.delta = p - pointer_.position;
    pointer_.position = p;
    SetHover(HandlerFor(RaycastTop(p), &UIBehaviour::HandlesPointerDown), pointer_);
    // Hover is kept up to date even without a press, but a press that a dropdown took cannot start
    // a drag.
    if (!pressed_ || pressConsumedByDropdown_) return;
    UIBehaviour* drag = dragTarget_.Get();
    if (!drag) return;
    // Measured from where the press began, not from the last move, so many small steps add up.
    // Once set, `dragging` stays on even if the pointer returns to its start.
    if (!pointer_.dragging && Vector2::Distance(p, pointer_.pressPosition) >= pixelDragThreshold) {
        pointer_.dragging = true;
        drag->OnBeginDrag(pointer_);
        // A drag that belongs to something else (a list under a button) cancels the press.
        UIBehaviour* press = pressTarget_.Get();
        // When the same widget takes both press and drag, it keeps the press and gets its
        // OnPointerUp at the real release.
        if (press && press != drag) {
            press->OnPointerUp(pointer_);
            pointer_.eligibleForClick = false;
            pressTarget_.Reset();
        }
    }
    // The move that crosses the threshold delivers OnDrag right after OnBeginDrag. The target is
    // fetched again because handlers have run in between.
    if (pointer_.dragging)
        if (UIBehaviour* d = dragTarget_.Get()) d->OnDrag(pointer_);
}

void EventSystem::PointerDown(Vector2 p) {
    // A second press without a release finishes the first one at the last known position, so its
    // target still gets OnPointerUp.
    if (pressed_) PointerUp(pointer_.position);
    // Runs while pressed_ is still false, so it updates position and hover without starting a
    // drag.
    PointerMove(p);
    pressed_ = true;
    pressConsumedByDropdown_ = false;
    pointer_.pressPosition = p;
    pointer_.delta = {};
    pointer_.dragging = false;
    pointer_.eligibleForClick = true;
    pointer_.pointerPress.Reset();
    pressTarget_.Reset();
    dragTarget_.Reset();
    clickTarget_.Reset();

    // An open list takes the press: a row picks it, anywhere else but the list's own
    // header closes it without reaching what lies beneath.
    for (Dropdown* d : FindObjectsOfType<Dropdown>()) {
        if (!d->IsExpanded()) continue;
        const int row = d->ItemAt(p);
        if (row >= 0) {
            // Closed before the value is set, so onValueChanged listeners already find the list
            // collapsed.
            d->Hide();
            d->SetValue(row);
            pressConsumedByDropdown_ = true;
            return;
        }
        const auto* rt = dynamic_cast<const RectTransform*>(&d->transform());
        // A press on the header is let through with the list still open: the later click reaches
        // Dropdown::OnPointerClick, which closes it. Hiding it here would make that click open it
        // again.
        if (!rt || !rt->GetCanvasRect().Contains(p)) {
            d->Hide();
            pressConsumedByDropdown_ = true;
        }
    }
    if (pressConsumedByDropdown_) return;

    GameObject* hit = RaycastTop(p);
    UIBehaviour* down = HandlerFor(hit, &UIBehaviour::HandlesPointerDown);
    UIBehaviour* click = HandlerFor(hit, &UIBehaviour::HandlesClick);
    Selectable* selectable = nullptr;
    for (Transform* t = hit ? &hit->transform() : nullptr; t && !selectable; t = t->parent())
        for (Selectable* s : t->gameObject().GetComponents<Selectable>())
            if (s->isActiveAndEnabled()) {
                selectable = s;
                break;
            }
    // Pressing the widget that is already selected keeps the selection; pressing another one or
    // empty space clears it.
    if (!selectable || &selectable->gameObject() != selected_.Get()) SetSelectedGameObject(nullptr);

    // Without a press handler the click handler stands in, so pressedObject still reports the
    // widget.
    pressTarget_ = down ? down : click;
    clickTarget_ = click;
    dragTarget_ = HandlerFor(hit, &UIBehaviour::HandlesDrag);
    if (UIBehaviour* pt = pressTarget_.Get()) pointer_.pointerPress = &pt->gameObject();
    if (down) down->OnPointerDown(pointer_);
}

void EventSystem::PointerUp(Vector2 p) {
    if (!pressed_) {
        PointerMove(p);
        return;
    }
    // Done while pressed_ is still true, so the last stretch of movement can still begin or
    // continue a drag.
    PointerMove(p);
    pressed_ = false;
    if (pressConsumedByDropdown_) {
        pressConsumedByDropdown_ = false;
        return;
    }
    if (UIBehaviour* press = pressTarget_.Get()) press->OnPointerUp(pointer_);
    UIBehaviour* clickAtRelease = HandlerFor(RaycastTop(p), &UIBehaviour::HandlesClick);
    UIBehaviour* clickAtPress = clickTarget_.Get();
    // The click counts only if the same handler lies under both press and release: pressing one
    // button and releasing over another clicks neither.
    if (pointer_.eligibleForClick && clickAtPress && clickAtPress == clickAtRelease)
        clickAtPress->OnPointerClick(pointer_);
    if (pointer_.dragging)
        if (UIBehaviour* d = dragTarget_.Get()) d->OnEndDrag(pointer_);
    pointer_.dragging = false;
    pressTarget_.Reset();
    dragTarget_.Reset();
    clickTarget_.Reset();
}

void EventSystem::Scroll(Vector2 p, Vector2 delta) {
    PointerMove(p);
    if (UIBehaviour* h = HandlerFor(RaycastTop(p), &UIBehaviour::HandlesScroll)) {
        // The scroll amount goes into a copy, so it does not linger in pointer_ and show up in
        // later events.
        PointerEventData e = pointer_;
        e.scrollDelta = delta;
        h->OnScroll(e);
    }
}

void EventSystem::Click(Vector2 p) {
    PointerDown(p);
    PointerUp(p);
}

bool EventSystem::ClickObject(GameObject& target) {
    const auto* rt = dynamic_cast<const RectTransform*>(&target.transform());
    if (!rt || !target.activeInHierarchy()) return false;
    const Vector2 centre = rt->GetCanvasRect().center();
    GameObject* top = RaycastTop(centre);
    // A hit on a descendant counts as well, since a button's own label often lies on top of it.
    if (!top || !top->transform().IsChildOf(target.transform())) return false;
    Click(centre);
    return true;
}

bool EventSystem::KeyDown(Key key, KeyMods mods) {
    GameObject* sel = selected_.Get();
    // A modal may have opened since the object was selected; the selection is dropped before it
    // can receive the key.
    if (sel && !InInputScope(*sel)) {
        SetSelectedGameObject(nullptr);
        sel = nullptr;
    }
    if (sel) {
        const InputField* field = sel->GetComponent<InputField>();
        // Worked out before OnKey, because handling Enter may end the focus that this test reads.
        const bool endsEdit = key == Key::Enter && field && field->isActiveAndEnabled() && field->isFocused() &&
                              field->lineType != InputField::LineType::MultiLineNewline;
        for (UIBehaviour* b : sel->GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled() && b->OnKey(key, mods)) {
                if (endsEdit) PressAccessKey("Return");
                return true;
            }
    }
    // Reached only when no behaviour on the selected object used the key.
    switch (key) {
        case Key::Tab:
            Navigate(mods.shift);
            return true;
        case Key::Enter:
            if (sel) {
                Submit();
                return true;
            }
            return PressAccessKey("Return");
        case Key::Escape: {
            // Open lists take Escape first, all of them at once; the Escape button is pressed only
            // if none was open.
            bool closed = false;
            for (Dropdown* d : FindObjectsOfType<Dropdown>())
                if (d->IsExpanded()) {
                    d->Hide();
                    closed = true;
                }
            return closed || PressAccessKey("Escape");
        }
        default:
            return false;
    }
}

bool EventSystem::PressAccessKey(std::string_view key) {
    Button* top = nullptr;
    const GameObject* scope = modalRoot();
    WalkCanvases([&](GameObject& go, const Rect*) {
        if (scope && !go.transform().IsChildOf(scope->transform())) return;
        if (Button* b = go.GetComponent<Button>();
            b && b->isActiveAndEnabled() && b->IsInteractable() && b->HasAccessKey(key))
            top = b;
    });
    if (!top) return false;
    // Pressed after the walk has ended, so click handlers may change the hierarchy without
    // disturbing the traversal.
    top->Press();
    return true;
}

void EventSystem::TextInput(std::string_view utf8) {
    if (GameObject* sel = selected_.Get(); sel && InInputScope(*sel))
        for (UIBehaviour* b : sel->GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled()) b->OnTextInput(utf8);
}

void EventSystem::Navigate(bool backwards) {
    const std::vector<UIBehaviour*> order = NavigationOrder();
    if (order.empty()) return;
    const int n = static_cast<int>(order.size());
    // Stays -1 when nothing is selected or the selected object is not in the order; Tab then
    // starts at the first widget and Shift-Tab at the last.
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (&order[static_cast<std::size_t>(i)]->gameObject() == selected_.Get()) at = i;
    int next;
    if (at < 0)
        next = backwards ? n - 1 : 0;
    else
        next = backwards ? (at - 1 + n) % n : (at + 1) % n;
    SetSelectedGameObject(&order[static_cast<std::size_t>(next)]->gameObject());
}

void EventSystem::Submit() {
    // The scope is checked here too because Submit can be called directly, without KeyDown having
    // dropped an outside selection.
    if (GameObject* sel = selected_.Get(); sel && InInputScope(*sel))
        for (UIBehaviour* b : sel->GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled()) b->OnSubmit();
}
