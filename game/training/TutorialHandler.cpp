/*
 * Chooses on waking between a screen's tutorial hint and its info button, and reports the
 * tutorial's end to the server.
 */
#include "game/training/TutorialHandler.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"

namespace {
// A list too short for the index gives an empty Ref instead of a read past its end.
Ref<GameObject> Element(const std::vector<Ref<GameObject>>& list, std::size_t i) {
    return i < list.size() ? list[i] : Ref<GameObject>();
}
}  // namespace

void TutorialHandler::Reflect(TypeBuilder<TutorialHandler>& t) { t.Field("InfoButton", &TutorialHandler::InfoButton); }

void TutorialHandler::Awake() {
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!p || !p->isTutorial || PlayerPrefs::GetInt(UserPrefs::Keys::IsTutorial, 0) != 0) {
        Show(Element(InfoButton, 6));
        return;
    }
    Show(Element(InfoButton, 0));
    Hide(Element(InfoButton, 6));
    // Cleared in the shared profile, so a TutorialHandler that wakes later takes the branch above.
    p->isTutorial = false;
    UpdateTutorial();
}

void TutorialHandler::OnApplicationQuit() {
    // Awake tests for non-zero only.
    PlayerPrefs::SetInt(UserPrefs::Keys::IsTutorial, 100);
    if (UserPrefs::PlayerProfile) UserPrefs::PlayerProfile->isTutorial = false;
    UpdateTutorial();
}

void TutorialHandler::UpdateTutorial() { Send(ServerRequests::UpdateTutorial()); }
