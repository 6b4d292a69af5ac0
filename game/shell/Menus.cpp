#include "game/shell/Menus.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkConstants.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

using PT = ParseManager::ParserType;

void Menus::Reflect(TypeBuilder<Menus>& t) {
    t.Field("startupScene", &Menus::startupScene)
        .Field("MainMenuScene", &Menus::MainMenuScene)
        .Field("loadingScreen", &Menus::loadingScreen);
}

void Menus::Start() {
    ShellUi::EnsureTables();
    Localization::SetCurrentLanguage(PlayerPrefs::GetInt(UserPrefs::Keys::Language, 1) == 1 ? "ENGLISH" : "ARABIC");
    if (Transform* t = transform().Find("LoadingScene_2")) loadingScreen = &t->gameObject();
    ShellUi::Post(*this, std::nullopt, NetworkConstants::Store, PT::Store, true);
    if (UserPrefs::AuthToken.empty()) {
        if (startupScene) startupScene->SetActive(true);
        return;
    }
    if (UserPrefs::isNewInstance) {
        UserPrefs::isNewInstance = false;
        ShellUi::ShowLoading(loadingScreen.Get(), Constants::LoadingData);
        ShellUi::Post(*this, ServerRequests::Auth(), NetworkConstants::Login, PT::Login, true);
        return;
    }
    if (MainMenuScene) MainMenuScene->SetActive(true);
    if (Transform* t = transform().Find("GenericButtons")) t->gameObject().SetActive(true);
}

void Menus::SignOutLocally() {
    ShellUi::HideLoading(loadingScreen.Get());
    PlayerPrefs::DeleteAll();
    UserPrefs::AuthToken.clear();
    UserPrefs::UserId.clear();
    UserPrefs::SaveAccessToken();
    if (startupScene) startupScene->SetActive(true);
}

void Menus::LoginResponse(const std::string& result) {
    if (result == "true") {
        ShellUi::Post(*this, ServerRequests::UserProfile(true), NetworkConstants::UserProfile, PT::UserProfile, true);
        return;
    }
    SignOutLocally();
}

void Menus::UserProfileResponse(const std::string& result) {
    if (result != "true") {
        SignOutLocally();
        if (Localization::IsArabic())
            ShellUi::ShowOk(transform().parent() ? transform().parent() : &transform(),
                            Localization::GetTranslation(Constants::Error),
                            Localization::GetTranslation("Unable to Connect to the Server.Please Try Again Later!"));
        else
            ShellUi::ShowOk(&transform(), Constants::Error,
                            "Unable to Connect to the Server.\nPlease Try Again Later!");
        return;
    }
    ShellUi::HideLoading(loadingScreen.Get());
    if (Transform* t = transform().Find("MainMenu")) t->gameObject().SetActive(true);
    if (Transform* t = transform().Find("GenericButtons")) t->gameObject().SetActive(true);
    Transform* logo = transform().Find("LogoCreation");
    const bool logoShowing = logo && logo->gameObject().activeSelf();
    if (UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial && !logoShowing)
        if (Transform* t = transform().Find("TutorialPanel")) t->gameObject().SetActive(true);
}

void Menus::OnApplicationPause(bool /*paused*/) {
    // Leaving the app during the guided tutorial ends it for good, in either direction.
    if (UserPrefs::PlayerProfile) UserPrefs::PlayerProfile->isTutorial = false;
    PlayerPrefs::SetInt(UserPrefs::Keys::IsTutorial, 100);
    ShellUi::Post(*this, ServerRequests::UpdateTutorial(), NetworkConstants::UpdateTutorial, PT::Tutorial, false);
}
