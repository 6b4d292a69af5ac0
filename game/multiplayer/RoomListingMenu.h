#pragma once
// The online lobby scene's room list: RoomListingMenu keeps one RoomListing row per open
// room of the default lobby, RoomSearchHandler (on the same object) shows only the rows
// whose room name holds the search text. A row shows the room's name, its track and
// length ("AlWastba-6KM") and its players, and joins it for 500 coins.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/shell/MenuScreen.h"

class CreateRoomScript;
class InputField;
class Text;

class RoomListing : public MenuScreen {
public:
    Ref<Text> RoomName, CurrentMap, RoomPlayers;
    Ref<Button> JoinBtn;
    std::string currentRoom;
    std::string TrackName;  // the track key
    std::string TrackNo;    // the length digit
    std::int32_t numberOfStaminaSteps = 0;
    realtime::RoomEntry room;

    void SetRoomInfo(const realtime::RoomEntry& info);
    void PopulateRaceTrackNames(const std::string& name);
    void PopulateRaceTrackLength(const std::string& name);
    // Sets up the room's race and joins it (the coins are checked and confirmed before).
    void JoinRoomNow();

    void Awake() override;
    static void Reflect(TypeBuilder<RoomListing>& t);

private:
    void OnJoin();
    CreateRoomScript* Page() const;
};

class RoomListingMenu : public Behaviour {
public:
    Ref<GameObject> _RoomListing;  // the row template
    Ref<GameObject> Content;
    std::vector<Ref<RoomListing>> roomListings;

    // Brings the rows in line with the lobby's room list.
    void RoomListUpdated();

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<RoomListingMenu>& t);

private:
    Subscription list_;
};

class RoomSearchHandler : public Behaviour {
public:
    Ref<InputField> SearchInputField;
    std::string SearchInputFieldText;

    void SearchRooms();

    void Awake() override;
    static void Reflect(TypeBuilder<RoomSearchHandler>& t);

private:
    Subscription typed_;
};
