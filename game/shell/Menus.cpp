/*
 * Runs the start of the menu scene as a chain of server answers. Start asks for the catalogue and,
 * on a first start with a stored token, for the login; a good login asks for the profile, and a
 * good profile opens the menu at once or leaves Update to wait for the catalogue. A refusal at
 * either step signs the player out. An outage instead leads to RetryLogin, by timer or by the
 * dialog's Ok, which sends again what is still needed.
 */
#include "game/shell/Menus.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

void Menus::Reflect(TypeBuilder<Menus>& t) {
    t.Field("startupScene", &Menus::startupScene, Required)
        .Field("MainMenuScene", &Menus::MainMenuScene, Required)
        .Field("loadingScreen", &Menus::loadingScreen, Required);
}

void Menus::Start() {
    ShellUi::EnsureTables();
    // A missing preference reads as 1 and gives English; any value other than 1 gives Arabic.
    Localization::SetCurrentLanguage(PlayerPrefs::GetInt(UserPrefs::Keys::Language, 1) == 1 ? "ENGLISH" : "ARABIC");
    loadingScreen = FindChild("LoadingScene_2");
    genericButtons_ = FindChild("GenericButtons");
    mainMenu_ = FindChild("MainMenu");
    logoCreation_ = FindChild("LogoCreation");
    tutorialPanel_ = FindChild("TutorialPanel");
    // The tutorial's first panel says what to do and closes with its OK (or Enter, Escape).
    if (GameObject* panel = tutorialPanel_.Get())
        if (Transform* close = panel->transform().Find("CloseBtn"))
            Bind(Ref<Button>(close->gameObject().GetComponent<Button>()), [this] { Hide(tutorialPanel_); });
    // The catalogue is asked for before the token is looked at, so it also goes out when the
    // start-up screen is shown.
    Send(ServerRequests::Store());
    if (UserPrefs::AuthToken.empty()) {
        Show(startupScene);
        return;
    }
    // Clearing the flag makes a later Start that still finds it clear skip the login and go
    // straight to the menu.
    if (UserPrefs::isNewInstance) {
        UserPrefs::isNewInstance = false;
        ShowLoading(loadingScreen, Constants::LoadingData);
        Send(ServerRequests::Auth());
        return;
    }
    Show(MainMenuScene);
    Show(genericButtons_);
}

// DeleteAll erases every stored preference, the language choice included. The token and user id
// are emptied before SaveAccessToken, so it runs on the signed-out state.
void Menus::SignOutLocally() {
    HideLoading(loadingScreen);
    PlayerPrefs::DeleteAll();
    UserPrefs::AuthToken.clear();
    UserPrefs::UserId.clear();
    UserPrefs::SaveAccessToken();
    Show(startupScene);
}

void Menus::ServerUnreachable() {
    HideLoading(loadingScreen);
    spdlog::warn("Menus: the game server could not be reached; the login stays stored, trying again in {} s",
                 RetrySeconds);
    // The catalogue and the login can both fail in one outage; the second failure finds the dialog
    // set and raises no other.
    if (!unreachableDialog_) {
        // The Arabic dialog goes under the hub's parent, the English one under the hub.
        Note* note = ShowDialog(Words::ErrorTitle,
                                {"Unable to Connect to the Server.\nPlease Try Again Later!",
                                 "Unable to Connect to the Server.Please Try Again Later!"},
                                {Note::ButtonType::Ok}, Localization::IsArabic() ? &DialogParent() : &transform());
        if (note) {
            unreachableDialog_ = &note->gameObject();
            retryOnOk_ = note->OKClickEvent.Subscribe([this](GameObject&) { RetryLogin(); });
        }
    }
    // Cancelling first keeps one retry pending. Failures at 0 s and 1 s lead to a single retry at
    // 6 s, not to one at 5 s and another at 6 s.
    CancelInvoke(&Menus::RetryLogin);
    Invoke(&Menus::RetryLogin, RetrySeconds);
}

void Menus::RetryLogin() {
    // When Ok brings us here the timer is still running, and without this it would retry a second
    // time.
    CancelInvoke(&Menus::RetryLogin);
    if (GameObject* dialog = unreachableDialog_.Get()) {
        retryOnOk_.Reset();
        Object::Destroy(dialog);
    }
    // An empty Ref lets the next outage raise a new dialog.
    unreachableDialog_.Reset();
    // What did not get through: the catalogue, and the login while the menu is not up.
    if (UserPrefs::Store.empty()) Send(ServerRequests::Store());
    // With no token there is nothing to log in with, and a menu already showing means the login
    // got through.
    if (UserPrefs::AuthToken.empty() || IsShowing(mainMenu_)) return;
    ShowLoading(loadingScreen, Constants::LoadingData);
    Send(ServerRequests::Auth());
}

void Menus::LoginResponse(const std::string& result) {
    if (result == "true") {
        Send(ServerRequests::UserProfile(true));
        return;
    }
    SignOutLocally();
}

void Menus::UserProfileResponse(const std::string& result) {
    if (result != "true") {
        SignOutLocally();
        // The Arabic dialog goes under the hub's parent, the English one under the hub.
        ShowDialog(Words::ErrorTitle,
                   {"Unable to Connect to the Server.\nPlease Try Again Later!",
                    "Unable to Connect to the Server.Please Try Again Later!"},
                   {Note::ButtonType::Ok}, Localization::IsArabic() ? &DialogParent() : &transform());
        return;
    }
    // The profile has come but the catalogue request is unanswered, so the overlay stays up and
    // Update takes over. A profile arriving at 2 s sets the deadline to 12 s.
    if (!UserPrefs::catalogueAnswered) {
        waitingForCatalogue_ = true;
        catalogueWaitEnds_ =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<float>(CatalogueWaitSeconds));
        return;
    }
    ShowMainMenu();
}

void Menus::Update() {
    if (!waitingForCatalogue_) return;
    // The wait ends on an answer or at the deadline, whichever comes first.
    if (!UserPrefs::catalogueAnswered && std::chrono::steady_clock::now() < catalogueWaitEnds_) return;
    if (!UserPrefs::catalogueAnswered)
        spdlog::warn("Menus: no catalogue after {} s; the menu opens without it", CatalogueWaitSeconds);
    ShowMainMenu();
}

void Menus::ShowMainMenu() {
    // Clearing the flag first stops Update from opening the menu again next frame.
    waitingForCatalogue_ = false;
    HideLoading(loadingScreen);
    Show(mainMenu_);
    Show(genericButtons_);
    // The tutorial panel stays hidden while the logo creation screen is up.
    if (UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial && !IsShowing(logoCreation_))
        Show(tutorialPanel_);
}

// The profile may not have arrived yet, hence the check; the stored preference and the server are
// updated either way.
void Menus::OnApplicationPause(bool /*paused*/) {
    // Leaving the app during the guided tutorial ends it for good, in either direction.
    if (UserPrefs::PlayerProfile) UserPrefs::PlayerProfile->isTutorial = false;
    PlayerPrefs::SetInt(UserPrefs::Keys::IsTutorial, 100);
    Send(ServerRequests::UpdateTutorial());
}
