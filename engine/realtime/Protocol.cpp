/*
 * Turns room messages into MessagePack bytes and back, and refuses any that do not match the shape
 * their op calls for. A received message goes through DecodePacket for size, depth and syntax,
 * then through the op's row in one of two schema tables, then through DeepCheck for nested shapes,
 * and comes out as a Decoded. The Decode functions for entries and actors index straight into
 * arrays and rely on those checks having run first. MessageLength works on raw bytes before any of
 * this, so a packet of several messages can be cut into the single ones DecodePacket accepts. The
 * only lasting state is the two schema tables, which are built on first use and never change.
 */
#include "engine/realtime/Protocol.h"

#include <array>
#include <initializer_list>

namespace realtime {

namespace {

// ---- depth-limited MessagePack parsing --------------------------------------------------

// Builds the value through nlohmann's own DOM builder but stops at the first container
// nested deeper than the limit, so a hostile packet of nested arrays costs no deep
// recursion.
class LimitedSax {
public:
    // With exceptions off the builder reports syntax errors through return values, so parse_error
    // below has to record them.
    explicit LimitedSax(Value& root) : dom_(root, /*allow_exceptions=*/false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Value::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Value::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Value::number_float_t v, const Value::string_t& s) { return dom_.number_float(v, s); }
    bool string(Value::string_t& v) { return dom_.string(v); }
    bool binary(Value::binary_t& v) { return dom_.binary(v); }
    // The count goes up before the builder is told, so a refused container is never created, and
    // returning false ends the parse. The message's own array is level 1: with a limit of 8, the
    // eighth nested level passes and the ninth is refused. depth_ is not wound back after a
    // refusal, so an instance serves one parse.
    bool start_object(std::size_t n) { return ++depth_ <= Limits::kMaxDepth && dom_.start_object(n); }
    bool key(Value::string_t& v) { return dom_.key(v); }
    bool end_object() {
        // Leaving a container gives its level back, so siblings do not add up: [[], [], []] never
        // goes past depth 2.
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return ++depth_ <= Limits::kMaxDepth && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // The error is not passed on to dom_, so failed_ is the only record of it; DecodePacket reads
    // it through failed().
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_; }

private:
    nlohmann::detail::json_sax_dom_parser<Value> dom_;
    int depth_ = 0;
    bool failed_ = false;
};

// ---- schemas -----------------------------------------------------------------------------

enum class K : std::uint8_t { UInt, Int, Num, Str, Bool, Map, Arr, Any, Bin };
struct Field {
    K kind;
    std::uint16_t max = 0;  // strings: bytes; arrays: elements; 0: no bound of its own
};
// One op's positional fields, without the op itself: fields[i] describes element i + 1 of the
// message array.
struct Schema {
    int op;
    std::vector<Field> fields;
};

// Field::max is 16 bits wide, so a limit used in the tables has to stay at or below 65535.
constexpr std::uint16_t kName = Limits::kMaxNameBytes;

// The rows follow the field order given beside Op in the header. DeepCheck and DecodeWith address
// fields by position, so adding or moving a field here means changing the indexes in DeepCheck
// too. An op without a row is refused as unknown.
const std::vector<Schema>& ClientSchemas() {
    static const std::vector<Schema> s = {
        {int(Op::Hello), {{K::UInt}, {K::Str, 64}, {K::Str, 2048}}},
        {int(Op::Ping), {{K::UInt}}},
        {int(Op::JoinLobby), {{K::Str, kName}}},
        {int(Op::LeaveLobby), {}},
        {int(Op::FindRooms), {{K::Str, kName}, {K::Map}}},
        {int(Op::CreateRoom), {{K::Str, kName}, {K::Str, kName}, {K::Map}}},
        {int(Op::JoinRoom), {{K::Str, kName}, {K::Bool}}},
        {int(Op::JoinOrCreate), {{K::Str, kName}, {K::Str, kName}, {K::Map}}},
        {int(Op::JoinRandom), {{K::Str, kName}, {K::Map}, {K::UInt}}},
        {int(Op::LeaveRoom), {{K::Bool}}},
        {int(Op::SetRoomProps), {{K::Map}, {K::Map}}},
        {int(Op::SetPlayerProps), {{K::UInt}, {K::Map}, {K::Map}}},
        {int(Op::Call),
         {{K::UInt},
          {K::Arr, Limits::kMaxPlayersPerRoom},
          {K::UInt},
          {K::Str, Limits::kMaxCallNameBytes},
          {K::Any},
          {K::UInt}}},
        {int(Op::Instantiate), {{K::UInt}, {K::Str, kName}, {K::Arr, 3}, {K::Arr, 4}, {K::Any}}},
        {int(Op::Destroy), {{K::UInt}}},
        {int(Op::Sync), {{K::UInt}, {K::Any}}},
        {int(Op::LoadScene), {{K::Str, kName}}},
        {int(Op::SetRoomState), {{K::Bool}, {K::Bool}}},
        {int(Op::ChatSubscribe), {{K::Arr, Limits::kMaxChannelsPerClient}}},
        {int(Op::ChatUnsubscribe), {{K::Arr, Limits::kMaxChannelsPerClient}}},
        {int(Op::ChatPublish), {{K::Str, kName}, {K::Str, Limits::kMaxChatBytes}}},
        {int(Op::VoiceJoin), {{K::Str, kName}}},
        {int(Op::VoiceFrame), {{K::UInt}, {K::Bin, Limits::kMaxVoiceFrameBytes}}},
    };
    return s;
}

// Same layout as the client table, for Sv ops. Arrays without a bound here, such as room lists and
// chat history, are limited only by the packet size; DeepCheck looks at their elements.
const std::vector<Schema>& ServerSchemas() {
    static const std::vector<Schema> s = {
        {int(Sv::Welcome), {{K::Str, 256}, {K::Str, 256}, {K::UInt}}},
        {int(Sv::Refused), {{K::UInt}, {K::Str, 1024}}},
        {int(Sv::Error), {{K::UInt}, {K::UInt}, {K::Str, 1024}}},
        {int(Sv::Pong), {{K::UInt}, {K::UInt}}},
        {int(Sv::LobbyJoined), {{K::Str, kName}}},
        {int(Sv::LobbyLeft), {}},
        {int(Sv::RoomList), {{K::Str, kName}, {K::Arr}}},
        {int(Sv::RoomCreated), {{K::Str, kName}}},
        {int(Sv::Joined), {{K::Map}, {K::UInt}, {K::UInt}, {K::Arr}}},
        {int(Sv::Left), {}},
        {int(Sv::ActorJoined), {{K::Arr}}},
        {int(Sv::ActorLeft), {{K::UInt}, {K::Bool}}},
        {int(Sv::MasterChanged), {{K::UInt}}},
        {int(Sv::RoomProps), {{K::Map}, {K::UInt}}},
        {int(Sv::PlayerProps), {{K::UInt}, {K::Map}, {K::UInt}}},
        {int(Sv::Call), {{K::UInt}, {K::Str, Limits::kMaxCallNameBytes}, {K::Any}, {K::UInt}}},
        {int(Sv::Instantiated), {{K::UInt}, {K::UInt}, {K::Str, kName}, {K::Arr, 3}, {K::Arr, 4}, {K::Any}}},
        {int(Sv::Destroyed), {{K::UInt}}},
        {int(Sv::Sync), {{K::UInt}, {K::UInt}, {K::UInt}, {K::Any}}},
        {int(Sv::SceneLoad), {{K::Str, kName}}},
        {int(Sv::ChatMessages), {{K::Str, kName}, {K::Arr}, {K::Bool}}},
        {int(Sv::VoiceFrame), {{K::UInt}, {K::Str, 256}, {K::UInt}, {K::Bin, Limits::kMaxVoiceFrameBytes}}},
        {int(Sv::SearchResult), {{K::Str, kName}, {K::Arr}}},
        {int(Sv::RoomState), {{K::Bool}, {K::Bool}}},
        {int(Sv::ActorRejoined), {{K::Arr}}},
    };
    return s;
}

// Tests one value against one field without changing it. String and binary bounds count bytes,
// array bounds count elements, and a bound of 0 skips the size test.
bool Fits(const Value& v, const Field& f) {
    switch (f.kind) {
        case K::UInt:
            // MessagePack's signed forms arrive as signed integers even when the value is
            // positive: the bytes d0 05 decode to a signed 5. The second half accepts those and
            // still refuses negatives.
            return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
        case K::Int:
            return v.is_number_integer();
        case K::Num:
            return v.is_number();
        case K::Str:
            return v.is_string() && (f.max == 0 || v.get_ref<const std::string&>().size() <= f.max);
        case K::Bool:
            return v.is_boolean();
        case K::Map:
            return v.is_object();
        case K::Arr:
            return v.is_array() && (f.max == 0 || v.size() <= f.max);
        case K::Bin:
            return v.is_binary() && (f.max == 0 || v.get_binary().size() <= f.max);
        case K::Any:
            return true;
    }
    return false;
}

// Holds for an empty array as well, since no element fails.
bool Numbers(const Value& v) {
    for (const auto& x : v)
        if (!x.is_number()) return false;
    return true;
}

// Checks that go beyond one field's kind: the nested shapes a receiver walks.
bool DeepCheck(int op, const Value& m, std::string* error) {
    // Runs only after every field has passed Fits, so the indexes below exist and have the kinds
    // their schema row names.
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    // One switch can serve both directions because client ops (1 to 23) and server ops (64 to 88)
    // do not overlap. New op numbers have to keep them apart.
    switch (op) {
        case int(Op::Call):
            for (const auto& a : m[2])
                if (!Fits(a, {K::UInt})) return fail("the actor list must hold actor numbers");
            break;
        case int(Op::Instantiate):
        case int(Sv::Instantiated): {
            // The server's form carries the owner after the viewId, which moves position from
            // element 3 to 4; rotation follows directly in both.
            const std::size_t p = op == int(Op::Instantiate) ? 3 : 4;
            if (!Numbers(m[p]) || !Numbers(m[p + 1])) return fail("position and rotation must be numbers");
            break;
        }
        case int(Op::ChatSubscribe):
        case int(Op::ChatUnsubscribe):
            for (const auto& c : m[1])
                if (!c.is_string() || !ValidName(c.get_ref<const std::string&>()))
                    return fail("a channel name is not valid");
            break;
        case int(Sv::RoomList):
        case int(Sv::SearchResult):
            for (const auto& e : m[2]) {
                if (!e.is_array() || e.size() != 6 || !e[0].is_string() || !Fits(e[1], {K::UInt}) ||
                    !Fits(e[2], {K::UInt}) || !e[3].is_boolean() || !e[4].is_boolean() || !e[5].is_object())
                    return fail("a room list entry is malformed");
            }
            break;
        case int(Sv::Joined): {
            const Value& room = m[1];
            // contains comes before the index because reading a missing key from a const Value is
            // undefined. The same holds for "options" below.
            for (const char* key : {"name", "lobby", "scene"})
                if (!room.contains(key) || !room[key].is_string()) return fail("the room description is malformed");
            if (!room.contains("options") || !room["options"].is_object())
                return fail("the room description is malformed");
            // Decoded only to test it; the result is dropped and the reason replaced by a general
            // one, hence the null `why`.
            if (!DecodeOptions(room["options"], nullptr)) return fail("the room options are malformed");
            for (const auto& a : m[4])
                if (!Fits(a, {K::Arr}) || a.size() != 5 || !a[0].is_number_unsigned() || !a[1].is_string() ||
                    !a[2].is_string() || !a[3].is_object() || !a[4].is_boolean())
                    return fail("an actor is malformed");
            break;
        }
        case int(Sv::ActorJoined):
        case int(Sv::ActorRejoined): {
            // The schema only says this is an array, so its length is tested before the elements
            // are indexed.
            const Value& a = m[1];
            if (a.size() != 5 || !a[0].is_number_unsigned() || !a[1].is_string() || !a[2].is_string() ||
                !a[3].is_object() || !a[4].is_boolean())
                return fail("an actor is malformed");
            break;
        }
        case int(Sv::ChatMessages):
            for (const auto& msg : m[2])
                if (!msg.is_array() || msg.size() != 4 || !msg[0].is_string() || !msg[1].is_string() ||
                    !msg[2].is_string() || !Fits(msg[3], {K::UInt}))
                    return fail("a chat message is malformed");
            break;
        default:
            break;
    }
    return true;
}

// Shared by both directions, which differ only in table and byte limit. The checks run from cheap
// and general to specific, and each relies on the one before: the op needs a non-empty array, the
// field loop needs the right count, and DeepCheck needs the right kinds. `error` may be null and
// is written only on failure.
std::optional<Decoded> DecodeWith(const std::vector<Schema>& schemas, const std::uint8_t* data, std::size_t size,
                                  std::size_t maxBytes, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Decoded> {
        if (error) *error = what;
        return std::nullopt;
    };
    auto v = DecodePacket(data, size, maxBytes);
    if (!v) return fail("not a well-formed message");
    // The op has to be an unsigned form, unlike UInt fields. Messages built by Message() meet
    // this, since the library writes non-negative integers in the unsigned forms.
    if (!v->is_array() || v->empty() || !(*v)[0].is_number_unsigned()) return fail("a message must start with its op");
    // Kept at 64 bits for the comparison, so a huge number cannot be narrowed into a valid op. The
    // casts to int further down are reached only once the op has matched a row.
    const auto op = (*v)[0].get<std::uint64_t>();
    const Schema* schema = nullptr;
    for (const auto& s : schemas)
        if (static_cast<std::uint64_t>(s.op) == op) schema = &s;
    if (!schema) return fail("unknown op " + std::to_string(op));
    // The extra one is the op itself: Ping has one field, so its message has exactly two elements.
    // Missing and surplus fields are both refused.
    if (v->size() != schema->fields.size() + 1) return fail("op " + std::to_string(op) + " has the wrong field count");
    for (std::size_t i = 0; i < schema->fields.size(); ++i)
        if (!Fits((*v)[i + 1], schema->fields[i]))
            return fail("op " + std::to_string(op) + " field " + std::to_string(i + 1) + " has the wrong type or size");
    std::string deep;
    if (!DeepCheck(static_cast<int>(op), *v, &deep)) return fail(deep);
    // The whole array moves into the result with the op still at [0], so field numbers in handlers
    // start at 1.
    return Decoded{static_cast<int>(op), std::move(*v)};
}

}  // namespace

// ---- options, entries, actors ---------------------------------------------------------

Value EncodeOptions(const RoomOptions& o) {
    // The keys must match those DecodeOptions looks up, because it ignores unknown ones and a
    // misspelt key would silently fall back to a default. Properties that are not a map go out as
    // an empty map, as DecodeOptions would refuse anything else.
    return Value{{"maxPlayers", o.maxPlayers},
                 {"isVisible", o.isVisible},
                 {"isOpen", o.isOpen},
                 {"props", o.customRoomProperties.is_object() ? o.customRoomProperties : Value::object()},
                 {"lobbyProps", o.customRoomPropertiesForLobby},
                 {"playerTtl", o.playerTtlMs},
                 {"emptyTtl", o.emptyRoomTtlMs}};
}

// A missing key leaves the RoomOptions default in place, so an empty map gives a visible, open
// room. A key that is present with a wrong type or range fails the whole decode. `why` may be
// null.
std::optional<RoomOptions> DecodeOptions(const Value& v, std::string* why) {
    auto fail = [&](const char* what) -> std::optional<RoomOptions> {
        if (why) *why = what;
        return std::nullopt;
    };
    RoomOptions o;
    // Returns true for a missing key without touching `out`, and false only for a value that is
    // there and wrong. Both bounds are inclusive.
    auto intIn = [&](const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        auto it = v.find(key);
        if (it == v.end()) return true;
        if (!it->is_number_integer()) return false;
        // Compared in its own unsigned type first, because a value above the int64 maximum would
        // change sign when read as signed below. The cast of `hi` needs it to be non-negative.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return false;
        const auto n = it->get<std::int64_t>();
        if (n < lo || n > hi) return false;
        out = n;
        return true;
    };
    auto flag = [&](const char* key, bool& out) {
        auto it = v.find(key);
        if (it == v.end()) return true;
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    // intIn writes 64 bits while the option is an int, hence the detour; the range check makes the
    // narrowing below lossless.
    std::int64_t maxPlayers = 0;
    if (!v.is_object()) return fail("room options must be a map");
    // The 32 in the text, like the 300000 further down, is written out by hand and has to change
    // together with its constant in Limits.
    if (!intIn("maxPlayers", 0, Limits::kMaxPlayersPerRoom, maxPlayers))
        return fail("the maximum players must be 0 to 32");
    o.maxPlayers = static_cast<int>(maxPlayers);
    if (!flag("isVisible", o.isVisible) || !flag("isOpen", o.isOpen)) return fail("visible and open are true or false");
    if (!intIn("playerTtl", 0, Limits::kMaxTtlMs, o.playerTtlMs) ||
        !intIn("emptyTtl", 0, Limits::kMaxTtlMs, o.emptyRoomTtlMs))
        return fail("a time-to-live must be 0 to 300000 ms");
    if (auto it = v.find("props"); it != v.end()) {
        // Only the outer type is tested here, not the number or size of the properties.
        if (!it->is_object()) return fail("room properties must be a map");
        o.customRoomProperties = *it;
    }
    if (auto it = v.find("lobbyProps"); it != v.end()) {
        if (!it->is_array() || it->size() > Limits::kMaxProperties)
            return fail("the lobby's property list is malformed");
        // Keys are kept in the order sent, duplicates included, and need not exist in the room's
        // properties.
        for (const auto& k : *it) {
            if (!k.is_string() || k.get_ref<const std::string&>().size() > Limits::kMaxKeyBytes)
                return fail("the lobby's property list is malformed");
            o.customRoomPropertiesForLobby.push_back(k.get<std::string>());
        }
    }
    return o;
}

// This element order is shared with DecodeEntry and with the room list check in DeepCheck; all
// three change together.
Value EncodeEntry(const RoomEntry& e) {
    return Value::array({e.name, e.playerCount, e.maxPlayers, e.isOpen, e.removedFromList, e.customProperties});
}

// Does no checking of its own: `v` must be a six-element array of the kinds DeepCheck demands of a
// room list entry.
RoomEntry DecodeEntry(const Value& v) {
    RoomEntry e;
    e.name = v[0].get<std::string>();
    // Counts can be any unsigned 64-bit number on the wire, so they are capped before narrowing:
    // 5000000000 becomes 1000 rather than an arbitrary int.
    e.playerCount = static_cast<int>(std::min<std::uint64_t>(v[1].get<std::uint64_t>(), 1000));
    e.maxPlayers = static_cast<int>(std::min<std::uint64_t>(v[2].get<std::uint64_t>(), 1000));
    e.isOpen = v[3].get<bool>();
    e.removedFromList = v[4].get<bool>();
    e.customProperties = v[5];
    return e;
}

// The fifth element is isInactive, so true means the player is inactive. DecodeActor and the actor
// checks in DeepCheck depend on the same order.
Value EncodeActor(const ActorInfo& a) {
    return Value::array({a.actorNr, a.userId, a.nickName, a.customProperties, a.isInactive});
}

// Expects the five elements already checked by DeepCheck for Joined, ActorJoined and
// ActorRejoined.
ActorInfo DecodeActor(const Value& v) {
    ActorInfo a;
    // Capped at 2^30, which fits an int, before the value is narrowed.
    a.actorNr = static_cast<int>(std::min<std::uint64_t>(v[0].get<std::uint64_t>(), 1u << 30));
    a.userId = v[1].get<std::string>();
    a.nickName = v[2].get<std::string>();
    a.customProperties = v[3];
    a.isInactive = v[4].get<bool>();
    return a;
}

// Merges the top level only; a nested map is replaced whole, not merged. {a: 1, b: 2} changed by
// {a: null, c: 3} becomes {b: 2, c: 3}, and removing a key that is absent does nothing.
void ApplyChanges(Value& current, const Value& changes) {
    // A current value that is not a map is discarded, so the keyed access below always has a map
    // to work on.
    if (!current.is_object()) current = Value::object();
    for (const auto& [k, v] : changes.items()) {
        if (v.is_null())
            current.erase(k);
        else
            current[k] = v;
    }
}

// An empty `expected` holds for any state. Keys in `current` that `expected` does not name play no
// part.
bool ExpectedValuesHold(const Value& current, const Value& expected) {
    for (const auto& [k, v] : expected.items()) {
        auto it = current.find(k);
        // Value() is null, so expecting null means "must not be set". Numbers compare by value
        // across kinds, so 1 equals 1.0.
        if ((it == current.end() ? Value() : *it) != v) return false;
    }
    return true;
}

// ---- encoding -----------------------------------------------------------------------------

namespace {
// MessagePack's sized forms, 0xc4 to 0xdf: the bytes of length after the type byte, a fixed
// part, and whether the length counts values (1 an array's, 2 a map's) rather than bytes.
struct Sized {
    std::uint8_t lenBytes, fixed, counts;
};
// Indexed by type byte minus 0xc4, so the order of the rows is the format: str 8 (0xd9) is row 21.
// The assert below catches a missing or extra row, but not a swapped one.
constexpr Sized kSized[] = {
    {1, 0, 0}, {2, 0, 0}, {4, 0, 0},                         // c4-c6 bin 8, 16, 32
    {1, 1, 0}, {2, 1, 0}, {4, 1, 0},                         // c7-c9 ext 8, 16, 32 (+ type)
    {0, 4, 0}, {0, 8, 0},                                    // ca-cb float 32, 64
    {0, 1, 0}, {0, 2, 0}, {0, 4, 0}, {0, 8, 0},              // cc-cf uint 8..64
    {0, 1, 0}, {0, 2, 0}, {0, 4, 0}, {0, 8, 0},              // d0-d3 int 8..64
    {0, 2, 0}, {0, 3, 0}, {0, 5, 0}, {0, 9, 0}, {0, 17, 0},  // d4-d8 fixext 1..16 (+ type)
    {1, 0, 0}, {2, 0, 0}, {4, 0, 0},                         // d9-db str 8, 16, 32
    {2, 0, 1}, {4, 0, 1},                                    // dc-dd array 16, 32
    {2, 0, 2}, {4, 0, 2},                                    // de-df map 16, 32
};
static_assert(std::size(kSized) == 0xdf - 0xc4 + 1);
}  // namespace

// Walks the value with a counter in place of a stack. For 92 02 cd 01 f4, the array [2, 500], the
// header leaves two values pending, 02 takes one byte, cd takes three, and the result is 5.
std::size_t MessageLength(const std::uint8_t* data, std::size_t size) {
    // Values still to skip, nested ones included. Every value takes at least a byte, so
    // more of them than bytes left means the input lies.
    std::uint64_t pending = 1;
    std::size_t pos = 0;
    // Reads a big-endian length. The caller makes sure the bytes are there.
    auto be = [&](std::size_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | data[at + i];
        return v;
    };
    while (pending > 0) {
        // Checked on each round, so an array header claiming four billion elements in a short
        // input is refused on the next round, not after a long walk.
        if (pos >= size || pending > size - pos) return 0;
        --pending;
        const std::uint8_t b = data[pos];
        std::uint64_t head = 1, body = 0, items = 0;
        // Small positive and negative integers, nil, false and true. Because these ranges are
        // taken out first, the tests below need only an upper bound.
        if (b <= 0x7f || b >= 0xe0 || b == 0xc0 || b == 0xc2 || b == 0xc3) {
            // a whole value in its one byte
        } else if (b <= 0x8f) {
            // Each map entry is a key and a value, so a map of three adds six pending values.
            items = 2u * (b & 0x0f);
        } else if (b <= 0x9f) {
            items = b & 0x0f;
        } else if (b <= 0xbf) {
            body = b & 0x1f;
        } else if (b == 0xc1) {
            return 0;  // never used
        } else {
            const Sized& f = kSized[b - 0xc4];
            // Makes sure the length bytes themselves are inside the input before be() reads them.
            if (size - pos < 1u + f.lenBytes) return 0;
            head = 1 + f.lenBytes;
            const std::uint64_t n = f.lenBytes ? be(pos + 1, f.lenBytes) : 0;
            // For containers the length says how many values follow, and these are walked one by
            // one; for the rest it is bytes to jump over. An ext 8 of length 5 has a body of 6,
            // the extra one being its type byte.
            if (f.counts)
                items = f.counts * n;
            else
                body = f.fixed + n;
        }
        // Written as subtractions so that a large claimed length cannot overflow a sum. This keeps
        // pos at or below size, which the check at the top of the loop relies on.
        if (size - pos < head || size - pos - head < body) return 0;
        pos += static_cast<std::size_t>(head + body);
        pending += items;
    }
    return pos;
}

std::vector<std::uint8_t> Encode(const Value& message) { return Value::to_msgpack(message); }

// Encodes the whole value just to measure it, so the cost grows with the value.
std::size_t EncodedSize(const Value& v) { return Value::to_msgpack(v).size(); }

std::optional<Value> DecodePacket(const std::uint8_t* data, std::size_t size, std::size_t maxBytes) {
    // The size limit comes before any parsing, so an oversized packet costs nothing further.
    if (!data || size == 0 || size > maxBytes) return std::nullopt;
    Value root;
    LimitedSax sax(root);
    bool ok = false;
    try {
        // Strict mode refuses bytes left over after the value, so a packet of several messages has
        // to be split with ForEachMessage first.
        ok = Value::sax_parse(data, data + size, &sax, nlohmann::json::input_format_t::msgpack, /*strict=*/true);
    } catch (const std::exception&) {
        // Covers what can still be thrown with parser exceptions off, such as a failed allocation.
        return std::nullopt;
    }
    if (!ok || sax.failed() || root.is_discarded()) return std::nullopt;
    return root;
}

std::optional<Decoded> DecodeClientMessage(const std::uint8_t* data, std::size_t size, std::string* error) {
    // Only Op rows are searched, so a server op sent by a client ends as an unknown op.
    return DecodeWith(ClientSchemas(), data, size, Limits::kMaxPacketBytes, error);
}

std::optional<Decoded> DecodeServerMessage(const std::uint8_t* data, std::size_t size, std::string* error) {
    // The larger limit, 1 MiB against a client's 16 KiB, makes room for full room descriptions and
    // chat history.
    return DecodeWith(ServerSchemas(), data, size, Limits::kMaxServerPacketBytes, error);
}

bool ValidName(std::string_view name, bool allowEmpty) {
    // ValidText refuses empty text outright, so the allowed empty name has to be settled before it
    // is called.
    if (name.empty()) return allowEmpty;
    return ValidText(name, Limits::kMaxNameBytes, false);
}

// Decodes each character to its code point and tests that. The length limit counts bytes, not
// characters.
bool ValidText(std::string_view name, std::size_t maxBytes, bool allowNewline) {
    if (name.empty() || name.size() > maxBytes) return false;
    // UTF-8 well-formedness (shortest forms, no surrogates) and no control characters.
    std::size_t i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Tabs and carriage returns are refused even when line breaks are allowed; only '\n' is
        // let through.
        if ((c < 0x20 && !(allowNewline && c == '\n')) || c == 0x7f) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // A continuation byte in lead position matches none of the patterns and is refused.
        if ((c & 0xe0) == 0xc0)
            extra = 1, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0)
            extra = 2, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // The last byte needed is at i + extra, so a character cut off by the end of the text is
        // refused before it is read.
        if (i + extra >= name.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(name[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: e2 82 ac gives 2, then 130, then 8364, which
            // is U+20AC, the euro sign.
            cp = (cp << 6) | (d & 0x3f);
        }
        // The smallest code point that needs each length, indexed by continuation bytes. The bytes
        // c0 80 decode to 0, below the 0x80 a two-byte form must reach, so this overlong form is
        // refused.
        static constexpr std::array<std::uint32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
        // The upper bound matters because lead bytes f5 to f7 pass the bit pattern above yet start
        // beyond U+10FFFF. The last range is the C1 control characters, which take two bytes and
        // so escape the single-byte test.
        if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace realtime
