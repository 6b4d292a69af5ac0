/*
 * Fills a dialog built from a template and turns a click into one event. Awake wires the buttons
 * while they still have their template names; DialogueShow then renames each to its kind, and that
 * name later picks the event to raise. The order therefore matters: Awake before DialogueShow, and
 * DialogueShow once per dialog, since the template names are gone afterwards. A press goes through
 * Pressed, which selects the button, to OnClick, which raises the event and destroys the dialog.
 */
#include "game/shell/Note.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/records/Localize.h"
#include "game/shell/GameManager.h"

namespace {

// Indexed by the value of ButtonType, so the order must match the enum: Cancel is 0 and Ok is 6. A
// new kind needs an entry here, in Reflect and in OnClick.
const char* kButtonNames[] = {"Cancel", "Yes", "No", "Resume", "Exit", "Skip", "Ok"};

// Visits all descendants depth first, each object before its own children, inactive ones included;
// the root itself is not passed to fn.
void Walk(Transform& t, const std::function<void(GameObject&)>& fn) {
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        fn(child);
        Walk(child.transform(), fn);
    }
}

void SetLabel(GameObject& button, const std::string& name) {
    // A button's kind names its label and is its own term key.
    const std::string label = Words::SameKey(name).Text();
    if (Transform* lbl = button.transform().Find("Lbl"))
        if (auto* text = lbl->gameObject().GetComponent<Text>()) {
            text->text = label;
            text->isRightToLeftText = Localization::IsArabic();
        }
}

// Keeps the height set in the template and puts depth at 0.
void PlaceX(GameObject& go, float x) {
    Vector3 p = go.transform().localPosition();
    go.transform().SetLocalPosition({x, p.y, 0.0f});
}

}  // namespace

// A value outside the table reads as "Ok"; a negative one turns into a huge index and fails the
// same test.
const char* Note::ToString(ButtonType b) {
    const auto i = static_cast<std::size_t>(b);
    return i < std::size(kButtonNames) ? kButtonNames[i] : "Ok";
}

void Note::Reflect(TypeBuilder<Note>& t) {
    DefineEnum<ButtonType>({{"Cancel", ButtonType::Cancel},
                            {"Yes", ButtonType::Yes},
                            {"No", ButtonType::No},
                            {"Resume", ButtonType::Resume},
                            {"Exit", ButtonType::Exit},
                            {"Skip", ButtonType::Skip},
                            {"Ok", ButtonType::Ok}});
    t.Field("Characters", &Note::Characters);
}

void Note::Awake() {
    // The buttons are renamed after their kind when shown, so they are wired here once, by
    // their template names.
    for (const char* name : {"Button1", "Button2", "Button3"}) {
        Transform* t = nullptr;
        Walk(transform(), [&](GameObject& go) {
            // The first match in walk order wins, since later ones find t already set.
            if (!t && go.name == name) t = &go.transform();
        });
        if (!t) continue;
        if (auto* b = t->gameObject().GetComponent<Button>()) {
            Ref<GameObject> target(&t->gameObject());
            wiring_.push_back(b->onClick.Subscribe([this, target] {
                // The object is passed rather than its name, because the name at click time is the
                // kind given by DialogueShow.
                if (GameObject* go = target.Get()) Pressed(*go);
            }));
        }
    }
}

namespace {

// The kind Escape presses: the one that backs out; a lone button (an Ok) closes the dialog.
bool IsCancel(Note::ButtonType b, std::size_t count) {
    using BT = Note::ButtonType;
    // For {Yes, No} Escape presses No; for {Exit, Resume} it presses Resume.
    return b == BT::Cancel || b == BT::No || b == BT::Resume || count == 1;
}

void SetAccessKeys(GameObject& go, bool isDefault, bool isCancel) {
    auto* b = go.GetComponent<Button>();
    if (!b) return;
    // Template keys are dropped first. A lone button is both default and cancel, so it gets Return
    // and Escape.
    b->accessKeys.clear();
    if (isDefault) b->accessKeys.push_back("Return");
    if (isCancel) b->accessKeys.push_back("Escape");
}

}  // namespace

