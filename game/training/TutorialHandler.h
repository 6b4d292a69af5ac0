#pragma once
// TutorialHandler: the tutorial marker of a menu screen. While the player is still in the
// server's tutorial and this device has not ended it, its hint (InfoButton[0]) shows once
// and the tutorial is marked done on the server; otherwise the screen's info button
// (InfoButton[6]) shows. Quitting the game ends the tutorial on this device too.

#include <vector>

#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

class TutorialHandler : public MenuScreen {
public:
    std::vector<Ref<GameObject>> InfoButton;  // elements 0 (the hint) and 6 (the info button) are used

    void UpdateTutorial();
    void Awake() override;
    void OnApplicationQuit() override;
    static void Reflect(TypeBuilder<TutorialHandler>& t);
};
