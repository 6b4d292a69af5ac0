#pragma once
// The room service's wire protocol, shared by the room server and its network client.
//
// A message is one MessagePack array whose first element is the message's op code; the
// remaining elements are positional and are checked against the op's schema
// (DecodeClientMessage / DecodeServerMessage) before anyone reads them, so a handler may use
// `.get<>()` on a field without guarding it again. An ENet packet holds one or more
// messages back to back (a MessagePack stream): each end gathers what it sends a peer on
// one channel during a tick into one packet (Outbox), so a busy room costs one packet a
// player a tick rather than one a message. Order within a channel is the order sent. The
// first message of a connection is Hello, which carries kProtocolVersion; a client of
// another version is refused with a reason it can show.
//
// Channels: 0 is reliable and ordered (everything that must arrive), 1 is unreliable and
// sequenced (state sync and unreliable calls: a late packet is dropped, never replayed out
// of order), 2 carries voice frames the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace realtime {

using Value = nlohmann::json;  // a property value, call argument or message field

// 2: a packet may hold several messages.
inline constexpr std::uint32_t kProtocolVersion = 2;

enum Channel : std::uint8_t { kReliable = 0, kUnreliable = 1, kVoice = 2, kChannelCount = 3 };

// Client to server.
enum class Op : std::uint8_t {
    Hello = 1,             // [protocolVersion, gameVersion, ticket]
    Ping = 2,              // [clientTimeMs]
    JoinLobby = 3,         // [lobby]
    LeaveLobby = 4,        // []
    FindRooms = 5,         // [lobby, filter]
    CreateRoom = 6,        // [name, lobby, options]
    JoinRoom = 7,          // [name, rejoin]
    JoinOrCreate = 8,      // [name, lobby, options]
    JoinRandom = 9,        // [lobby, filter, expectedMaxPlayers]
    LeaveRoom = 10,        // [becomeInactive]
    SetRoomProps = 11,     // [props, expected]
    SetPlayerProps = 12,   // [actor, props, expected]
    Call = 13,             // [target, actors, flags, name, args, viewId]
    Instantiate = 14,      // [viewId, prefab, position, rotation, data]
    Destroy = 15,          // [viewId]
    Sync = 16,             // [viewId, state]
    LoadScene = 17,        // [scene]
    SetRoomState = 18,     // [open, visible]
    ChatSubscribe = 19,    // [channels]
    ChatUnsubscribe = 20,  // [channels]
    ChatPublish = 21,      // [channel, text]
    VoiceJoin = 22,        // [voiceRoom] ("" leaves)
    VoiceFrame = 23,       // [sequence, frame]
};

// Server to client.
enum class Sv : std::uint8_t {
    Welcome = 64,        // [userId, nickName, serverTimeMs]
    Refused = 65,        // [code, reason]  the connection is closed after it
    Error = 66,          // [forOp, code, reason]  one request refused, the connection stays
    Pong = 67,           // [clientTimeMs, serverTimeMs]
    LobbyJoined = 68,    // [lobby]
    LobbyLeft = 69,      // []
    RoomList = 70,       // [lobby, entries]  changes since the last list; entry: see RoomEntry
    RoomCreated = 71,    // [name]
    Joined = 72,         // [room, yourActor, master, actors]
    Left = 73,           // []
    ActorJoined = 74,    // [actor]
    ActorLeft = 75,      // [actorNr, becameInactive]
    MasterChanged = 76,  // [actorNr]
    RoomProps = 77,      // [props, byActor]
    PlayerProps = 78,    // [actorNr, props, byActor]
    Call = 79,           // [sender, name, args, viewId]
    Instantiated = 80,   // [viewId, owner, prefab, position, rotation, data]
    Destroyed = 81,      // [viewId]
    Sync = 82,           // [sender, viewId, serverTimeMs, state]
    SceneLoad = 83,      // [scene]
    ChatMessages = 84,   // [channel, messages, isHistory]  message: [userId, nickName, text, timeMs]
    VoiceFrame = 85,     // [actorNr, userId, sequence, frame]
    SearchResult = 86,   // [lobby, entries]
    RoomState = 87,      // [open, visible]
    ActorRejoined = 88,  // [actor]
};

// Who receives a call.
enum class Target : std::uint8_t {
    Others = 0,        // everyone in the room but the sender
    All = 1,           // everyone, the sender at once and locally
    MasterClient = 2,  // the current master client
    AllViaServer = 3,  // everyone, the sender too, all in the order the server saw them
    Actors = 4,        // the listed actor numbers
};

enum CallFlags : std::uint8_t { kBuffered = 1, kReliableCall = 2 };

