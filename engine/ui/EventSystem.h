#pragma once
// Turns pointer and key input into widget events, and holds the selected object.
//
// Input comes in canvas space (the renderer converts window points with CanvasScaler).
// Hit testing walks every active canvas in draw order (sortingOrder, then hierarchy) and
// takes the topmost graphic with raycastTarget whose rectangle holds the point, skipping
// inactive or disabled ones, subtrees whose CanvasGroup blocks raycasts, and points clipped
// away by a RectMask2D or a scroll view's viewport. The event then goes to the nearest
// handler above that graphic (see UIBehaviour).
//
// A press and a release on the same widget clicks it; moving the pointer further than
// `pixelDragThreshold` while pressed turns the press into a drag (of the nearest scroll
// view or slider) and cancels the click. Tab and Shift-Tab move the selection through the
// interactable widgets in draw order; Enter submits the selected widget.
//
// While a Modal object is active, the topmost one is the input scope: hits, Tab order,
// keys and access keys reach only its subtree, and a selection outside it is dropped.
// Enter presses the selected widget, or with nothing selected the scope's "Return" button
// (its default); Enter that ends a single-line edit also presses that default, so typing
// a form's last field and pressing Enter sends the form. Escape that nothing else uses
// presses the scope's "Escape" button (cancel or back).

#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/UIBehaviour.h"

class Graphic;

class EventSystem : public Behaviour {
public:
    float pixelDragThreshold = 10.0f;

    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go);

    struct RaycastResult {
        Graphic* graphic;
        GameObject* gameObject;
    };
    // Topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 canvasPoint) const;
    GameObject* RaycastTop(Vector2 canvasPoint) const;

    void PointerMove(Vector2 canvasPoint);
    void PointerDown(Vector2 canvasPoint);
    void PointerUp(Vector2 canvasPoint);
    void Scroll(Vector2 canvasPoint, Vector2 delta);
    // Press and release at one point.
    void Click(Vector2 canvasPoint);
    // Clicks the middle of an object's rectangle (what a player would tap to reach it);
    // false when something else lies on top there or it has no rectangle.
    bool ClickObject(GameObject& target);
    bool isPointerPressed() const { return pressed_; }
    // The widget that took the current press (null: it landed on no widget).
    GameObject* pressedObject() const { return pressed_ ? pointer_.pointerPress.Get() : nullptr; }

    // The topmost active Modal's object, or null when input is not held by one.
    GameObject* modalRoot() const;
    // True when `go` may take input now (no modal, or `go` is inside the topmost one).
    bool InInputScope(const GameObject& go) const;

    // True when something used the key.
    bool KeyDown(Key key, KeyMods mods = {});
    // Presses the topmost active, interactable button in scope that lists `key` among its
    // accessKeys; false when there is none.
    bool PressAccessKey(std::string_view key);
    void TextInput(std::string_view utf8);
    void Navigate(bool backwards);
    void Submit();

    // Interactable, active widgets in draw order (Tab order).
    std::vector<UIBehaviour*> NavigationOrder() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<EventSystem>& t);

private:
    UIBehaviour* HandlerFor(GameObject* hit, bool (UIBehaviour::*kind)() const) const;
    void SetHover(UIBehaviour* h, PointerEventData& e);

    Ref<GameObject> selected_;
    bool pressed_ = false;
    bool pressConsumedByDropdown_ = false;
    PointerEventData pointer_;
    Ref<UIBehaviour> pressTarget_;
    Ref<UIBehaviour> dragTarget_;
    Ref<UIBehaviour> clickTarget_;
    Ref<UIBehaviour> hover_;
};
