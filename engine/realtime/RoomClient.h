#pragma once
// RoomClient: the realtime room service as the game sees it: connection, lobbies and room
// lists, rooms with options, player and room properties, remote calls, the master client,
// service time and ping, network-instantiated objects with state sync, synchronised scene
// loading, chat channels and voice frames, and an offline mode.
//
// Two backends sit behind it:
//   network: an ENet client of the room server (tools/roomserver), signed in with a ticket
//            from the game server;
//   offline: in process, a room of one, for every offline race: joins and creates succeed
//            at once, calls to all or to the master come back to this client, calls to
//            others go nowhere.
// Every callback is raised from Service(), which the game calls once a frame on the main
// thread, so handlers run between frames and never need a lock. Requests are never
// answered inside the call that made them, not even offline.
//
// Implemented: everything above, rejoin, expected-value property checks, buffered calls,
// interpolation of synced positions. Missing: a shared directory of several servers.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/realtime/Protocol.h"

namespace realtime {

struct Player {
    int actorNr = 0;
    std::string userId;
    std::string nickName;
    Value customProperties = Value::object();
    bool isInactive = false;
    bool isLocal = false;
};

struct RoomInfo {
    std::string name;
    std::string lobby;
    RoomOptions options;  // options.customRoomProperties holds the room's properties
    int masterClientId = 0;
    std::string scene;
    std::map<int, Player> players;  // by actor number, inactive players included
    int PlayerCount() const;        // active players
};

struct CallInfo {
    int sender = 0;
    std::string name;
    Value args;
    std::uint32_t viewId = 0;
};

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w

struct NetObject {
    std::uint32_t viewId = 0;
    int owner = 0;  // 0: the room's (stays when its creator leaves)
    std::string prefab;
    Vec3 position{};
    Quat rotation{0, 0, 0, 1};
    Value data;
    bool isMine = false;
};

struct ChatMessage {
    std::string userId;
    std::string nickName;
    std::string text;
    double serverTime = 0;
};

struct VoiceFrameInfo {
    int actorNr = 0;
    std::string userId;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> frame;
};

enum class ClientState { Disconnected, Connecting, SigningIn, ConnectedToMaster, Joining, Joined, Leaving };

enum class DisconnectCause {
    None,
    DisconnectByClient,
    CannotConnect,   // the server did not answer
    ConnectionLost,  // it stopped answering
    Refused,         // it closed the connection with a reason (RoomClient::LastRefusal)
};

struct ConnectSettings {
    std::string address;      // "host:port" of the room server
    std::string ticket;       // from the game server's room ticket endpoint
    std::string gameVersion;  // the application's version
    int connectTimeoutMs = 5000;
};

class RoomClient {
public:
    RoomClient();
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // ---- connection ------------------------------------------------------------------
    // Starts connecting; OnConnectedToMaster or OnDisconnected follows. Switches offline
    // mode off.
    void Connect(const ConnectSettings& settings);
    void Disconnect();
    // On: leaves any network connection and "connects" to the in-process service at once
    // (OnConnectedToMaster on the next Service). Off: leaves the offline room, if any.
    void SetOfflineMode(bool on);
    bool OfflineMode() const { return offline_; }
    // Delivers what arrived since the last call, as callbacks. Once a frame.
    void Service();
    ClientState State() const { return state_; }
    bool IsConnected() const;  // signed in (or offline), in a room or not
    bool InLobby() const { return inLobby_; }
    bool InRoom() const { return state_ == ClientState::Joined; }
    DisconnectCause LastDisconnectCause() const { return lastCause_; }
    const std::string& LastRefusal() const { return lastRefusal_; }
    Code LastRefusalCode() const { return lastRefusalCode_; }
    const std::string& UserId() const { return userId_; }
    const std::string& NickName() const { return nickName_; }
    // The offline service's player.
    void SetOfflineNickName(std::string nick) { offlineNick_ = std::move(nick); }