// Reasons in Error and Refused. The text beside each code is for people.
enum class Code : std::uint16_t {
    BadMessage = 1,
    VersionMismatch = 2,
    BadTicket = 3,
    NotSignedIn = 4,
    TooMuch = 5,  // a size, count or rate limit
    NotInRoom = 6,
    AlreadyInRoom = 7,
    RoomNotFound = 8,
    RoomFull = 9,
    RoomClosed = 10,
    RoomExists = 11,
    NoMatch = 12,
    NotMaster = 13,
    ExpectedValueDiffers = 14,
    NotAllowed = 15,
    ServerFull = 16,
    Replaced = 17,  // the same player connected again elsewhere
    ShuttingDown = 18,
};

// Limits on what a client controls. The server enforces them; the client checks the
// cheap ones before sending so the game hears a clear reason at once.
struct Limits {
    static constexpr std::size_t kMaxPacketBytes = 16 * 1024;  // what a client may send
    // What the server may send: a room's description with all its players, a channel's
    // history. Bounded by the property totals below.
    static constexpr std::size_t kMaxServerPacketBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 8;                               // nesting of arrays and maps in one message
    static constexpr std::size_t kMaxNameBytes = 64;                  // room, lobby, channel, voice room
    static constexpr std::size_t kMaxKeyBytes = 32;                   // a property key
    static constexpr std::size_t kMaxPropertyBytes = 1024;            // one property value, encoded
    static constexpr std::size_t kMaxProperties = 64;                 // per room and per player
    static constexpr std::size_t kMaxRoomPropertyBytes = 16 * 1024;   // all of a room's, encoded
    static constexpr std::size_t kMaxPlayerPropertyBytes = 4 * 1024;  // all of one player's
    static constexpr std::size_t kMaxCallNameBytes = 64;
    static constexpr std::size_t kMaxCallBytes = 4 * 1024;  // the arguments of one call
    static constexpr std::size_t kMaxBufferedPerRoom = 512;
    static constexpr std::size_t kMaxObjectsPerActor = 64;
    static constexpr std::size_t kMaxChatBytes = 500;
    static constexpr std::size_t kChatHistory = 50;  // messages kept per channel
    static constexpr std::size_t kMaxChannelsPerClient = 16;
    static constexpr std::size_t kMaxVoiceFrameBytes = 1275;  // Opus's largest frame
    static constexpr int kMaxPlayersPerRoom = 32;
    static constexpr std::int64_t kMaxTtlMs = 5 * 60 * 1000;
    static constexpr int kRoomCreatesPerMinute = 20;
    // Messages a second a client may send (sustained) and in one burst; bytes likewise.
    static constexpr double kMessagesPerSecond = 240;
    static constexpr double kMessageBurst = 480;
    static constexpr double kBytesPerSecond = 256 * 1024;
    static constexpr double kByteBurst = 512 * 1024;
    static constexpr int kMalformedAllowed = 8;  // then the client is cut off
    // How far a tick's packet to one peer grows before the next message starts another.
    // An unreliable one must fit one datagram at ENet's default MTU (ENet would send a
    // larger one as reliable fragments); a reliable one may span a few fragments.
    static constexpr std::size_t kUnreliableBatchBytes = 1200;
    static constexpr std::size_t kReliableBatchBytes = 8 * 1024;
};

// Room options as the client asks for them and as the room reports them.
struct RoomOptions {
    int maxPlayers = 0;  // 0: the server's largest
    bool isVisible = true;
    bool isOpen = true;
    Value customRoomProperties = Value::object();
    std::vector<std::string> customRoomPropertiesForLobby;
    std::int64_t playerTtlMs = 0;     // how long a dropped player may rejoin; 0: not at all
    std::int64_t emptyRoomTtlMs = 0;  // how long an empty room stays
};

Value EncodeOptions(const RoomOptions& o);
// Checks types and bounds; nullopt with the reason in `why` when a field is wrong.
std::optional<RoomOptions> DecodeOptions(const Value& v, std::string* why);

// One row of a lobby's room list.
struct RoomEntry {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool removedFromList = false;
    Value customProperties = Value::object();  // the properties the room shows its lobby
};
Value EncodeEntry(const RoomEntry& e);
RoomEntry DecodeEntry(const Value& v);  // v already checked by DecodeServerMessage

// A player in a room: [actorNr, userId, nickName, props, active].
struct ActorInfo {
    int actorNr = 0;
    std::string userId;
    std::string nickName;
    Value customProperties = Value::object();
    bool isInactive = false;
};
Value EncodeActor(const ActorInfo& a);
ActorInfo DecodeActor(const Value& v);

