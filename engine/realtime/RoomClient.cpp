// RoomClient and its two backends.
//
// Index
//   1. Backends: the ENet client and the offline service
//   2. Connection and Service
//   3. Requests
//   4. Messages from the service
//   5. Time, sync and interpolation
#include "engine/realtime/RoomClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>

#include <spdlog/spdlog.h>

namespace realtime {

namespace {

// Milliseconds on the steady clock, which does not jump when the system's date is changed. Its
// zero point is arbitrary, so a value means something only as a difference or together with
// offsetMs_, which maps it onto the server's clock.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename E>
int I(E e) {
    return static_cast<int>(e);
}

}  // namespace

// Inactive players stay in the map, so players.size() can be larger than this. With three entries
// of which one is inactive, the result is 2.
int RoomInfo::PlayerCount() const {
    int n = 0;
    for (const auto& [nr, p] : players) n += p.isInactive ? 0 : 1;
    return n;
}

// ---- 1. Backends ---------------------------------------------------------------------------

class RoomClient::Backend {
public:
    // One event out of a backend. cause is read only for Disconnected, op and fields only for
    // Message. fields still holds the op at index 0, so the arguments start at index 1.
    struct Incoming {
        enum Kind { Connected, Disconnected, Message } kind = Message;
        DisconnectCause cause = DisconnectCause::None;
        int op = 0;
        Value fields;
    };
    // Send only queues: nothing is guaranteed to go out before Flush. Poll appends to out and
    // leaves what is already there. Close is for a last exchange before the backend is destroyed,
    // and must be called separately because the destructors do not call it.
    virtual ~Backend() = default;
    virtual void Send(const Value& message, Channel channel, bool reliable) = 0;
    virtual void Poll(std::vector<Incoming>& out) = 0;
    virtual void Flush() {}
    virtual void Close() {}
};

namespace {

using Incoming = RoomClient::Backend::Incoming;

// Where an outbox's packets go.
struct ToPeer {
    ENetPeer* peer;
    // ENet copies the data into the packet, so the caller may reuse its buffer at once. A
    // successful send hands the packet over to ENet. A failed one leaves it with us, and it would
    // leak without the destroy.
    void operator()(Channel ch, bool reliable, const std::uint8_t* data, std::size_t size) const {
        ENetPacket* p = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peer, ch, p) < 0) enet_packet_destroy(p);
    }
};

class EnetBackend final : public RoomClient::Backend {
public:
    // A constructor that fails part way leaves peer_ null and a Disconnected event in pending_.
    // The object remains usable: Send does nothing and the first Poll delivers the failure, so a
    // bad address and an unreachable server come to the game by the same path.
    explicit EnetBackend(const ConnectSettings& s) {
        static std::once_flag once;
        static bool ready = false;
        // ENet's start-up is for the whole process, so it runs once however many connections are
        // made. The result is kept as well: after a failed start each later backend fails in the
        // same way.
        std::call_once(once, [] { ready = enet_initialize() == 0; });
        if (!ready) {
            Fail("ENet could not start");
            return;
        }
        // The last colon separates host and port: "localhost:5000" gives the host "localhost" and
        // port 5000. Without a colon the port becomes -1 and is refused below, so the substr for
        // the host never sees npos.
        const auto colon = s.address.rfind(':');
        ENetAddress address{};
        int port = 0;
        try {
            port = colon == std::string::npos ? -1 : std::stoi(s.address.substr(colon + 1));
        } catch (const std::exception&) {
            // std::stoi throws for text that is not a number and for one too large for an int.
            // Both become -1, so the single range check below handles them together with 0 and
            // 65536.
            port = -1;
        }
        if (port <= 0 || port > 65535) {
            Fail("the room server address must be host:port");
            return;
        }
        // This looks the name up before it returns, so Connect can hold up its caller for as long
        // as the lookup takes.
        if (enet_address_set_host(&address, s.address.substr(0, colon).c_str()) != 0) {
            Fail("the room server's host name does not resolve");
            return;
        }
        address.port = static_cast<enet_uint16>(port);
        // A null address makes a host that accepts no incoming connections, and 1 is the only peer
        // it needs. The two zeros leave the bandwidth unlimited in both directions.
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        if (!host_) {
            Fail("cannot create a UDP socket");
            return;
        }
        host_->maximumPacketSize = Limits::kMaxServerPacketBytes + 64;
        // This only starts the handshake. The outcome arrives in Poll as a connect or disconnect
        // event. The last argument travels with the connect request, so the server can see the
        // protocol version before any message.
        peer_ = enet_host_connect(host_, &address, kChannelCount, kProtocolVersion);
        if (!peer_) {
            Fail("cannot start the connection");
            return;
        }
        // The setting is raised to at least 1000 ms, and the lower limit is capped at 3000 ms.
        // 10000 gives limits of 3000 and 10000; 500 gives 1000 for both. The 0 keeps ENet's
        // default for the retry limit. These limits hold for the whole connection, not just for
        // its start.
        const auto timeout = static_cast<enet_uint32>(std::max(1000, s.connectTimeoutMs));
        enet_peer_timeout(peer_, 0, std::min<enet_uint32>(timeout, 3000), timeout);
    }
    // The peer lives in memory that belongs to the host, so it has to be reset first. The reset
    // tells the server nothing; a proper goodbye is the work of Close, which must come before.
    ~EnetBackend() override {
        if (peer_) enet_peer_reset(peer_);
        if (host_) enet_host_destroy(host_);
    }

    // Messages wait in the outbox until Flush, the end of Service(): what the game sends in
    // one frame leaves as one packet a channel.
    void Send(const Value& message, Channel channel, bool reliable) override {
        // Messages sent before the connect event or after the loss are dropped, not kept for
        // later. RoomClient therefore sends its Hello only once it has seen Connected.
        if (!peer_ || !connected_) return;
        const auto bytes = Encode(message);
        out_.Add(channel, reliable, bytes.data(), bytes.size(), Sink());
    }

