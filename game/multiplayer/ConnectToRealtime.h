#pragma once
// ConnectToRealtime: the game's connection to the realtime room service, a component of the
// menu scene. The lobby screen asks it to connect each time it is shown; it fetches a
// ticket for the signed-in player from the game server, connects with it, and once the
// service admits the player publishes the player's level, camel and gear as player
// properties and raises OnNetworkConnected. A connection lost (or never made) while the
// lobby screens are up becomes an error dialog whose Ok leaves everything and brings the
// main menu back.
//
// The connection itself is the process's room client (realtime::Network()), so it outlives
// this component, its screens and the scene.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/realtime/Protocol.h"

namespace realtime {
enum class DisconnectCause;
}

class ConnectToRealtime : public Behaviour {
public:
    // The menu canvas: the lobby screens and the loading overlay are found under it.
    Ref<GameObject> Canvas;
    // The screen that must be showing for a new connection to publish the player and raise
    // OnNetworkConnected, and the screens on which a lost connection is reported. The menu
    // scene's lobby by default; the online lobby scene names its own.
    std::string ConnectScreen = "MultiplayerScreen";
    std::vector<std::string> LobbyScreens = {"MultiplayerScreen", "PrivatePlayScreen", "MatchMakingScreen"};
    // The scene the lost-connection dialog's Ok goes back to; -1: the menu scene's main menu
    // is shown in place of the lobby screens.
    int ExitScene = -1;
    // The client is ready for matchmaking.
    Event<> OnNetworkConnected;

    // Connects, or, when already connected, raises OnNetworkConnected at once.
    void ConnectToRealtimeServer();
    // The player left the lobby screens before the connection was made: a ticket still on
    // its way is not used.
    void CancelConnect() { cancelled_ = true; }

    // The player properties the room's other clients read: level, camel and gear in use,
    // picture address and a race number drawn afresh.
    static realtime::Value PlayerProperties();
    // The properties last published; they go with the player into each room it joins.
    inline static realtime::Value published = realtime::Value::object();

    static constexpr const char* UnableToConnect = "Unable to connect at this moment. Please try again later!";

    void Awake() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<ConnectToRealtime>& t);

private:
    Routine FetchTicketAndConnect();
    void ConnectedToMaster();
    void Disconnected();
    GameObject* Under(const char* name) const;
    std::vector<Subscription> service_;
    Subscription dialogOk_;
    bool fetching_ = false;
    bool cancelled_ = false;
};