void Note::DialogueShow(const std::string& Title, const std::string& Message, const std::vector<ButtonType>& Button) {
    const std::size_t n = Button.size();
    // Enter presses the first kind given (the dialog's default), Escape its cancel; the
    // dialog is modal (its template carries Modal), so neither reaches the screen behind.
    std::size_t cancel = n;
    // The first backing-out kind wins. {Yes, No} gives 1; {Yes, Ok} has none, so cancel stays 2,
    // matches no button and leaves Escape unassigned.
    for (std::size_t k = 0; k < n && cancel == n; ++k)
        if (IsCancel(Button[k], n)) cancel = k;
    if (n == 0 || n > 3) spdlog::warn("Dialog \"{}\" asked for {} buttons; showing what fits", Title, n);
    const bool arabic = Localization::IsArabic();
    Walk(transform(), [&](GameObject& go) {
        if (go.name == "TitleLbl") {
            if (auto* t = go.GetComponent<Text>()) {
                t->text = Title;
                t->isRightToLeftText = arabic;
            }
        } else if (go.name == "Character") {
            // With 5 pictures the index runs from 0 to 3; with 1 or 2 it is 0.
            auto* img = go.GetComponent<Image>();
            // The last picture is never drawn; with one picture it is the only choice.
            if (img && !Characters.empty())
                img->sprite = Characters[static_cast<std::size_t>(
                    Random::Shared().RangeInclusive(0, std::max(0, static_cast<int>(Characters.size()) - 2)))];
        } else if (go.name == "MessageLbl") {
            spdlog::info("Dialog: {}", Message);
            std::string text = Message;
            // In Arabic a message holding this network error is replaced as a whole by its
            // translation, so surrounding details are dropped from the dialog but stay in the log.
            if (arabic && Message.find("Cannot connect to destination host") != std::string::npos)
                text = Localization::GetTranslation("Cannot connect to destination host");
            if (auto* t = go.GetComponent<Text>()) {
                t->text = text;
                t->isRightToLeftText = arabic;
            }
        } else if (go.name == "Button1") {
            // This leaves the callback for this object only and the walk goes on. The button keeps
            // its template name, which matches no kind, so a press just closes the dialog.
            if (n == 0) return;
            // One button sits at x 130, two at 12 and 262. With three, the first takes the middle
            // at 0, the second goes left to -230 and the third right to 230.
            PlaceX(go, n > 2 ? 0.0f : n == 2 ? 12.0f : 130.0f);
            go.name = ToString(Button[0]);
            SetLabel(go, go.name);
            SetAccessKeys(go, true, cancel == 0);
        } else if (go.name == "Button2") {
            if (n < 2) {
                go.SetActive(false);
                return;
            }
            PlaceX(go, n == 2 ? 262.0f : -230.0f);
            go.name = ToString(Button[1]);
            SetLabel(go, go.name);
            SetAccessKeys(go, false, cancel == 1);
        } else if (go.name == "Button3") {
            if (n < 3) {
                go.SetActive(false);
                return;
            }
            go.name = ToString(Button[2]);
            SetLabel(go, go.name);
            SetAccessKeys(go, false, cancel == 2);
            PlaceX(go, 230.0f);
        }
    });
}

void Note::Pressed(GameObject& button) {
    pressed_ = button.name;
    // OnClick prefers the selected element's name, so the pressed button must be selected before
    // the call.
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&button);
    OnClick();
}

void Note::OnClick() {
    if (closing_) return;  // a second click in the same frame: the dialog is already going
    std::string name = pressed_;
    if (EventSystem* es = EventSystem::current())
        if (GameObject* sel = es->currentSelectedGameObject()) name = sel->name;
    pressed_.clear();
    // Stays null for a name that is no kind; the dialog then closes without an event.
    OnClickEventHandler* ev = nullptr;
    if (name == "Cancel")
        ev = &CancelClickEvent;
    else if (name == "Yes")
        ev = &YesClickEvent;
    else if (name == "No")
        ev = &NoClickEvent;
    else if (name == "Ok")
        ev = &OKClickEvent;
    else if (name == "Resume")
        ev = &ResumeClickEvent;
    else if (name == "Exit")
        ev = &ExitClickEvent;
    else if (name == "Skip")
        ev = &SkipClickEvent;
    // Set before the event is raised, so a handler that leads back here returns at once and the
    // event is raised once.
    closing_ = true;
    // The event comes before Destroy because handlers receive this dialog's object.
    if (ev && ev->HasSubscribers()) ev->Invoke(gameObject());
    GameManager::PlayClick();
    Object::Destroy(&gameObject());
}