    // Failures noted by the constructor come out first, and they must, since a backend without a
    // host returns right after. The zero timeout means the loop takes what has already arrived and
    // does not wait.
    void Poll(std::vector<Incoming>& out) override {
        for (auto& e : pending_) out.push_back(std::move(e));
        pending_.clear();
        if (!host_) return;
        ENetEvent ev;
        while (host_ && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected_ = true;
                    out.push_back({Incoming::Connected});
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    // connected_ tells a server that was never reached from a connection that
                    // broke, so it has to be read before it is cleared below.
                    out.push_back({Incoming::Disconnected,
                                   connected_ ? DisconnectCause::ConnectionLost : DisconnectCause::CannotConnect});
                    // ENet has already reset the peer when it reports this event. Dropping the
                    // pointer makes later sends and flushes do nothing, and the outbox is emptied
                    // because its messages have no receiver left. The return makes Disconnected
                    // the last event of the batch.
                    peer_ = nullptr;
                    out_.Clear();
                    connected_ = false;
                    return;
                case ENET_EVENT_TYPE_RECEIVE: {
                    std::string why;
                    // One packet can carry several messages. They are appended to out as they are
                    // decoded, so those that precede a bad one are still delivered. Returning
                    // false from the callback marks the packet as not whole.
                    const bool whole = ForEachMessage(
                        ev.packet->data, ev.packet->dataLength, [&](const std::uint8_t* data, std::size_t size) {
                            auto m = DecodeServerMessage(data, size, &why);
                            if (!m) return false;
                            out.push_back({Incoming::Message, DisconnectCause::None, m->op, std::move(m->fields)});
                            return true;
                        });
                    // A received packet belongs to us and must be freed. This has to come after
                    // the decoding, which reads straight from the packet's data.
                    enet_packet_destroy(ev.packet);
                    if (!whole) why = "not a well-formed message";
                    if (!why.empty()) spdlog::warn("room service: dropped a malformed message ({})", why);
                    break;
                }
                default:
                    break;
            }
        }
    }

    // Two steps: the outbox hands its collected messages to ENet, then ENet puts them on the wire.
    // Without the second they would wait until the next time the host is serviced.
    void Flush() override {
        if (peer_) out_.Flush(Sink());
        if (host_) enet_host_flush(host_);
    }

    // Blocks the caller for up to about half a second, in waits of 10 ms, until the server
    // confirms. Messages that arrive meanwhile are freed unread, so no handler hears of them. If
    // the connection was never made there is nothing to say goodbye to and it returns at once.
    void Close() override {
        if (peer_ && connected_) {
            out_.Flush(Sink());
            // The goodbye goes after everything sent before it has arrived: ENet drops the
            // packets a peer has received but not yet handed on when a disconnect comes in
            // the same datagram, so a player's last call (its finish, leaving the room)
            // would be lost. The wait is bounded; if the server does not answer in time it
            // notices the silence within seconds.
            enet_peer_disconnect_later(peer_, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            ENetEvent event;
            while (std::chrono::steady_clock::now() < until) {
                const int r = enet_host_service(host_, &event, 10);
                if (r < 0) break;
                if (r == 0) continue;
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
            }
        }
    }

private:
    // The event is queued instead of raised because this runs inside the constructor, and so
    // inside RoomClient::Connect. The game hears of it at the next Service.
    void Fail(const std::string& why) {
        spdlog::warn("room service: {}", why);
        pending_.push_back({Incoming::Disconnected, DisconnectCause::CannotConnect});
    }
    // Built anew for each use so that it holds the current peer_. The callers check peer_ first;
    // the sink itself does not.
    ToPeer Sink() const { return {peer_}; }
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    Outbox out_;
    bool connected_ = false;
    std::vector<Incoming> pending_;
};

// The in-process service of offline mode: it answers like the room server would for a
// room that only this client is in.
class OfflineBackend final : public RoomClient::Backend {
public:
    // Connected is queued at once, so offline mode goes through the same Hello and Welcome steps
    // as a real connection. Replies pile up in out_ until Poll, which means no handler runs inside
    // Send.
    explicit OfflineBackend(std::string nick) : nick_(std::move(nick)) { out_.push_back({Incoming::Connected}); }

    void Send(const Value& m, Channel, bool) override {
        const int op = m[0].get<int>();
        // Puts the op in front of the fields to give the layout Handle reads: LobbyJoined for
        // "main" becomes [op, "main"], with the name at index 1.
        auto reply = [&](Sv sv, Value fields) {
            fields.insert(fields.begin(), I(sv));
            out_.push_back({Incoming::Message, DisconnectCause::None, I(sv), std::move(fields)});
        };
        auto error = [&](Code code, const std::string& why) { reply(Sv::Error, {op, I(code), why}); };
        const double now = static_cast<double>(NowMs());
        switch (static_cast<Op>(op)) {
            case Op::Hello:
                // The time sent is this process's own steady clock, so the offset that RoomClient
                // works out from it is close to zero.
                reply(Sv::Welcome, {"offline", nick_, static_cast<std::int64_t>(now)});
                break;
            case Op::Ping:
                reply(Sv::Pong, {m[1], static_cast<std::int64_t>(now)});
                break;
            case Op::JoinLobby:
                reply(Sv::LobbyJoined, {m[1]});
                break;
            case Op::LeaveLobby:
                reply(Sv::LobbyLeft, Value::array());
                break;
            case Op::FindRooms:
                reply(Sv::SearchResult, {m[1], Value::array()});
                break;
            case Op::CreateRoom:
            case Op::JoinOrCreate:
            case Op::JoinRoom:
            case Op::JoinRandom: {
                // Returning the result of error() is only a short way out of the switch; both
                // return void. The room that the client is already in stays as it was.
                if (inRoom_) return error(Code::AlreadyInRoom, "Already in a room; leave it first");
                const bool creates = op == I(Op::CreateRoom) || op == I(Op::JoinOrCreate);
                // A JoinRandom message has the lobby at index 1, not a room name, so it must not
                // be read as one. It and an empty name both get the fixed name below.
                std::string name = op == I(Op::JoinRandom) ? "" : m[1].get<std::string>();
                if (name.empty()) name = "offline room";
                RoomOptions options;
                if (creates) {
                    if (auto o = DecodeOptions(m[3], nullptr)) options = *o;
                }
                // A join starts with the room options' properties and an empty player map. This is
                // where values left over from an earlier room go away, since LeaveRoom only clears
                // the flag.
                props_ = options.customRoomProperties;
                playerProps_ = Value::object();
                inRoom_ = true;
                // RoomCreated must come before Joined, so that OnCreatedRoom is raised before
                // OnJoinedRoom.
                if (creates) reply(Sv::RoomCreated, {name});
                const Value desc = {{"name", name},
                                    {"lobby", creates ? m[2] : Value("")},
                                    {"scene", ""},
                                    {"options", EncodeOptions(options)}};
                // The two 1s are this client's actor number and the master client's. The only
                // player is both, and the other cases here rely on that number.
                reply(Sv::Joined,
                      {desc, 1, 1, Value::array({EncodeActor({1, "offline", nick_, Value::object(), false})})});
                break;
            }
            case Op::LeaveRoom:
                inRoom_ = false;
                reply(Sv::Left, Value::array());
                break;
            case Op::SetRoomProps:
                // The check covers the whole message: if one expected value differs, none of the
                // changes is applied and the caller gets an error in place of the update.
                if (!ExpectedValuesHold(props_, m[2]))
                    return error(Code::ExpectedValueDiffers, "The room's properties changed meanwhile");
                ApplyChanges(props_, m[1]);
                reply(Sv::RoomProps, {m[1], 1});
                break;
            case Op::SetPlayerProps:
                if (m[1].get<int>() != 1) return error(Code::NotAllowed, "No such player in the room");
                if (!ExpectedValuesHold(playerProps_, m[3]))
                    return error(Code::ExpectedValueDiffers, "The player's properties changed meanwhile");
                ApplyChanges(playerProps_, m[2]);
                reply(Sv::PlayerProps, {1, m[2], 1});
                break;
            case Op::Call: {
                // A call is echoed only if its target includes the sender. RoomClient turns All
                // into Others before sending, because it has already queued its own copy, so such
                // a call gets no echo and is heard once. An explicit actor list counts if it
                // contains 1.
                const auto target = static_cast<Target>(m[1].get<int>());
                bool toMe = target == Target::AllViaServer || target == Target::MasterClient || target == Target::All;
                if (target == Target::Actors)
                    for (const auto& a : m[2]) toMe |= a.get<int>() == 1;
                if (toMe) reply(Sv::Call, {1, m[4], m[5], m[6]});
                break;
            }
            case Op::SetRoomState:
                reply(Sv::RoomState, {m[1], m[2]});
                break;
            case Op::ChatSubscribe:
                // Each channel gets its own reply with the lines kept so far, even when there are
                // none. The flag true marks them as history; a newly published line is sent with
                // false.
                for (const auto& c : m[1]) {
                    const auto name = c.get<std::string>();
                    subscribed_.insert(name);
                    Value h = Value::array();
                    for (const auto& msg : history_[name]) h.push_back(msg);
                    reply(Sv::ChatMessages, {name, h, true});
                }
                break;
            case Op::ChatUnsubscribe:
                for (const auto& c : m[1]) subscribed_.erase(c.get<std::string>());
                break;
            case Op::ChatPublish: {
                const auto channel = m[1].get<std::string>();
                if (!subscribed_.count(channel))
                    return error(Code::NotAllowed, "Subscribe to the channel before writing to it");
                Value msg = Value::array({"offline", nick_, m[2], static_cast<std::int64_t>(now)});
                // Lines outlive an unsubscribe, which only removes the name from subscribed_. When
                // the limit is passed the oldest line goes, so a later subscriber gets the most
                // recent ones.
                auto& h = history_[channel];
                h.push_back(msg);
                if (h.size() > Limits::kChatHistory) h.pop_front();
                reply(Sv::ChatMessages, {channel, Value::array({msg}), false});
                break;
            }
            default:
                break;  // objects, sync, scenes and voice have nobody else to reach
        }
    }
    void Poll(std::vector<Incoming>& out) override {
        for (auto& e : out_) out.push_back(std::move(e));
        out_.clear();
    }

private:
    std::string nick_;
    std::vector<Incoming> out_;
    bool inRoom_ = false;
    Value props_ = Value::object(), playerProps_ = Value::object();
    std::set<std::string> subscribed_;
    std::map<std::string, std::deque<Value>> history_;
};

}  // namespace