// Properties: `changes` applied to `current` (a null value removes its key), and whether
// every expected key still holds its expected value (a missing key counts as null).
void ApplyChanges(Value& current, const Value& changes);
bool ExpectedValuesHold(const Value& current, const Value& expected);

// ---- encoding --------------------------------------------------------------------------

std::vector<std::uint8_t> Encode(const Value& message);

template <typename... Fields>
std::vector<std::uint8_t> Message(Op op, Fields&&... fields) {
    return Encode(Value::array({static_cast<int>(op), Value(std::forward<Fields>(fields))...}));
}
template <typename... Fields>
std::vector<std::uint8_t> Message(Sv op, Fields&&... fields) {
    return Encode(Value::array({static_cast<int>(op), Value(std::forward<Fields>(fields))...}));
}

// The byte length of the one MessagePack value that starts at `data`, or 0 when no whole
// value starts there (truncated, or a byte MessagePack never uses). Looks at each byte at
// most once and never recurses, whatever the input.
std::size_t MessageLength(const std::uint8_t* data, std::size_t size);

// Walks the messages of one packet in order. `each(data, size)` gets each message's bytes
// (not yet decoded) and may return false to stop. Returns false when the packet ends in
// something that is not a whole message; the messages before it were handed out.
template <typename Each>
bool ForEachMessage(const std::uint8_t* data, std::size_t size, Each&& each) {
    if (!data || size == 0) return false;
    while (size > 0) {
        const std::size_t n = MessageLength(data, size);
        if (n == 0) return false;
        if (!each(data, n)) return true;
        data += n;
        size -= n;
    }
    return true;
}

// What one end sends one peer during a tick, gathered into packets per channel. A message
// joins the channel's open packet unless it differs in reliability or would pass the
// batch size; then the open packet goes first, so order within a channel is kept. A
// message larger than the batch size travels alone (as before batching). `Send` is called
// as send(channel, reliable, data, size) for every packet, in order.
class Outbox {
public:
    template <typename Send>
    void Add(Channel channel, bool reliable, const std::uint8_t* data, std::size_t size, Send&& send) {
        Open& o = open_[channel];
        const std::size_t cap = reliable ? Limits::kReliableBatchBytes : Limits::kUnreliableBatchBytes;
        if (!o.bytes.empty() && (o.reliable != reliable || o.bytes.size() + size > cap)) {
            send(channel, o.reliable, o.bytes.data(), o.bytes.size());
            o.bytes.clear();
        }
        if (size > cap) {
            send(channel, reliable, data, size);
            return;
        }
        o.reliable = reliable;
        o.bytes.insert(o.bytes.end(), data, data + size);
    }
    template <typename Send>
    void Flush(Send&& send) {
        for (std::size_t ch = 0; ch < open_.size(); ++ch) {
            Open& o = open_[ch];
            if (o.bytes.empty()) continue;
            send(static_cast<Channel>(ch), o.reliable, o.bytes.data(), o.bytes.size());
            o.bytes.clear();  // keeps its capacity: no allocation a tick
        }
    }
    void Clear() {
        for (auto& o : open_) o.bytes.clear();
    }
    bool Empty() const {
        for (const auto& o : open_)
            if (!o.bytes.empty()) return false;
        return true;
    }

private:
    struct Open {
        std::vector<std::uint8_t> bytes;
        bool reliable = true;
    };
    std::array<Open, kChannelCount> open_;
};

// Parses one message: MessagePack, at most kMaxPacketBytes, nesting at most kMaxDepth,
// string keys only. nullopt for anything else.
std::optional<Value> DecodePacket(const std::uint8_t* data, std::size_t size,
                                  std::size_t maxBytes = Limits::kMaxPacketBytes);

// A message checked against its op's schema. `error` says what was wrong, for the log and
// the Error answer; it never quotes the packet.
struct Decoded {
    int op = 0;
    Value fields;  // the array, op included at [0]
};
std::optional<Decoded> DecodeClientMessage(const std::uint8_t* data, std::size_t size, std::string* error);
std::optional<Decoded> DecodeServerMessage(const std::uint8_t* data, std::size_t size, std::string* error);

// The encoded size of a value, for the property and argument limits.
std::size_t EncodedSize(const Value& v);

// Names of rooms, lobbies and channels: 1..kMaxNameBytes bytes of valid UTF-8 without
// control characters. (The default lobby is the empty name.)
bool ValidName(std::string_view name, bool allowEmpty = false);
// Text for people (chat lines): 1..maxBytes bytes of valid UTF-8, no control characters
// but, when allowed, line breaks.
bool ValidText(std::string_view text, std::size_t maxBytes, bool allowNewline);

}  // namespace realtime
