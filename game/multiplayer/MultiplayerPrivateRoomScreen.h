#pragma once
// MultiplayerPrivateRoomScreen: the room screen of private and custom play (object
// "PrivatePlayScreen"). It joins the lobby "Private" or "Custom", lists the custom rooms
// that have players, searches rooms by name or invitation code, and makes a room from a
// name, a track and a length. A room made or joined opens the waiting screen.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/shell/MenuScreen.h"

class Dropdown;
class InputField;
class Text;

class MultiplayerPrivateRoomScreen : public MenuScreen {
public:
    Ref<Text> Title;
    Ref<GameObject> content;  // the rows; its child "Default" is never touched
    Ref<GameObject> roomObj;  // the row template
    Ref<InputField> roomName, searchRoom;
    Ref<Dropdown> raceTrackType, raceTrackLength;
    Ref<Button> continueBtn, searchBtn, cancelBtn, backBtn;
    Ref<Text> VersionLbl;
    int RoomInviteCode = 0;
    std::vector<realtime::RoomEntry> rooms;
    std::string typedLobby;
    Ref<GameObject> loadingScreen;

    void OnContinue();
    void OnSearch();
    void OnCancel();
    void OnBack();
    void AddRow(const realtime::RoomEntry& room);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(TypeBuilder<MultiplayerPrivateRoomScreen>& t);

private:
    void ListUpdated();
    void JoinRow(const std::string& name);
    std::vector<GameObject*> Rows();
    std::vector<Subscription> service_;
    std::vector<Subscription> rowButtons_;
    Ref<GameObject> modeScreen_, waitingScreen_;
};