// ---- 2. Connection and Service -------------------------------------------------------------

RoomClient::RoomClient() = default;

// Close sends what is waiting and says goodbye, which can take up to half a second. Events still
// queued in local_ are dropped without being raised.
RoomClient::~RoomClient() {
    if (backend_) backend_->Close();
}

bool RoomClient::IsConnected() const {
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joining ||
           state_ == ClientState::Joined || state_ == ClientState::Leaving;
}

// Returns without knowing whether the connection works; the outcome is raised from Service. An
// existing connection is closed first, without an OnDisconnected for it. state_ is set after
// ResetRoom, which may change it. bestRtt_ starts huge so that the first Pong is sure to set the
// clock.
void RoomClient::Connect(const ConnectSettings& settings) {
    if (backend_) {
        backend_->Close();
        backend_.reset();
    }
    offline_ = false;
    ResetRoom();
    inLobby_ = false;
    lastRefusal_.clear();
    lastCause_ = DisconnectCause::None;
    bestRtt_ = 1 << 30;
    rttMs_ = 0;
    state_ = ClientState::Connecting;
    gameVersion_ = settings.gameVersion;
    ticket_ = settings.ticket;
    backend_ = std::make_unique<EnetBackend>(settings);
}

// The state is already changed when this returns, but OnDisconnected waits for RunLocal. When
// called from a handler inside Service it is normally raised before that Service returns. Leaving
// offline mode this way raises nothing.
void RoomClient::Disconnect() {
    if (!backend_) return;
    backend_->Close();
    backend_.reset();
    const bool wasOffline = offline_;
    offline_ = false;
    ResetRoom();
    inLobby_ = false;
    state_ = ClientState::Disconnected;
    lastCause_ = DisconnectCause::DisconnectByClient;
    if (!wasOffline) Local([this] { OnDisconnected.Invoke(DisconnectCause::DisconnectByClient); });
}

// Switching in either direction ends the current connection and room without an event. Turning it
// on leads to OnConnectedToMaster at the next Service. The requested state is lost again on
// Connect and Disconnect, which both clear offline_.
void RoomClient::SetOfflineMode(bool on) {
    if (on == offline_) return;
    if (backend_) {
        backend_->Close();
        backend_.reset();
    }
    ResetRoom();
    inLobby_ = false;
    offline_ = on;
    state_ = ClientState::Disconnected;
    if (on) {
        state_ = ClientState::Connecting;
        ticket_.clear();
        backend_ = std::make_unique<OfflineBackend>(offlineNick_);
    }
}

// Queues an event this client raises itself. Requests use it so that no handler runs inside the
// request: the caller gets its return value, such as a new view id, before the event arrives.
void RoomClient::Local(std::function<void()> fn) { local_.push_back(std::move(fn)); }

// The list is moved out before it runs because handlers may add to local_, which would break a
// loop over it. What they add runs in the next round. The limit of 16 stops handlers that keep
// queueing from hanging the frame; the rest waits for the next call.
void RoomClient::RunLocal() {
    for (int round = 0; round < 16 && !local_.empty(); ++round) {
        auto work = std::move(local_);
        local_.clear();
        for (auto& fn : work) fn();
    }
}

// Must be called regularly, normally once a frame: it receives, raises the events, sends pings and
// flushes what was sent. Offline, one call can go all the way: round one sees Connected and sends
// Hello, round two gets Welcome, and a room created in that handler is joined in round three.
void RoomClient::Service() {
    // What this client answered itself since the last call comes before anything the server
    // sent since: a call to all made before a call through the server is heard first, however
    // quickly the server answers.
    RunLocal();
    // Answers to requests made inside a handler (the offline service answers at once) are
    // delivered in the same call.
    for (int round = 0; round < 16 && backend_; ++round) {
        // The batch is local, so the event being handled stays alive even if a handler destroys
        // the backend.
        std::vector<Backend::Incoming> in;
        backend_->Poll(in);
        if (in.empty()) break;
        for (auto& e : in) {
            if (!backend_) break;  // a handler disconnected
            switch (e.kind) {
                case Backend::Incoming::Connected:
                    state_ = ClientState::SigningIn;
                    SendOp(Value::array({I(Op::Hello), kProtocolVersion, gameVersion_, ticket_}));
                    // Alone in its packet, so a server of another protocol version can
                    // still read it and say why it refuses.
                    backend_->Flush();
                    break;
                case Backend::Incoming::Disconnected:
                    // A refusal comes as a message before the connection closes. If one was
                    // stored, Refused is reported instead of the transport's cause, which would
                    // say only that the connection ended.
                    LostConnection(lastRefusal_.empty() ? e.cause : DisconnectCause::Refused);
                    break;
                case Backend::Incoming::Message:
                    Handle(e.op, e.fields);
                    break;
            }
        }
    }
    // Answers this client gives itself (calls to all, its own objects, scene loads), in
    // the order they were made; handlers may queue more.
    RunLocal();
    // One ping a second, and only after sign-in. This comes after the handlers because they may
    // have disconnected, and before the flush so that the ping leaves in the same call.
    if (backend_ && !offline_ && IsConnected() && NowMs() - lastPing_ >= 1000) PingNow();
    if (backend_) backend_->Flush();
}

