#pragma once
// AchievementsMenu: the achievements screen (object "Achievements"), opened over the main
// menu. One row a catalogue entry of the category "Achievements", each showing the entry's
// picture (downloaded the first time it is shown); OK closes it.

#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

class AchievementsMenu : public MenuScreen {
public:
    Ref<GameObject> rowTemplate;  // inactive; its clones are named after the entry's Id
    Ref<GameObject> ContentObj;
    Ref<Button> OkBtn;

    // Rebuilds the rows from the catalogue.
    void ShowAchievements();

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<AchievementsMenu>& t);
};
