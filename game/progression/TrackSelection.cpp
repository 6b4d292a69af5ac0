/*
 * Turns a press on one of nine track buttons into a loaded practice race. Awake finds the sibling
 * panels and binds the buttons, and Start resets the race information and switches to offline
 * mode. A press then runs SelectTrack, which sets up the race first and afterwards reads the scene
 * number from the shared race record.
 */
#include "game/progression/TrackSelection.h"

#include "engine/ui/UI.h"

#include "engine/core/SceneManager.h"
#include "game/race/RaceHooks.h"
#include "game/race/RaceSetup.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"

using Track = CurrentRaceBO::Track;

void TrackSelection::Reflect(TypeBuilder<TrackSelection>& t) {
    t.Field("AlMarmoom4KmBtn", &TrackSelection::AlMarmoom4KmBtn)
        .Field("AlMarmoom6KmBtn", &TrackSelection::AlMarmoom6KmBtn)
        .Field("AlMarmoom8KmBtn", &TrackSelection::AlMarmoom8KmBtn)
        .Field("AlWathba4KmBtn", &TrackSelection::AlWathba4KmBtn)
        .Field("AlWathba6KmBtn", &TrackSelection::AlWathba6KmBtn)
        .Field("AlWathba8KmBtn", &TrackSelection::AlWathba8KmBtn)
        .Field("AlRehma4KmBtn", &TrackSelection::AlRehma4KmBtn)
        .Field("AlRehma6KmBtn", &TrackSelection::AlRehma6KmBtn)
        .Field("AlRehma8KmBtn", &TrackSelection::AlRehma8KmBtn)
        .Field("BackBtn", &TrackSelection::BackBtn);
}

void TrackSelection::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    genericButtons_ = FindSibling("GenericButtons");
    loading_ = FindSibling("LoadingScene_2");
    const Ref<Button>* buttons[] = {&AlMarmoom4KmBtn, &AlMarmoom6KmBtn, &AlMarmoom8KmBtn,
                                    &AlWathba4KmBtn,  &AlWathba6KmBtn,  &AlWathba8KmBtn,
                                    &AlRehma4KmBtn,   &AlRehma6KmBtn,   &AlRehma8KmBtn};
    // The array order must follow the Track values, which count from 1. AlWathba4KmBtn at index 3,
    // for instance, selects the Track with value 4, so reordering either side sends players to the
    // wrong track.
    for (int i = 0; i < 9; ++i) {
        const auto track = static_cast<Track>(i + 1);
        Bind(*buttons[i], [this, track] { SelectTrack(track); });
    }
    Bind(BackBtn, [this] {
        Show(mainMenu_);
        Show(genericButtons_);
        Hide(Ref<GameObject>(&gameObject()));
    });
}

void TrackSelection::Start() {
    UserPrefs::ResetRaceInformation();
    RaceHooks::SetOfflineMode(true);
}

void TrackSelection::SelectTrack(Track track) {
    // The screen opens a race scene without a race of the career: it runs as a practice.
    if (!RaceSetup::SetUpPracticeRace(track)) return;
    ShowLoading(loading_, Localized("Loading Race Please Wait!", "Loading Race Please Wait!"));
    // The record is read without a null check, so this relies on a setup that returned true having
    // left one in place.
    SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
}