// The backend is dropped without Close since there is nobody left to say goodbye to. The event
// comes last: a handler that calls Connect starts from a clean state, and nothing here overwrites
// what it sets.
void RoomClient::LostConnection(DisconnectCause cause) {
    backend_.reset();
    ResetRoom();
    inLobby_ = false;
    state_ = ClientState::Disconnected;
    lastCause_ = cause;
    OnDisconnected.Invoke(cause);
}

// Forgets the room and all that hangs on it but keeps the connection, so a room state falls back
// to ConnectedToMaster. Callers that are ending the connection must set state_ after this call.
void RoomClient::ResetRoom() {
    room_ = RoomInfo{};
    localActor_ = 0;
    objects_.clear();
    samples_.clear();
    lastSent_.clear();
    nextViewId_ = 1;
    if (state_ == ClientState::Joined || state_ == ClientState::Joining || state_ == ClientState::Leaving)
        state_ = ClientState::ConnectedToMaster;
}

void RoomClient::SendOp(const Value& message, Channel channel, bool reliable) {
    if (backend_) backend_->Send(message, channel, reliable);
}

// Turns down a request without asking the server. The failure goes through the local queue and so
// reaches the game from Service, through the same events as an error sent by the server.
void RoomClient::Fail(Op op, Code code, const std::string& why) {
    Local([this, op, code, why] { RaiseFailure(op, code, why); });
}

// Failures of the four ways into a room have their own events, and all others go to OnError.
// JoinOrCreate shares the event of JoinRoom, and so does RejoinRoom, which sends the same op.
void RoomClient::RaiseFailure(Op op, Code code, const std::string& why) {
    switch (op) {
        case Op::CreateRoom:
            OnCreateRoomFailed.Invoke(code, why);
            break;
        case Op::JoinRoom:
        case Op::JoinOrCreate:
            OnJoinRoomFailed.Invoke(code, why);
            break;
        case Op::JoinRandom:
            OnJoinRandomFailed.Invoke(code, why);
            break;
        default:
            OnError.Invoke(op, code, why);
            break;
    }
}

void RoomClient::PingNow() {
    lastPing_ = NowMs();
    // The server returns this time unchanged in its Pong, so the round trip is worked out from one
    // clock and no list of open pings is needed.
    SendOp(Value::array({I(Op::Ping), lastPing_}));
}

// ---- 3. Requests ---------------------------------------------------------------------------

void RoomClient::JoinLobby(const std::string& lobby) {
    if (!IsConnected()) return Fail(Op::JoinLobby, Code::NotSignedIn, "Not connected");
    if (!ValidName(lobby, true)) return Fail(Op::JoinLobby, Code::BadMessage, "Not a valid lobby name");
    SendOp(Value::array({I(Op::JoinLobby), lobby}));
}

void RoomClient::LeaveLobby() {
    if (inLobby_) SendOp(Value::array({I(Op::LeaveLobby)}));
}

void RoomClient::FindRooms(const std::string& lobby, const Value& filter) {
    if (!IsConnected()) return Fail(Op::FindRooms, Code::NotSignedIn, "Not connected");
    SendOp(Value::array({I(Op::FindRooms), lobby, filter.is_object() ? filter : Value::object()}));
}

namespace {
// On failure the reason is written to why, and the comma operator makes the statement return
// false. The texts repeat the limits as numbers, so they have to be changed along with the
// constants.
bool OptionsFit(const RoomOptions& o, std::string& why) {
    if (o.maxPlayers < 0 || o.maxPlayers > Limits::kMaxPlayersPerRoom)
        return why = "the maximum players must be 0 to 32", false;
    if (o.playerTtlMs < 0 || o.playerTtlMs > Limits::kMaxTtlMs || o.emptyRoomTtlMs < 0 ||
        o.emptyRoomTtlMs > Limits::kMaxTtlMs)
        return why = "a time-to-live must be 0 to 300000 ms", false;
    return true;
}
}  // namespace

void RoomClient::CreateRoom(const std::string& name, const RoomOptions& options, const std::string& lobby) {
    std::string why;
    if (state_ != ClientState::ConnectedToMaster)
        return Fail(Op::CreateRoom, Code::NotAllowed, "Not ready to create a room");
    if ((!name.empty() && !ValidName(name)) || !ValidName(lobby, true))
        return Fail(Op::CreateRoom, Code::BadMessage, "Not a valid room or lobby name");
    if (!OptionsFit(options, why)) return Fail(Op::CreateRoom, Code::BadMessage, why);
    // Set before the answer is known, so a second request made meanwhile is turned down by the
    // check above. An Error for this op puts the state back; Joined moves it on.
    state_ = ClientState::Joining;
    SendOp(Value::array({I(Op::CreateRoom), name, lobby, EncodeOptions(options)}));
}

void RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options, const std::string& lobby) {
    std::string why;
    if (state_ != ClientState::ConnectedToMaster)
        return Fail(Op::JoinOrCreate, Code::NotAllowed, "Not ready to join a room");
    if (!ValidName(name) || !ValidName(lobby, true))
        return Fail(Op::JoinOrCreate, Code::BadMessage, "Not a valid room or lobby name");
    if (!OptionsFit(options, why)) return Fail(Op::JoinOrCreate, Code::BadMessage, why);
    state_ = ClientState::Joining;
    SendOp(Value::array({I(Op::JoinOrCreate), name, lobby, EncodeOptions(options)}));
}

void RoomClient::JoinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster)
        return Fail(Op::JoinRoom, Code::NotAllowed, "Not ready to join a room");
    if (!ValidName(name)) return Fail(Op::JoinRoom, Code::BadMessage, "Not a valid room name");
    state_ = ClientState::Joining;
    // The last field tells a fresh join from a return to a room: false here, true in RejoinRoom.
    // The two are otherwise the same.
    SendOp(Value::array({I(Op::JoinRoom), name, false}));
}

void RoomClient::RejoinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster)
        return Fail(Op::JoinRoom, Code::NotAllowed, "Not ready to join a room");
    if (!ValidName(name)) return Fail(Op::JoinRoom, Code::BadMessage, "Not a valid room name");
    state_ = ClientState::Joining;
    SendOp(Value::array({I(Op::JoinRoom), name, true}));
}

void RoomClient::JoinRandomRoom(const std::string& lobby, const Value& filter, int expectedMaxPlayers) {
    if (state_ != ClientState::ConnectedToMaster)
        return Fail(Op::JoinRandom, Code::NotAllowed, "Not ready to join a room");
    state_ = ClientState::Joining;
    SendOp(Value::array(
        {I(Op::JoinRandom), lobby, filter.is_object() ? filter : Value::object(), std::max(0, expectedMaxPlayers)}));
}

// The room's data stays readable until the server's Left arrives. In the meantime Handle ignores
// room messages, because the state is no longer Joined.
void RoomClient::LeaveRoom(bool becomeInactive) {
    if (!InRoom()) return;
    state_ = ClientState::Leaving;
    SendOp(Value::array({I(Op::LeaveRoom), becomeInactive}));
}

// Null outside a room, and also while the number is not in the player list. The pointer leads into
// room_.players, so do not keep it past a Service call: the player may leave or the room be reset.
const Player* RoomClient::LocalPlayer() const {
    auto it = room_.players.find(localActor_);
    return InRoom() && it != room_.players.end() ? &it->second : nullptr;
}

