#pragma once
// TrackSelection: the track selection screen of the menu scene (reached from the medical
// report). Each of its nine buttons sets up a practice race on its track (no fee, no
// prize, reported to nobody) and loads the venue's race scene.

#include "engine/core/Reflect.h"
#include "game/records/CurrentRaceBO.h"
#include "game/shell/MenuScreen.h"

class TrackSelection : public MenuScreen {
public:
    Ref<Button> AlMarmoom4KmBtn, AlMarmoom6KmBtn, AlMarmoom8KmBtn, AlWathba4KmBtn, AlWathba6KmBtn, AlWathba8KmBtn,
        AlRehma4KmBtn, AlRehma6KmBtn, AlRehma8KmBtn;
    Ref<Button> BackBtn;

    void SelectTrack(CurrentRaceBO::Track track);

    void Awake() override;
    void Start() override;
    static void Reflect(TypeBuilder<TrackSelection>& t);

private:
    Ref<GameObject> mainMenu_, genericButtons_, loading_;
};
