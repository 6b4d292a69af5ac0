/*
 * Finds the main menu once in Awake, then binds BackBtn to hide this screen and show that menu.
 */
#include "game/shell/PlaceholderScreen.h"

#include "engine/ui/UI.h"

void PlaceholderScreen::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    Bind(BackBtn, [this] {
        Hide(Ref<GameObject>(&gameObject()));
        Show(mainMenu_);
    });
}

void PlaceholderScreen::Reflect(TypeBuilder<PlaceholderScreen>& t) { t.Field("BackBtn", &PlaceholderScreen::BackBtn); }