const Player* RoomClient::MasterClient() const {
    auto it = room_.players.find(room_.masterClientId);
    return InRoom() && it != room_.players.end() ? &it->second : nullptr;
}

std::vector<const Player*> RoomClient::PlayerList() const {
    std::vector<const Player*> out;
    if (!InRoom()) return out;
    for (const auto& [nr, p] : room_.players)
        if (!p.isInactive) out.push_back(&p);
    return out;
}

void RoomClient::SetRoomOpen(bool open) {
    // The message carries both flags, so the one that is not changing is sent with its present
    // value. The local copy changes only when the server's RoomState comes back.
    if (IsMasterClient()) SendOp(Value::array({I(Op::SetRoomState), open, room_.options.isVisible}));
}

void RoomClient::SetRoomVisible(bool visible) {
    if (IsMasterClient()) SendOp(Value::array({I(Op::SetRoomState), room_.options.isOpen, visible}));
}

namespace {
// Checks a map of changes on its own, without counting what the room or player already holds. The
// value limit is on the encoded size, so it covers nested content too.
bool PropsFit(const Value& props, std::string& why) {
    if (!props.is_object()) return why = "properties must be a map", false;
    if (props.size() > Limits::kMaxProperties) return why = "too many properties (at most 64)", false;
    for (const auto& [k, v] : props.items()) {
        if (k.empty() || k.size() > Limits::kMaxKeyBytes) return why = "a property key must be 1 to 32 bytes", false;
        if (EncodedSize(v) > Limits::kMaxPropertyBytes)
            return why = "the property \"" + k + "\" is larger than 1024 bytes", false;
    }
    return true;
}
}  // namespace

// True means the request was sent, not that it was accepted. The local properties change only when
// the server's RoomProps arrives. If an expected value no longer holds, the refusal comes through
// OnError.
bool RoomClient::SetRoomProperties(const Value& props, const Value& expected) {
    std::string why;
    if (!InRoom()) return Fail(Op::SetRoomProps, Code::NotInRoom, "Not in a room"), false;
    if (!PropsFit(props, why) || !PropsFit(expected, why)) return Fail(Op::SetRoomProps, Code::TooMuch, why), false;
    SendOp(Value::array({I(Op::SetRoomProps), props, expected}));
    return true;
}

bool RoomClient::SetPlayerProperties(int actorNr, const Value& props, const Value& expected) {
    std::string why;
    if (!InRoom()) return Fail(Op::SetPlayerProps, Code::NotInRoom, "Not in a room"), false;
    if (!PropsFit(props, why) || !PropsFit(expected, why)) return Fail(Op::SetPlayerProps, Code::TooMuch, why), false;
    SendOp(Value::array({I(Op::SetPlayerProps), std::max(0, actorNr), props, expected}));
    return true;
}

bool RoomClient::Call(const std::string& name, const Value& args, Target target, bool buffered, bool reliable,
                      std::uint32_t viewId) {
    if (!InRoom()) return Fail(Op::Call, Code::NotInRoom, "Not in a room"), false;
    if (name.empty() || name.size() > Limits::kMaxCallNameBytes)
        return Fail(Op::Call, Code::BadMessage, "A call's name is 1 to 64 bytes"), false;
    if (EncodedSize(args) > Limits::kMaxCallBytes)
        return Fail(Op::Call, Code::TooMuch, "The call's arguments are larger than 4096 bytes"), false;
    Target wire = target;
    if (target == Target::All) {
        // The sender runs its own call at once; the others hear it through the server.
        wire = Target::Others;
        // The arguments are captured by value because the caller's references are gone by the time
        // this runs. It is queued before the send, and Service empties this queue before it polls.
        Local([this, name, args, viewId] { OnCall.Invoke(CallInfo{localActor_, name, args, viewId}); });
    }
    const int flags = (buffered ? kBuffered : 0) | (reliable ? kReliableCall : 0);
    // The list between target and flags is empty here, since only Target::Actors uses it. A
    // reliable call and an unreliable one go on different channels, so their order relative to
    // each other is not kept.
    SendOp(Value::array({I(Op::Call), I(wire), Value::array(), flags, name, args, viewId}),
           reliable ? kReliable : kUnreliable, reliable);
    return true;
}

bool RoomClient::CallActors(const std::string& name, const Value& args, const std::vector<int>& actors, bool reliable) {
    if (!InRoom()) return Fail(Op::Call, Code::NotInRoom, "Not in a room"), false;
    if (name.empty() || name.size() > Limits::kMaxCallNameBytes || actors.size() > Limits::kMaxPlayersPerRoom)
        return Fail(Op::Call, Code::BadMessage, "A call's name is 1 to 64 bytes and goes to at most 32 players"), false;
    if (EncodedSize(args) > Limits::kMaxCallBytes)
        return Fail(Op::Call, Code::TooMuch, "The call's arguments are larger than 4096 bytes"), false;
    Value list = Value::array();
    // Actor numbers travel as non-negative values, so a negative one is sent as 0. This client's
    // own number is not treated specially: unlike with Target::All, no local copy of the call is
    // queued.
    for (int a : actors) list.push_back(std::max(0, a));
    SendOp(Value::array({I(Op::Call), I(Target::Actors), list, reliable ? kReliableCall : 0, name, args, 0}),
           reliable ? kReliable : kUnreliable, reliable);
    return true;
}

// Returns the new view id, or 0 on failure, which is therefore never given to an object. The
// object is in objects_ at once, so Destroy and SendSync work on it straight away, while
// OnInstantiate waits for Service.
std::uint32_t RoomClient::Instantiate(const std::string& prefab, const Vec3& position, const Quat& rotation,
                                      const Value& data, bool roomObject) {
    if (!InRoom() || !ValidName(prefab) || (roomObject && !IsMasterClient())) {
        Fail(Op::Instantiate, Code::NotAllowed,
             roomObject ? "Only the master client creates room objects" : "Not in a room, or not a valid prefab name");
        return 0;
    }
    if (EncodedSize(data) > Limits::kMaxCallBytes) {
        Fail(Op::Instantiate, Code::TooMuch, "The object's data is larger than 4096 bytes");
        return 0;
    }
    // Each actor has its own block of ids, so clients can choose them without asking the server:
    // actor 3 uses 3001 to 3999, and room objects use 1 to 999 with owner 0.
    const std::uint32_t base = roomObject ? 0u : static_cast<std::uint32_t>(localActor_) * 1000u;
    std::uint32_t viewId = 0;
    for (int tries = 0; tries < 999 && !viewId; ++tries) {
        const std::uint32_t candidate = base + static_cast<std::uint32_t>(nextViewId_);
        // Runs from 1 to 999 and then starts again: 998 gives 999, and 999 gives 1. It skips 0,
        // and 999 tries cover the block exactly once. Ids still in use are passed over, so those
        // of destroyed objects can be used again.
        nextViewId_ = nextViewId_ % 999 + 1;
        if (!objects_.count(candidate)) viewId = candidate;
    }
    if (!viewId) {
        Fail(Op::Instantiate, Code::TooMuch, "No free view id");
        return 0;
    }
    NetObject obj{viewId, roomObject ? 0 : localActor_, prefab, position, rotation, data, true};
    objects_[viewId] = obj;
    SendOp(Value::array({I(Op::Instantiate), viewId, prefab, Value(position), Value(rotation), data}));
    Local([this, obj] { OnInstantiate.Invoke(obj); });
    return viewId;
}

