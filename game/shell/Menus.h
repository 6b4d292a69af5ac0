#pragma once
// The menu scene's hub: requests the catalogue, logs in with a stored token or shows the
// start-up screen, and ends the guided tutorial when the app is paused or resumed.
//
// Only a server that answers can refuse the stored login (then the player is signed out).
// When the server cannot be reached (for the catalogue or the login) the login stays
// stored: one dialog says so, its Ok tries again at once, and the hub tries again by itself
// every few seconds until it gets through.
// After a stored login the menu waits (under the loading overlay) for the catalogue as well,
// which goes out at the same moment: a screen opened from the menu before it came would
// show empty lists. A catalogue that never comes holds the menu back at most a few seconds.
// Its object is named "Menus"; every menu screen is its child.

#include <chrono>
#include <string>

#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Menus : public MenuScreen, public LoginReply, public ProfileReply, public UnreachableReply {
public:
    static constexpr float RetrySeconds = 5.0f;

    Ref<GameObject> startupScene;
    Ref<GameObject> MainMenuScene;
    Ref<GameObject> loadingScreen;

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void LoginResponse(const std::string& result) override;
    void UserProfileResponse(const std::string& result) override;
    void ServerUnreachable() override;
    void Update() override;
    static void Reflect(TypeBuilder<Menus>& t);

private:
    Ref<GameObject> genericButtons_, mainMenu_, logoCreation_, tutorialPanel_;
    // Erases the preference store and the login: the player is signed out on this device.
    void SignOutLocally();
    // Asks again for what the outage stopped: the catalogue, the login with the stored token.
    void RetryLogin();
    // Takes the overlay down and shows the main menu (with the tutorial's first panel).
    void ShowMainMenu();
    static constexpr float CatalogueWaitSeconds = 10.0f;
    bool waitingForCatalogue_ = false;
    // A network wait, so a real clock: at --speed 0 the game's own clock runs far ahead.
    std::chrono::steady_clock::time_point catalogueWaitEnds_{};
    Ref<GameObject> unreachableDialog_;
    Subscription retryOnOk_;
};
