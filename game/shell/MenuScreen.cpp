/*
 * Gives screens null-tolerant helpers over the engine's buttons, objects, dialogs and requests.
 * Lookups return a Ref that may be empty, and the show, hide and bind helpers ignore an empty one,
 * so a screen with a missing object still runs. Button and field subscriptions collect in one
 * member list and end with the screen, which lets handlers capture it.
 */
#include "game/shell/MenuScreen.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/server/NetworkManager.h"
#include "game/server/ObjectPath.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

void MenuScreen::Bind(const Ref<Button>& button, std::function<void()> handler, Click click) {
    Button* b = button.Get();
    if (!b) return;
    bindings_.push_back(b->onClick.Subscribe([handler = std::move(handler), click] {
        if (click == Click::Sound) GameManager::PlayClick();
        handler();
    }));
}

void MenuScreen::KeepFreeOfWhiteSpace(const Ref<InputField>& field) {
    InputField* f = field.Get();
    if (!f) return;
    // The field is captured as a Ref and looked up again on each change, so the handler does
    // nothing once the field is gone.
    bindings_.push_back(f->onValueChanged.Subscribe([field](const std::string& s) {
        std::string clean = ShellUi::WithoutWhiteSpace(s);
        // Writing back only a changed text ends the chain if SetText raises the event again: "ab
        // c" becomes "abc", which passes through untouched.
        if (clean != s)
            if (InputField* g = field.Get()) g->SetText(clean);
    }));
}

Ref<GameObject> MenuScreen::Found(Transform* under, std::string_view path, const char* what) {
    if (under)
        if (Transform* t = under->Find(path)) return Ref<GameObject>(&t->gameObject());
    spdlog::warn("Screen \"{}\" has no {} \"{}\" (looked for {}/{})", ObjectPath(gameObject()), what, path,
                 under ? ObjectPath(under->gameObject()) : std::string("<no parent>"), path);
    return {};
}

Ref<GameObject> MenuScreen::FindSibling(std::string_view name) { return Found(transform().parent(), name, "sibling"); }

Ref<GameObject> MenuScreen::FindChild(std::string_view path) { return Found(&transform(), path, "child"); }

void MenuScreen::Show(const Ref<GameObject>& object, bool show) {
    if (GameObject* go = object.Get()) go->SetActive(show);
}

// This reads the object's own flag, so it can be true while a parent is inactive.
bool MenuScreen::IsShowing(const Ref<GameObject>& object) {
    GameObject* go = object.Get();
    return go && go->activeSelf();
}

void MenuScreen::SwitchTo(const Ref<GameObject>& other) {
    Show(other);
    gameObject().SetActive(false);
}

// A screen with no parent hosts its own dialogs.
Transform& MenuScreen::DialogParent() { return transform().parent() ? *transform().parent() : transform(); }

Note* MenuScreen::ShowDialog(Words title, Words message, std::vector<Note::ButtonType> buttons, Transform* parent) {
    return GameManager::CreateDialogue(parent ? parent : &DialogParent(), title.Text(), message.Text(), buttons);
}

void MenuScreen::ShowLoading(const Ref<GameObject>& overlay, const std::string& text) {
    ShellUi::ShowLoading(overlay.Get(), text);
}

void MenuScreen::HideLoading(const Ref<GameObject>& overlay) { ShellUi::HideLoading(overlay.Get()); }

// Passing this component and its object ties the request to the screen's life and names the
// receiver of the answer.
bool MenuScreen::Send(ServerRequests::Request request) {
    return NetworkManager::Send(*this, std::move(request), &gameObject());
}