void RoomClient::Destroy(std::uint32_t viewId) {
    // An unknown id sends nothing and raises nothing. Since the object is removed here, a
    // Destroyed message for the same id finds nothing to erase and OnDestroy is not raised twice.
    if (!InRoom() || !objects_.erase(viewId)) return;
    samples_.erase(viewId);
    SendOp(Value::array({I(Op::Destroy), viewId}));
    Local([this, viewId] { OnDestroy.Invoke(viewId); });
}

void RoomClient::LoadLevel(const std::string& scene) {
    if (!InRoom() || !IsMasterClient())
        return Fail(Op::LoadScene, Code::NotMaster, "Only the master client loads scenes for the room");
    if (!ValidName(scene)) return Fail(Op::LoadScene, Code::BadMessage, "Not a valid scene name");
    // Set at once and not when the server answers, so the room already reports the new scene. The
    // master's own OnSceneLoad is raised whatever automaticallySyncScene says; that switch governs
    // scenes announced by the server.
    room_.scene = scene;
    SendOp(Value::array({I(Op::LoadScene), scene}));
    Local([this, scene] { OnSceneLoad.Invoke(scene); });
}

void RoomClient::ChatSubscribe(const std::vector<std::string>& channels) {
    if (!IsConnected()) return Fail(Op::ChatSubscribe, Code::NotSignedIn, "Not connected");
    Value list = Value::array();
    for (const auto& c : channels) {
        // One bad name turns down the whole request, so no part of the list is subscribed.
        // Unsubscribing is more lenient and just leaves such names out.
        if (!ValidName(c)) return Fail(Op::ChatSubscribe, Code::BadMessage, "Not a valid channel name");
        list.push_back(c);
    }
    if (list.size() > Limits::kMaxChannelsPerClient)
        return Fail(Op::ChatSubscribe, Code::TooMuch, "Too many chat channels (at most 16)");
    SendOp(Value::array({I(Op::ChatSubscribe), list}));
}

void RoomClient::ChatUnsubscribe(const std::vector<std::string>& channels) {
    Value list = Value::array();
    for (const auto& c : channels)
        if (ValidName(c)) list.push_back(c);
    if (list.size() > Limits::kMaxChannelsPerClient)
        list.erase(list.begin() + Limits::kMaxChannelsPerClient, list.end());
    for (const auto& c : channels) chat_.erase(c);
    SendOp(Value::array({I(Op::ChatUnsubscribe), list}));
}

bool RoomClient::ChatPublish(const std::string& channel, const std::string& text) {
    if (!IsConnected()) return Fail(Op::ChatPublish, Code::NotSignedIn, "Not connected"), false;
    if (!ValidName(channel) || !ValidText(text, Limits::kMaxChatBytes, true))
        return Fail(Op::ChatPublish, Code::BadMessage, "A chat line is 1 to 500 bytes of plain text"), false;
    SendOp(Value::array({I(Op::ChatPublish), channel, text}));
    return true;
}

// Null when nothing has been received for the channel. The pointer leads into the client's own
// store and is no longer valid once ChatUnsubscribe erases the channel.
const std::deque<ChatMessage>* RoomClient::ChatHistory(const std::string& channel) const {
    auto it = chat_.find(channel);
    return it == chat_.end() ? nullptr : &it->second;
}

void RoomClient::JoinVoice(const std::string& voiceRoom) {
    if (!IsConnected()) return;
    if (!voiceRoom.empty() && !ValidName(voiceRoom))
        return Fail(Op::VoiceJoin, Code::BadMessage, "Not a valid voice room name");
    // An empty name is let through as the way to leave: it is sent on, and with voiceRoom_ empty
    // SendVoiceFrame drops its frames.
    voiceRoom_ = voiceRoom;
    SendOp(Value::array({I(Op::VoiceJoin), voiceRoom}));
}

void RoomClient::SendVoiceFrame(const std::vector<std::uint8_t>& frame) {
    if (voiceRoom_.empty() || frame.empty() || frame.size() > Limits::kMaxVoiceFrameBytes) return;
    // The number rises only for frames that are sent, so a gap on the receiving side means loss
    // and not a frame dropped here. Frames go unreliably on their own channel: a late one is of no
    // use, and none should hold up other messages.
    SendOp(Value::array({I(Op::VoiceFrame), voiceSeq_++, Value::binary(frame)}), kVoice, false);
}

// ---- 4. Messages from the service ------------------------------------------------------------

namespace {
// Caps the number before the cast, so a huge one cannot turn into a negative int: 5000000000
// becomes 1073741824.
int Nr(const Value& v) { return static_cast<int>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1u << 30)); }
}  // namespace

// Builds the room afresh from the server's description. Nothing of an earlier room survives, and
// localActor_ must be read before the player loop, which compares against it to mark the local
// player.
void RoomClient::HandleJoined(const Value& m) {
    const Value& desc = m[1];
    room_ = RoomInfo{};
    room_.name = desc["name"].get<std::string>();
    room_.lobby = desc["lobby"].get<std::string>();
    room_.scene = desc["scene"].get<std::string>();
    if (auto o = DecodeOptions(desc["options"], nullptr)) room_.options = *o;
    localActor_ = Nr(m[2]);
    room_.masterClientId = Nr(m[3]);
    for (const auto& a : m[4]) {
        ActorInfo info = DecodeActor(a);
        room_.players[info.actorNr] = Player{info.actorNr,          info.userId,     info.nickName,
                                             info.customProperties, info.isInactive, info.actorNr == localActor_};
    }
    objects_.clear();
    samples_.clear();
    // State and data are complete before the event, so a handler can use the player list and send
    // calls at once. The scene is raised after it, and not for the master client.
    state_ = ClientState::Joined;
    OnJoinedRoom.Invoke();
    if (automaticallySyncScene && !room_.scene.empty() && !IsMasterClient()) OnSceneLoad.Invoke(room_.scene);
}