    // ---- lobbies ---------------------------------------------------------------------
    void JoinLobby(const std::string& lobby = "");
    void LeaveLobby();
    const std::string& Lobby() const { return lobby_; }
    // The lobby's rooms as last reported (removed rooms dropped).
    const std::vector<RoomEntry>& RoomList() const { return roomList_; }
    // Rooms of a lobby whose shown properties equal every entry of `filter`: OnRoomSearch.
    void FindRooms(const std::string& lobby, const Value& filter);

    // ---- rooms -----------------------------------------------------------------------
    void CreateRoom(const std::string& name, const RoomOptions& options, const std::string& lobby = "");
    void JoinRoom(const std::string& name);
    // Back into a room left inactive (or dropped) within its player time-to-live: same
    // actor number, same properties.
    void RejoinRoom(const std::string& name);
    void JoinOrCreateRoom(const std::string& name, const RoomOptions& options, const std::string& lobby = "");
    void JoinRandomRoom(const std::string& lobby = "", const Value& filter = Value::object(),
                        int expectedMaxPlayers = 0);
    void LeaveRoom(bool becomeInactive = false);
    const RoomInfo* CurrentRoom() const { return InRoom() ? &room_ : nullptr; }
    int LocalActorNr() const { return localActor_; }
    bool IsMasterClient() const { return InRoom() && room_.masterClientId == localActor_; }
    const Player* LocalPlayer() const;
    const Player* MasterClient() const;
    // Players in actor-number order (active only).
    std::vector<const Player*> PlayerList() const;
    void SetRoomOpen(bool open);
    void SetRoomVisible(bool visible);

    // ---- properties (a null value removes a key) ----------------------------------------
    // With `expected`, the change applies only if every expected key still holds that value
    // (a missing key counts as null); otherwise OnError(ExpectedValueDiffers).
    bool SetRoomProperties(const Value& props, const Value& expected = Value::object());
    bool SetPlayerProperties(int actorNr, const Value& props, const Value& expected = Value::object());
    bool SetLocalPlayerProperties(const Value& props) { return SetPlayerProperties(localActor_, props); }

    // ---- calls -----------------------------------------------------------------------
    // Buffered calls to others, all or all-via-server are kept by the room and replayed to
    // later joiners until their sender leaves for good. Unreliable calls may be lost but
    // never arrive out of order with each other.
    bool Call(const std::string& name, const Value& args, Target target, bool buffered = false, bool reliable = true,
              std::uint32_t viewId = 0);
    bool CallActors(const std::string& name, const Value& args, const std::vector<int>& actors, bool reliable = true);

    // ---- time --------------------------------------------------------------------------
    // The room server's clock in seconds, the same on every client to within half a round
    // trip. Offline: this process's clock.
    double ServerTime() const;
    // Round trip to the server in milliseconds (0 offline or before the first answer).
    int Ping() const { return rttMs_; }

    // ---- objects -----------------------------------------------------------------------
    // Creates an object on every client; returns its view id (0 when refused). Room objects
    // (master only) stay when their creator leaves; others go with their owner.
    std::uint32_t Instantiate(const std::string& prefab, const Vec3& position, const Quat& rotation,
                              const Value& data = nullptr, bool roomObject = false);
    void Destroy(std::uint32_t viewId);
    const std::map<std::uint32_t, NetObject>& Objects() const { return objects_; }
    // States sent per second per object (10..20; SendSync drops the calls in between).
    void SetSendRate(int hz);
    int SendRate() const { return sendRate_; }
    // Offers the owner's current pose; sent unreliably, in sequence, at the send rate.
    void SendSync(std::uint32_t viewId, const Vec3& position, const Quat& rotation);
    // A remote object's pose for now, interpolated between the states received, shown a
    // little in the past so there is always a state on either side. False when none came.
    bool Interpolated(std::uint32_t viewId, Vec3& position, Quat& rotation) const;

    // ---- scenes ------------------------------------------------------------------------
    // With it on, every client follows the master's scene loads (late joiners too).
    bool automaticallySyncScene = false;
    // The master loads a scene for the room; OnSceneLoad is raised here too.
    void LoadLevel(const std::string& scene);

