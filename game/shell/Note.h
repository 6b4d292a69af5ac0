#pragma once
// The in-game modal dialog: a title, a message, one to three buttons and a character
// picture. Made by GameManager::CreateDialogue from the "DialogueBox" template, whose
// descendants "TitleLbl", "MessageLbl", "Character", "Button1", "Button2" and "Button3"
// (each button with a text child "Lbl") this component fills by name.
//
// Any click raises the event of the pressed button's kind (when it has subscribers), plays
// the click sound and destroys the dialog. Handlers run while the dialog still exists and
// may open a new dialog; they must not keep its object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Sprite.h"

class Button;

class Note : public Behaviour {
public:
    // The value's name is the button's label and its object name.
    enum class ButtonType : std::int32_t { Cancel, Yes, No, Resume, Exit, Skip, Ok };
    static const char* ToString(ButtonType b);

    using OnClickEventHandler = Event<GameObject&>;
    OnClickEventHandler CancelClickEvent;
    OnClickEventHandler YesClickEvent;
    OnClickEventHandler NoClickEvent;
    OnClickEventHandler OKClickEvent;
    OnClickEventHandler ResumeClickEvent;
    OnClickEventHandler ExitClickEvent;
    OnClickEventHandler SkipClickEvent;

    std::vector<std::shared_ptr<Sprite>> Characters;

    void DialogueShow(const std::string& Title, const std::string& Message, const std::vector<ButtonType>& Button);
    // The click handler of every dialog button: acts on the selected UI element's name.
    void OnClick();
    // Keeps a subscription to one of this dialog's events for as long as the dialog lives,
    // for callers that have no object of their own to hold it.
    void Keep(Subscription s) { kept_.push_back(std::move(s)); }

    void Awake() override;
    static void Reflect(TypeBuilder<Note>& t);

private:
    void Pressed(GameObject& button);
    std::vector<Subscription> wiring_;
    std::vector<Subscription> kept_;
    std::string pressed_;  // the button being pressed, when no event system selects it
    bool closing_ = false;
};
