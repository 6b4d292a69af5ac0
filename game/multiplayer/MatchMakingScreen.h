#pragma once
// MatchMakingScreen: the waiting room of the online lobby (object "MatchMakingScreen"). It
// lists the players in the room, shows the race the room's name carries and either the
// invitation code (private rooms, started by their master with at least two players) or a
// 30-second countdown shared through the room property "StartTime" (quick and custom
// rooms, which the master tops up with computer opponents). When the race starts the
// master closes the room and loads the race scene for everyone.
//
// MultiplayerChatManager, on the same object, carries the room's chat.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/realtime/Protocol.h"
#include "game/shell/MenuScreen.h"

class Image;
class InputField;
class Text;
struct Sprite;
namespace realtime {
struct Player;
struct CallInfo;
}  // namespace realtime

class MatchMakingScreen : public MenuScreen {
public:
    Ref<GameObject> playerRow;  // the roster row template
    Ref<GameObject> privateContent;
    Ref<GameObject> messageObj, contentChat;
    Ref<InputField> InputFieldChat;
    Ref<Button> privateInvite, privateStart, privateSend, BackBtn;
    Ref<GameObject> privateRoomInfo, privateRoomInfo2, privatePlayObj;
    std::vector<std::shared_ptr<Sprite>> trackSprites;
    std::string selectedName, selectedTrack, selectedLength, selectedCode;
    Ref<GameObject> loadingScreen;
    bool isStartGame = false;
    double startTime = 0;
    bool startTimer = false;
    Ref<Text> codeLbl;
    int MasterClientId = 0;
    bool isSentRequest = false;

    static constexpr double kWaitSeconds = 30;

    // The bot list message of the master; appended to UserPrefs::bots.
    void SetBotsList(const std::string& data);
    void SendMessageToChat(const std::string& message, Color colour);
    void AddPlayerRow(const realtime::Player& player);
    void FillWithBots();
    void StartRace();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<MatchMakingScreen>& t);

private:
    void OnCall(const realtime::CallInfo& call);
    void PlayerLeft(const realtime::Player& player);
    // The local player took the room over: it may start a private room, and says so.
    void MasterSwitched();
    void FillPlayerRow(const realtime::Player& player);
    GameObject* PlayerRowOf(int actorNr);
    void ReadStartTime();
    void OnInvite();
    void OnSend();
    void OnBack();
    std::vector<Subscription> service_;
    Subscription leaveAnswer_;
    int botsFrom_ = 0;  // the master whose bot list this client holds
    Ref<GameObject> modeScreen_;
};
