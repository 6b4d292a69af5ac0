#pragma once
// MultiPlayerScreen: the mode screen of the online lobby (object "MultiplayerScreen"). It
// connects to the room service when shown and offers three modes: quick (join the first
// room of the lobby "Custom" that has players, or make a quick room), private and custom
// (on to the room screen "PrivatePlayScreen"). A joined room opens the waiting screen.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/shell/MenuScreen.h"

class ConnectToRealtime;
class Image;
class Text;
struct Sprite;

class MultiPlayerScreen : public MenuScreen {
public:
    Ref<ConnectToRealtime> connectToRealtime;
    Ref<Button> quickPlay, privatePlay, customPlay, continueBtn, BackBtn;
    Ref<Image> selectedSprite;
    Ref<Text> info;
    std::vector<std::string> ModeInfo;  // by mode
    std::vector<std::shared_ptr<Sprite>> playNormalSprites, playSelectedSprites, ModeSprites;
    Ref<GameObject> loadingScreen;
    std::vector<realtime::RoomEntry> rooms;
    bool isJoiningRoom = false;

    static constexpr const char* QuickLobby = "Custom";

    void SelectMode(int mode);
    void RefreshMode();
    void OnContinue();
    void OnBack();
    void QuickLaunch();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<MultiPlayerScreen>& t);

private:
    Routine LaunchWhenNoListCame();
    void ReadRooms();
    void JoinFailed();
    // Continue was pressed in quick mode and no room was entered since.
    bool quickAsked_ = false;
    std::vector<Subscription> service_;
    Ref<GameObject> mainMenu_, roomScreen_, waitingScreen_;
};
