#pragma once
// CreateRoomScript: the online lobby scene's own page (object "CreateRoom"). It connects to
// the room service when the scene opens and joins the default lobby, whose rooms the
// RoomListingMenu below it lists; it makes a room from a typed name, a track and a length.
// Making or joining a race here costs 500 coins: they come off the header at once, and the
// game server is charged once the player is in the room; then the room page (RoomCanvas,
// PlayerJoinedRoom) takes over. A room that cannot be entered, or a charge the server
// refuses, gives the coins back and says so.
//
// Back asks, then leaves the room service and returns to the menu scene.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class ConnectToRealtime;
class Dropdown;
class InputField;
class Text;

class CreateRoomScript : public MenuScreen, public ProfileReply, public CurrencyFailureReply {
public:
    Ref<InputField> RoomName;
    Ref<Dropdown> RaceTrackType, RaceTrackLength;
    Ref<Button> CreateRoomBtn, BackBtn;
    std::string FinalRoomName;
    std::string RaceTrack;         // the track key; none until a track is picked
    std::string RaceLength = "4";  // the length selector's caption
    realtime::RoomOptions roomOptions;
    Ref<GameObject> RoomCanvas;  // the room page
    Ref<GameObject> loadingScreen;
    Ref<Text> lable;
    Ref<ConnectToRealtime> connectToRealtime;  // on the scene's canvas panel when unset

    static constexpr const char* kExitScene = "Do you really want to Exit Game?";

    void CreateRoomButtonEvent();
    void ChangeRaceTrack();
    void ChangeRaceTrackLength();
    const std::string& ReturnRaceTrack() const { return RaceTrack; }
    const std::string& ReturnRaceLength() const { return RaceLength; }

    // A row's join, confirmed and within the player's coins: the coins come off, the room
    // is joined, and the outcome is this page's to handle.
    void PayAndJoin(const std::string& roomName);

    // The answers of the charge: the profile read after it, or its refusal.
    void UserProfileResponse(const std::string& result) override;
    void UpdateCurrencyFailed() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<CreateRoomScript>& t);

private:
    enum class Entry { None, Creating, Joining };
    void ConfirmedCreate();
    void CreateRoom();
    void Entered();
    void EntryFailed();
    void OnBack();
    void Refuse(Words message);
    std::vector<Subscription> service_;
    std::vector<Subscription> selectors_;
    Entry entering_ = Entry::None;
    bool charging_ = false;
};