    // ---- chat and voice ------------------------------------------------------------------
    void ChatSubscribe(const std::vector<std::string>& channels);
    void ChatUnsubscribe(const std::vector<std::string>& channels);
    bool ChatPublish(const std::string& channel, const std::string& text);
    // What this client has seen of a channel, the server's history first.
    const std::deque<ChatMessage>* ChatHistory(const std::string& channel) const;
    // Joins the voice room of that name ("" leaves). Frames are encoded voice (Opus).
    void JoinVoice(const std::string& voiceRoom);
    void SendVoiceFrame(const std::vector<std::uint8_t>& frame);

    // ---- callbacks (all from Service) ----------------------------------------------------------
    Event<> OnConnectedToMaster;
    Event<DisconnectCause> OnDisconnected;
    Event<> OnJoinedLobby;
    Event<> OnLeftLobby;
    Event<const std::vector<RoomEntry>&> OnRoomListUpdate;  // the changed rows
    Event<const std::vector<RoomEntry>&> OnRoomSearch;
    Event<> OnCreatedRoom;
    Event<Code, const std::string&> OnCreateRoomFailed;
    Event<> OnJoinedRoom;
    Event<Code, const std::string&> OnJoinRoomFailed;
    Event<Code, const std::string&> OnJoinRandomFailed;
    Event<> OnLeftRoom;
    Event<const Player&> OnPlayerEnteredRoom;  // rejoiners too
    Event<const Player&> OnPlayerLeftRoom;     // isInactive tells a drop within the time-to-live
    Event<const Player&> OnMasterClientSwitched;
    Event<const Value&> OnRoomPropertiesUpdate;
    Event<const Player&, const Value&> OnPlayerPropertiesUpdate;
    Event<const CallInfo&> OnCall;
    Event<const NetObject&> OnInstantiate;
    Event<std::uint32_t> OnDestroy;
    Event<const std::string&> OnSceneLoad;
    Event<const std::string&, const std::vector<ChatMessage>&> OnChatMessages;
    Event<const VoiceFrameInfo&> OnVoiceFrame;
    Event<Op, Code, const std::string&> OnError;  // any other refused request

    class Backend;

private:
    void SendOp(const Value& message, Channel channel = kReliable, bool reliable = true);
    void Local(std::function<void()> fn);
    void RunLocal();
    void Handle(int op, const Value& m);
    void HandleJoined(const Value& m);
    void ResetRoom();
    void LostConnection(DisconnectCause cause);
    void Fail(Op op, Code code, const std::string& why);  // raised on the next Service
    void RaiseFailure(Op op, Code code, const std::string& why);
    void PingNow();

    std::unique_ptr<Backend> backend_;
    bool offline_ = false;
    ClientState state_ = ClientState::Disconnected;
    DisconnectCause lastCause_ = DisconnectCause::None;
    std::string lastRefusal_;
    Code lastRefusalCode_{};
    std::string userId_, nickName_, offlineNick_ = "Player";
    std::string gameVersion_, ticket_;  // the ticket is kept for this connection only, never logged
    bool inLobby_ = false;
    std::string lobby_;
    std::vector<RoomEntry> roomList_;
    RoomInfo room_;
    int localActor_ = 0;
    int nextViewId_ = 1;
    std::map<std::uint32_t, NetObject> objects_;
    struct Sample {
        double time;
        Vec3 position;
        Quat rotation;
    };
    std::map<std::uint32_t, std::deque<Sample>> samples_;
    std::map<std::uint32_t, double> lastSent_;
    int sendRate_ = 15;
    std::map<std::string, std::deque<ChatMessage>> chat_;
    std::vector<std::string> channels_;
    std::string voiceRoom_;
    std::uint32_t voiceSeq_ = 0;
    std::vector<std::function<void()>> local_;
    // Clock: server time = local steady time + offset, from the best recent ping.
    double offsetMs_ = 0;
    int rttMs_ = 0;
    int bestRtt_ = 1 << 30;
    std::int64_t lastPing_ = 0;
    mutable double lastServerTime_ = 0;
};

// The process's room service client (offline until something connects it).
RoomClient& Network();

}  // namespace realtime
