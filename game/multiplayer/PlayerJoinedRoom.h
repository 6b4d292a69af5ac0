#pragma once
// PlayerJoinedRoom: the room page of the online lobby scene (object "RoomCanvas"). It lists
// the players in the room and, when the master tops the room up, its computer camels, shows
// the room's venue, and starts the race the room's name carries when the page's waiting
// clock (TimerSync, on its child "MatchCountDown") runs out: every client sets the race up,
// and the master loads the race scene for the room.
//
// The master sends each computer camel as "SetBotsList" (to the others, buffered, so the
// records come first), then "AddPlayerListing"(i) to everyone, itself included, for the rows.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/shell/MenuScreen.h"

class Image;
class Text;
struct Sprite;
namespace realtime {
struct Player;
struct CallInfo;
}  // namespace realtime

class PlayerJoinedRoom : public MenuScreen {
public:
    Ref<GameObject> PlayersContent;
    Ref<GameObject> PlayerListing;  // the roster row template
    struct Row {
        Ref<GameObject> row;
        int actorNr = 0;  // 0: a computer camel
    };
    std::vector<Row> ConnectedPlayers;
    Ref<Image> RaceTypes;
    std::vector<std::shared_ptr<Sprite>> RacesImages;  // Al Marmoom, Al Wathba, Al Rehma
    Ref<GameObject> MatchCountDown, playersList, LoadingScreen;
    Ref<Text> RoomTitle;  // the room's own name, track and length

    void AddPlayerListing(const realtime::Player& player);
    void AddPlayerListing(int i);
    void SetBotsList(const std::string& data);
    void CreateBotsInRoom();
    void StartRace();
    void CheckRoomRaceTypes();
    void GetCurrentRoomPlayers();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<PlayerJoinedRoom>& t);

private:
    void OnCall(const realtime::CallInfo& call);
    void PlayerLeft(const realtime::Player& player);
    GameObject* NewRow(const std::string& name);
    std::vector<Subscription> service_;
    bool started_ = false;
    int botsFrom_ = 0;  // the master whose computer camels this client holds
};
