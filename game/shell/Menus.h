#pragma once
// The menu scene's hub: requests the catalogue, logs in with a stored token or shows the
// start-up screen, and ends the guided tutorial when the app is paused or resumed.
// Its object is named "Menus"; every menu screen is its child.

#include <string>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Menus : public MenuScreen, public LoginReply, public ProfileReply {
public:
    Ref<GameObject> startupScene;
    Ref<GameObject> MainMenuScene;
    Ref<GameObject> loadingScreen;

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void LoginResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    static void Reflect(TypeBuilder<Menus>& t);

private:
    Ref<GameObject> genericButtons_, mainMenu_, logoCreation_, tutorialPanel_;
    // Erases the preference store and the login: the player is signed out on this device.
    void SignOutLocally();
};