// Works in three steps: connection, lobby and joining first, then chat and voice, which work
// without a room, and last what needs a joined room. An op no step knows is ignored. m[0] is the
// op, so the fields start at m[1].
void RoomClient::Handle(int op, const Value& m) {
    switch (static_cast<Sv>(op)) {
        case Sv::Welcome: {
            userId_ = m[1].get<std::string>();
            nickName_ = m[2].get<std::string>();
            // A first estimate that still lacks the time the message spent on the way. The ping
            // sent just below brings the better one.
            offsetMs_ = static_cast<double>(m[3].get<std::uint64_t>()) - static_cast<double>(NowMs());
            lastServerTime_ = 0;  // another service, another clock
            state_ = ClientState::ConnectedToMaster;
            if (!offline_) PingNow();
            OnConnectedToMaster.Invoke();
            break;
        }
        case Sv::Refused:
            lastRefusalCode_ = static_cast<Code>(m[1].get<int>());
            lastRefusal_ = m[2].get<std::string>();
            spdlog::warn("room service: {}", lastRefusal_);
            break;
        case Sv::Error: {
            const auto forOp = static_cast<Op>(m[1].get<int>());
            const auto code = static_cast<Code>(m[2].get<int>());
            const std::string why = m[3].get<std::string>();
            // Only an attempt that is still running is taken back. The same error in another
            // state, for instance when already in a room, must not throw the client out of it.
            if ((forOp == Op::CreateRoom || forOp == Op::JoinRoom || forOp == Op::JoinOrCreate ||
                 forOp == Op::JoinRandom) &&
                state_ == ClientState::Joining)
                state_ = ClientState::ConnectedToMaster;
            RaiseFailure(forOp, code, why);
            break;
        }
        case Sv::Pong: {
            const auto sent = static_cast<std::int64_t>(m[1].get<std::uint64_t>());
            const std::int64_t now = NowMs();
            // Held to 0 to 60000 ms, so an odd echoed time cannot upset the averages or overflow
            // the int.
            const int rtt = static_cast<int>(std::clamp<std::int64_t>(now - sent, 0, 60'000));
            // A running average in which the new value counts for a quarter: 40 followed by 80
            // gives (120 + 80) / 4 = 50. Zero means no value yet, so the first one is taken as it
            // is.
            rttMs_ = rttMs_ == 0 ? rtt : (rttMs_ * 3 + rtt) / 4;
            // The clock follows the quickest recent answer: its half round trip is the
            // smallest error. The bar creeps up so a lasting change of route is followed.
            bestRtt_ = std::min(bestRtt_ + 2, 1 << 29);
            if (rtt <= bestRtt_) {
                bestRtt_ = rtt;
                // The server read its clock about half a round trip ago. With a server time of
                // 5000, a round trip of 40 and a local time of 1000, the offset is 5000 + 20 -
                // 1000 = 4020.
                offsetMs_ = static_cast<double>(m[2].get<std::uint64_t>()) + rtt / 2.0 - static_cast<double>(now);
            }
            break;
        }
        case Sv::LobbyJoined:
            inLobby_ = true;
            lobby_ = m[1].get<std::string>();
            roomList_.clear();
            OnJoinedLobby.Invoke();
            break;
        case Sv::LobbyLeft:
            inLobby_ = false;
            roomList_.clear();
            OnLeftLobby.Invoke();
            break;
        case Sv::RoomList: {
            std::vector<RoomEntry> changed;
            for (const auto& e : m[2]) {
                RoomEntry entry = DecodeEntry(e);
                // The old entry is removed whether the room changed or went away, so the list
                // holds at most one entry a name. A changed room moves to the end. Removed rooms
                // are still passed to the handler, marked as removed.
                std::erase_if(roomList_, [&](const RoomEntry& r) { return r.name == entry.name; });
                if (!entry.removedFromList) roomList_.push_back(entry);
                changed.push_back(std::move(entry));
            }
            OnRoomListUpdate.Invoke(changed);
            break;
        }
        case Sv::SearchResult: {
            std::vector<RoomEntry> found;
            for (const auto& e : m[2]) found.push_back(DecodeEntry(e));
            OnRoomSearch.Invoke(found);
            break;
        }
        case Sv::RoomCreated:
            OnCreatedRoom.Invoke();
            break;
        case Sv::Joined:
            // No lobby list comes while in a room, and the one after it comes in full but
            // without the rooms that went meanwhile: what was held from before would keep them.
            roomList_.clear();
            HandleJoined(m);
            break;
        case Sv::Left:
            // Joined is accepted as well as Leaving, so the server can also end the stay unasked.
            // A repeated Left finds another state and raises no second event.
            if (state_ == ClientState::Joined || state_ == ClientState::Leaving) {
                ResetRoom();
                state_ = ClientState::ConnectedToMaster;
                OnLeftRoom.Invoke();
            }
            break;
        default:
            break;
    }
    switch (static_cast<Sv>(op)) {
        case Sv::ChatMessages: {
            const std::string channel = m[1].get<std::string>();
            std::vector<ChatMessage> msgs;
            for (const auto& x : m[2])
                msgs.push_back({x[0].get<std::string>(), x[1].get<std::string>(), x[2].get<std::string>(),
                                static_cast<double>(x[3].get<std::uint64_t>()) / 1000.0});
            // The store is updated before the event, so a handler that calls ChatHistory already
            // sees the new lines. It keeps up to twice kChatHistory lines and drops the oldest
            // first. Times are turned from milliseconds into seconds.
            auto& h = chat_[channel];
            for (const auto& msg : msgs) h.push_back(msg);
            while (h.size() > Limits::kChatHistory * 2) h.pop_front();
            OnChatMessages.Invoke(channel, msgs);
            break;
        }
        case Sv::VoiceFrame: {
            const auto& bin = m[4].get_binary();
            OnVoiceFrame.Invoke(VoiceFrameInfo{Nr(m[1]), m[2].get<std::string>(),
                                               static_cast<std::uint32_t>(m[3].get<std::uint64_t>()),
                                               std::vector<std::uint8_t>(bin.begin(), bin.end())});
            break;
        }
        default:
            break;
    }
    if (state_ != ClientState::Joined) return;  // the rest belongs to a room
    switch (static_cast<Sv>(op)) {
        case Sv::ActorJoined:
        case Sv::ActorRejoined: {
            ActorInfo info = DecodeActor(m[1]);
            Player& p = room_.players[info.actorNr];
            // A copy and not a reference, because the next line overwrites the player. For a
            // returning player whose message brings no properties, the ones held from before are
            // put back.
            const Value keep = p.customProperties;
            p = Player{info.actorNr, info.userId, info.nickName, info.customProperties, false, false};
            if (op == I(Sv::ActorRejoined) && p.customProperties.empty()) p.customProperties = keep;
            OnPlayerEnteredRoom.Invoke(p);
            break;
        }
        case Sv::ActorLeft: {
            const int nr = Nr(m[1]);
            auto it = room_.players.find(nr);
            if (it == room_.players.end()) break;
            // Copied because the entry may be erased before the event. A player who may come back
            // stays in the map as inactive, with its properties, which is what ActorRejoined falls
            // back on.
            Player gone = it->second;
            gone.isInactive = m[2].get<bool>();
            if (gone.isInactive)
                it->second.isInactive = true;
            else
                room_.players.erase(it);
            OnPlayerLeftRoom.Invoke(gone);
            break;
        }
        case Sv::MasterChanged: {
            // The number is stored even if that player is not known here. The event needs a player
            // to pass on and is skipped in that case.
            room_.masterClientId = Nr(m[1]);
            if (auto it = room_.players.find(room_.masterClientId); it != room_.players.end())
                OnMasterClientSwitched.Invoke(it->second);
            break;
        }
        case Sv::RoomProps:
            ApplyChanges(room_.options.customRoomProperties, m[1]);
            // The handler gets only the changes, after they have been applied; the full set is in
            // room_.options.
            OnRoomPropertiesUpdate.Invoke(m[1]);
            break;
        case Sv::PlayerProps: {
            auto it = room_.players.find(Nr(m[1]));
            if (it == room_.players.end()) break;
            ApplyChanges(it->second.customProperties, m[2]);
            OnPlayerPropertiesUpdate.Invoke(it->second, m[2]);
            break;
        }
        case Sv::Call:
            OnCall.Invoke(
                CallInfo{Nr(m[1]), m[2].get<std::string>(), m[3],
                         static_cast<std::uint32_t>(std::min<std::uint64_t>(m[4].get<std::uint64_t>(), UINT32_MAX))});
            break;
        case Sv::Instantiated: {
            NetObject obj;
            obj.viewId = static_cast<std::uint32_t>(std::min<std::uint64_t>(m[1].get<std::uint64_t>(), UINT32_MAX));
            obj.owner = Nr(m[2]);
            obj.prefab = m[3].get<std::string>();
            for (std::size_t i = 0; i < 3 && i < m[4].size(); ++i) obj.position[i] = m[4][i].get<float>();
            for (std::size_t i = 0; i < 4 && i < m[5].size(); ++i) obj.rotation[i] = m[5][i].get<float>();
            obj.data = m[6];
            obj.isMine = obj.owner == localActor_;
            objects_[obj.viewId] = obj;
            OnInstantiate.Invoke(obj);
            break;
        }
        case Sv::Destroyed: {
            const auto viewId =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(m[1].get<std::uint64_t>(), UINT32_MAX));
            samples_.erase(viewId);
            if (objects_.erase(viewId)) OnDestroy.Invoke(viewId);
            break;
        }
        case Sv::Sync: {
            const auto viewId =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(m[2].get<std::uint64_t>(), UINT32_MAX));
            const Value& st = m[4];
            // Sync is sent unreliably, so a state can arrive before its object is created or after
            // it is destroyed. Such states are dropped, or samples_ would gather entries for
            // objects that do not exist.
            if (!objects_.count(viewId) || !st.is_array() || st.size() != 7) break;
            Sample s{static_cast<double>(m[3].get<std::uint64_t>()) / 1000.0, {}, {}};
            for (std::size_t i = 0; i < 7; ++i) {
                // One bad number drops the whole state before anything is stored. A NaN let
                // through would spread into every position blended from it.
                if (!st[i].is_number()) return;
                const float f = st[i].get<float>();
                if (!std::isfinite(f)) return;
                (i < 3 ? s.position[i] : s.rotation[i - 3]) = f;
            }
            auto& q = samples_[viewId];
            if (!q.empty() && s.time < q.back().time) break;  // older than what we hold
            q.push_back(s);
            while (q.size() > 8) q.pop_front();
            break;
        }
        case Sv::SceneLoad:
            room_.scene = m[1].get<std::string>();
            if (automaticallySyncScene) OnSceneLoad.Invoke(room_.scene);
            break;
        case Sv::RoomState:
            room_.options.isOpen = m[1].get<bool>();
            room_.options.isVisible = m[2].get<bool>();
            break;
        default:
            break;
    }
}

