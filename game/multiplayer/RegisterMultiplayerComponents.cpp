/*
 * Enters the multiplayer behaviours in the component registry, each under a text name equal to its
 * class name and with Behaviour as its base.
 */
#include "engine/core/Reflect.h"
#include "game/multiplayer/ConnectToRealtime.h"
#include "game/multiplayer/CreateRoomScript.h"
#include "game/multiplayer/MatchMakingScreen.h"
#include "game/multiplayer/MultiPlayerScreen.h"
#include "game/multiplayer/Multiplayer.h"
#include "game/multiplayer/MultiplayerChatManager.h"
#include "game/multiplayer/MultiplayerMatchProfile.h"
#include "game/multiplayer/MultiplayerPrivateRoomScreen.h"
#include "game/multiplayer/PingStatusHandler.h"
#include "game/multiplayer/PlayerJoinedRoom.h"
#include "game/multiplayer/RoomListingMenu.h"
#include "game/multiplayer/TimerSync.h"
#include "game/multiplayer/VoiceIntegration.h"

// A new component needs its header included above and a line here. The compiler does not compare
// the text with the class, so after a class is renamed the two can differ unnoticed.
void RegisterMultiplayerComponents() {
    ComponentRegistry::Register<ConnectToRealtime, Behaviour>("ConnectToRealtime");
    ComponentRegistry::Register<MatchMakingScreen, Behaviour>("MatchMakingScreen");
    ComponentRegistry::Register<MultiPlayerScreen, Behaviour>("MultiPlayerScreen");
    ComponentRegistry::Register<MultiplayerChatManager, Behaviour>("MultiplayerChatManager");
    ComponentRegistry::Register<MultiplayerMatchProfile, Behaviour>("MultiplayerMatchProfile");
    ComponentRegistry::Register<MultiplayerPrivateRoomScreen, Behaviour>("MultiplayerPrivateRoomScreen");
    // EnsureIndicator also adds this component from code, by type and not by this name.
    ComponentRegistry::Register<PingStatusHandler, Behaviour>("PingStatusHandler");
    ComponentRegistry::Register<VoiceIntegration, Behaviour>("VoiceIntegration");
    ComponentRegistry::Register<CreateRoomScript, Behaviour>("CreateRoomScript");
    // This and the next two share the header RoomListingMenu.h but are separate components: one
    // sits on each row, the others together on the list's object.
    ComponentRegistry::Register<RoomListing, Behaviour>("RoomListing");
    ComponentRegistry::Register<RoomListingMenu, Behaviour>("RoomListingMenu");
    ComponentRegistry::Register<RoomSearchHandler, Behaviour>("RoomSearchHandler");
    ComponentRegistry::Register<PlayerJoinedRoom, Behaviour>("PlayerJoinedRoom");
    ComponentRegistry::Register<TimerSync, Behaviour>("TimerSync");
}
