#pragma once
// PlaceholderScreen: a menu screen that is still to come. It shows its name and a BACK
// button that closes it and brings the main menu back, so a player who opens it is never
// stuck behind it.

#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

class PlaceholderScreen : public MenuScreen {
public:
    Ref<Button> BackBtn;
    void Awake() override;
    static void Reflect(TypeBuilder<PlaceholderScreen>& t);

private:
    Ref<GameObject> mainMenu_;
};