// ---- 5. Time, sync and interpolation -----------------------------------------------------------

double RoomClient::ServerTime() const {
    // Offline or not connected, this is the local clock in seconds; otherwise the offset is added
    // first.
    double t = offline_ || !IsConnected() ? static_cast<double>(NowMs()) / 1000.0
                                          : (static_cast<double>(NowMs()) + offsetMs_) / 1000.0;
    // A better estimate of the offset must not send the clock backwards.
    t = std::max(t, lastServerTime_);
    // Changes state although the method is const: each result becomes the floor for the next. If
    // 10.050 was returned and a new offset gives 10.030, the clock stands at 10.050 until real
    // time has caught up.
    lastServerTime_ = t;
    return t;
}

void RoomClient::SetSendRate(int hz) { sendRate_ = std::clamp(hz, 10, 20); }

void RoomClient::SendSync(std::uint32_t viewId, const Vec3& position, const Quat& rotation) {
    auto it = objects_.find(viewId);
    if (!InRoom() || it == objects_.end()) return;
    // Room objects have owner 0 and are moved by whoever is the master client now, so the right to
    // send passes on when the master changes.
    const bool mine = it->second.owner == localActor_ || (it->second.owner == 0 && IsMasterClient());
    if (!mine) return;
    // The object's own copy is updated on each call, even when the rate limit below holds back the
    // message.
    it->second.position = position;
    it->second.rotation = rotation;
    const double now = static_cast<double>(NowMs()) / 1000.0;
    double& last = lastSent_[viewId];
    // The 2 ms of slack keep a frame that comes slightly early from being skipped: at 20 a second
    // a state may go after 48 ms instead of 50. A new object's entry starts at 0, so its first
    // state normally goes at once.
    if (now - last < 1.0 / sendRate_ - 0.002) return;
    last = now;
    Value state =
        Value::array({position[0], position[1], position[2], rotation[0], rotation[1], rotation[2], rotation[3]});
    SendOp(Value::array({I(Op::Sync), viewId, state}), kUnreliable, false);
}

// False means no state has been received, and the outputs are left untouched. True gives a pose at
// a moment slightly in the past, blended from the two states around it.
bool RoomClient::Interpolated(std::uint32_t viewId, Vec3& position, Quat& rotation) const {
    auto it = samples_.find(viewId);
    if (it == samples_.end() || it->second.empty()) return false;
    const auto& q = it->second;
    // Shown two send intervals in the past: one lost state still leaves a pair around it.
    const double t = ServerTime() - 2.0 / sendRate_;
    if (t <= q.front().time || q.size() == 1) {
        position = q.front().position;
        rotation = q.front().rotation;
        return true;
    }
    // Past the newest state the object stands still at it; its movement is not guessed any
    // further.
    if (t >= q.back().time) {
        position = q.back().position;
        rotation = q.back().rotation;
        return true;
    }
    for (std::size_t i = 1; i < q.size(); ++i) {
        // Stops at the first state not older than t, so a.time < t <= b.time. With states at 10.00
        // and 10.10 and t at 10.05, f is 0.5.
        if (q[i].time < t) continue;
        const Sample& a = q[i - 1];
        const Sample& b = q[i];
        const double span = b.time - a.time;
        const float f = span > 0 ? static_cast<float>((t - a.time) / span) : 1.0f;
        for (int k = 0; k < 3; ++k) position[k] = a.position[k] + (b.position[k] - a.position[k]) * f;
        // Normalised linear blend along the shorter arc: close enough to a slerp for the
        // small turns between two states.
        float dot = 0;
        for (int k = 0; k < 4; ++k) dot += a.rotation[k] * b.rotation[k];
        // A quaternion and its negative are the same rotation. A negative dot product means that
        // the blend would take the long way round, so b is flipped first.
        const float sign = dot < 0 ? -1.0f : 1.0f;
        float len = 0;
        for (int k = 0; k < 4; ++k) {
            rotation[k] = a.rotation[k] + (sign * b.rotation[k] - a.rotation[k]) * f;
            len += rotation[k] * rotation[k];
        }
        len = std::sqrt(len);
        // The blend of two unit quaternions is shorter than 1, so it is scaled back. The check
        // avoids dividing by zero when the received rotations are all zero.
        if (len > 0)
            for (auto& c : rotation) c /= len;
        return true;
    }
    return true;
}

// Created at the first call and destroyed when the program ends. The destructor says goodbye to
// the server, so with a connection still open the exit can take up to half a second.
RoomClient& Network() {
    static RoomClient client;
    return client;
}

}  // namespace realtime
