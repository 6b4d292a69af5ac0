// The room server's loops, sessions, directory and rooms.
//
// Index
//   1. Types: sessions, rooms, the directory, a loop
//   2. Sending and mailboxes
//   3. The loop: ENet events, timers, lobby list updates
//   4. Session messages (on the client's loop)
//   5. Room operations (on the room's loop)
//   6. Chat and voice (directory)
//   7. RoomServer
#include "tools/roomserver/RoomServer.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "engine/realtime/Protocol.h"

namespace roomserver {

using realtime::Code;
using realtime::Limits;
using realtime::Op;
using realtime::Sv;
using realtime::Value;
using Bytes = std::vector<std::uint8_t>;

// ---- 1. Types ----------------------------------------------------------------------------

namespace {

// Milliseconds on a clock that never runs backwards, used for the timers and limits here. Its zero
// point is arbitrary, so only differences between two readings mean anything; ticket checks use
// WallMs instead.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A rate limit that refills with time: `rate` tokens a second up to `burst`. With rate 10 and
// burst 20, twenty calls of Take(1) pass at once and the next fails; 100 ms later 100 * 10 / 1000
// = 1 token is back and one more passes.
struct TokenBucket {
    double rate = 0, burst = 0, tokens = 0;
    std::int64_t last = 0;
    void Init(double r, double b, std::int64_t now) { rate = r, burst = b, tokens = b, last = now; }
    bool Take(double n, std::int64_t now) {
        // The refill is kept even when the take then fails, and `last` moves on in both cases, so
        // no stretch of time is credited twice. The cap at `burst` stops a long silence from
        // saving up more than one burst.
        tokens = std::min(burst, tokens + (now - last) * rate / 1000.0);
        last = now;
        if (tokens < n) return false;
        tokens -= n;
        return true;
    }
};

// One client connection. Its own loop is the one that changes it; other loops hold references and
// reach it by posting to that loop. The shared pointer keeps it alive in rooms and queued work
// after the connection has gone, when `peer` is null and sends to it do nothing.
struct Session {
    int loop = 0;
    std::uint64_t id = 0;
    ENetPeer* peer = nullptr;  // null once the connection is gone; touched on `loop` only
    bool signedIn = false;
    // Set once by Refuse. From then on received packets are ignored and a second refusal does
    // nothing, while ENet finishes sending and closes.
    bool cutOff = false;
    std::string userId, nickName;  // fixed at sign-in, read from any loop after that
    std::int64_t connectedAt = 0;
    // Everything below is the session loop's own.
    bool inLobby = false;
    std::string lobby;
    // The directory version this client's room list is up to date with. 0 means it has seen
    // nothing yet and gets the full list of its lobby, without entries for rooms that are gone.
    std::uint64_t lobbySeen = 0;
    std::string room;  // the room it is in or joining; "" none
    // A copy of the number held by the room, posted over after a successful join. It is 0 before
    // that and after leaving; voice frames are labelled with it.
    int actorNr = 0;
    std::set<std::string> channels;
    std::string voiceRoom;
    TokenBucket messages, bytes;
    int malformed = 0;
    // Times of recent create requests, oldest first, for the limit over the last minute.
    std::deque<std::int64_t> creates;
    // What goes to the client at the end of this tick, a packet a channel.
    realtime::Outbox out;
    bool queued = false;  // in its loop's `outgoing` list
};
using SessionRef = std::shared_ptr<Session>;

// A player's place in a room, which can outlive the connection. While inactive it keeps its number
// and properties until `inactiveUntil`, and the same user id can claim it again.
struct Actor {
    int nr = 0;
    SessionRef session;  // null while inactive
    std::string userId, nickName;
    Value props = Value::object();
    bool inactive = false;
    std::int64_t inactiveUntil = 0;
};

// A message kept for players who join later. `packet` is the encoded message that the room sent
// out at the time, shared rather than copied, and RoomJoin replays the items in their original
// order.
struct BufferedItem {
    int sender = 0;
    std::uint32_t viewId = 0;
    bool instantiation = false;
    // Marks the master's room objects. Such an item stays in the buffer when the actor who sent it
    // leaves, where that actor's other items are dropped.
    bool roomOwned = false;
    std::shared_ptr<const Bytes> packet;
};

struct NetObject {
    int owner = 0;  // 0: the room's
};

// The full state of a room. It belongs to the loop that LoopFor picks for its name and is read and
// changed on that loop alone, which is why it has no lock. What other loops need to know is copied
// into the directory by Publish.
struct Room {
    std::string name, lobby;
    realtime::RoomOptions options;
    Value props = Value::object();
    std::map<int, Actor> actors;
    // Only ever counts up, so a number is not handed out twice in one room. View ids are built
    // from it, and a reused number would bring a departed player's ids back into use.
    int nextActor = 1;
    // The actor number of the master client, or 0 while no active player is there; the next one to
    // join or return then takes the role.
    int master = 0;
    std::string scene;
    std::deque<BufferedItem> buffer;
    std::map<std::uint32_t, NetObject> objects;
    // When the last active player left. It only matters once `actors` is empty as well, because
    // inactive places keep the room open.
    std::int64_t emptySince = 0;

    // Inactive places are left out here, though they still count towards the room's capacity in
    // RoomJoin.
    int ActiveCount() const {
        int n = 0;
        for (const auto& [nr, a] : actors) n += a.inactive ? 0 : 1;
        return n;
    }
    Actor* BySession(const Session* s) {
        for (auto& [nr, a] : actors)
            if (a.session.get() == s) return &a;
        return nullptr;
    }
    Actor* ByUser(const std::string& uid) {
        for (auto& [nr, a] : actors)
            if (a.userId == uid) return &a;
        return nullptr;
    }
    // Picks the properties that the room's options name for the lobby. A listed key without a
    // value in the room is simply left out.
    Value LobbyProps() const {
        Value out = Value::object();
        for (const auto& k : options.customRoomPropertiesForLobby)
            if (auto it = props.find(k); it != props.end()) out[k] = *it;
        return out;
    }
};

// The directory's copy of a room, readable without going to the room's loop. After the room is
// gone the entry stays for a while with `removedAt` set, so that lobby clients can still be told
// to remove it.
struct Summary {
    realtime::RoomEntry entry;
    std::string lobby;
    bool visible = true;
    // The directory version at this entry's last change. A client needs the entry only when this
    // is higher than its own `lobbySeen`.
    std::uint64_t version = 0;
    std::int64_t removedAt = 0;  // 0: live
};

struct ChatChannel {
    std::deque<Value> history;
    std::vector<SessionRef> subscribers;
    std::int64_t lastUse = 0;
};

// State shared by all loops, guarded by `mu`. The lock is held for short lookups and copies, and
// messages to other sessions are mostly sent after it is released, from lists copied under it.
struct Directory {
    mutable std::mutex mu;
    // Goes up with each Publish and Unlist. A session whose `lobbySeen` equals it has nothing new
    // to receive, so the lobby flush can skip it without walking the rooms.
    std::uint64_t version = 0;
    std::unordered_map<std::string, Summary> rooms;
    std::unordered_map<std::string, SessionRef> users;
    std::unordered_map<std::string, ChatChannel> channels;
    std::unordered_map<std::string, std::vector<SessionRef>> voice;
};

}  // namespace

// One thread with its sockets, its connections and the rooms assigned to it. `mu` guards `inbox`
// alone; other threads get work done here by posting a function, and the rest of the state is
// touched by the loop's own thread while it runs.
struct Loop {
    int index = 0;
    // ENet hosts (UDP sockets) on the shared port; a host holds at most 4,095 peers, so a
    // loop that serves more has several.
    std::vector<ENetHost*> hosts;
    // An eventfd that Post writes to, so that mailbox work ends the loop's wait in poll just as a
    // datagram does.
    int wakeFd = -1;
    std::thread thread;
    std::mutex mu;
    std::vector<std::function<void()>> inbox;
    // The loop's own state.
    std::unordered_map<ENetPeer*, SessionRef> sessions;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    // Which room of this loop each connection is in, so a message finds its room at once.
    std::unordered_map<const Session*, Room*> members;
    // Sessions with messages waiting in their outbox this tick.
    std::vector<SessionRef> outgoing;
    std::int64_t lastTimers = 0, lastLobbyFlush = 0;
};

// Everything behind the public class. `loops` is filled before the first thread starts and not
// changed while they run, so each thread may index it without a lock.
struct RoomServer::Impl {
    RoomServerConfig cfg;
    std::vector<std::unique_ptr<Loop>> loops;
    Directory dir;
    std::atomic<bool> stopping{false};
    // Shared by the loops, hence atomic. Ids start at 1 and are also used to spread random joins
    // over the matching rooms.
    std::atomic<std::uint64_t> nextSession{1};
    std::int64_t startMs = SteadyMs();
    int port = 0;
    bool started = false, stopped = false;
    std::mutex waitMu;
    std::condition_variable waitCv;

    // Milliseconds since this object was created, as sent to clients in Welcome, Pong, chat lines
    // and sync messages. It is not a time of day.
    std::int64_t ServerTime() const { return SteadyMs() - startMs; }
    // Time of day in milliseconds since the epoch, used to check tickets. A clock given in the
    // configuration replaces the system's.
    std::int64_t WallMs() const {
        if (cfg.clock) return cfg.clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    // Gives each room name one owning loop, so two clients asking for the same name always meet on
    // the same thread and cannot create it twice. The result depends on the number of loops, which
    // must therefore stay fixed once clients are served.
    int LoopFor(const std::string& roomName) const {
        return static_cast<int>(std::hash<std::string>{}(roomName) % loops.size());
    }

    // 2.
    void Post(int loop, std::function<void()> fn);
    void Send(const SessionRef& s, realtime::Channel ch, bool reliable, std::shared_ptr<const Bytes> bytes);
    void Send(const SessionRef& s, const Bytes& bytes) {
        Send(s, realtime::kReliable, true, std::make_shared<const Bytes>(bytes));
    }
    void Fanout(const std::vector<SessionRef>& to, realtime::Channel ch, bool reliable,
                std::shared_ptr<const Bytes> bytes);
    void SendError(const SessionRef& s, int forOp, Code code, const std::string& reason) {
        Send(s, realtime::Message(Sv::Error, forOp, static_cast<int>(code), reason));
    }
    void Refuse(const SessionRef& s, Code code, const std::string& reason);

    // 3.
    void Run(Loop& loop);
    void OnConnect(Loop& loop, ENetPeer* peer);
    void OnDisconnect(Loop& loop, ENetPeer* peer);
    void OnReceive(Loop& loop, ENetPeer* peer, const ENetPacket* packet, int channel);
    void Timers(Loop& loop, std::int64_t now);
    void FlushLobbies(Loop& loop);
    void Shutdown(Loop& loop);

    // 4.
    void HandleHello(const SessionRef& s, const Value& m);
    void HandleMessage(const SessionRef& s, int op, Value& m);
    bool CheckProps(const SessionRef& s, int op, const Value& props);

    // 5. Each runs on the room's loop.
    enum class JoinMode { Create, Join, JoinOrCreate, Random };
    void RoomJoin(Loop& loop, const SessionRef& s, JoinMode mode, int op, const std::string& name,
                  const std::string& lobby, const realtime::RoomOptions& options, bool rejoin);
    void RoomLeave(Loop& loop, const SessionRef& s, bool becomeInactive, bool explicitLeave);
    void RoomMessage(Loop& loop, const SessionRef& s, int op, const Value& m);
    void RemoveActor(Loop& loop, Room& room, int nr);
    void Reelect(Room& room);
    void Publish(Room& room);
    void Unlist(const std::string& name);
    void JoinFailed(const SessionRef& s, int op, Code code, const std::string& reason, const std::string& name);
    std::vector<SessionRef> Members(const Room& room, int except = 0) const;

    // 6.
    void ChatSubscribe(const SessionRef& s, const Value& channels);
    void ChatUnsubscribe(const SessionRef& s, const std::vector<std::string>& channels);
    void ChatPublish(const SessionRef& s, const std::string& channel, const std::string& text);
    void VoiceJoin(const SessionRef& s, const std::string& name);
    void VoiceFrame(const SessionRef& s, const Value& m);
    void ForgetSession(const SessionRef& s);
};

namespace {
// The loop that the current thread is running, or null on other threads. Sending functions compare
// it with the session's loop to choose between acting at once and posting.
thread_local Loop* tLoop = nullptr;
}

// ---- 2. Sending and mailboxes --------------------------------------------------------------

void RoomServer::Impl::Post(int loop, std::function<void()> fn) {
    // Work for one loop runs in the order it was posted. Joins, room messages and leaves rely on
    // this: what a session's loop posts to a room's loop is handled there in the same order.
    Loop& l = *loops[loop];
    {
        std::lock_guard lock(l.mu);
        l.inbox.push_back(std::move(fn));
    }
    // Written after the function is in the inbox, so the woken loop finds it. An eventfd adds up
    // its writes, so several posts may end in a single wake-up, which is enough because the loop
    // takes the whole inbox each time.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(l.wakeFd, &one, sizeof one);
}

namespace {
// Hands a session's waiting packets to ENet (which sends them at the host's next flush).
void FlushSession(Session& s) {
    s.queued = false;
    // The connection may have closed between queueing and flushing. Its messages are then dropped,
    // since there is no peer left to hand them to.
    if (!s.peer) {
        s.out.Clear();
        return;
    }
    s.out.Flush([peer = s.peer](realtime::Channel ch, bool reliable, const std::uint8_t* data, std::size_t size) {
        ENetPacket* p = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet takes over the packet only when the send succeeds. On failure it still belongs to
        // this code and must be destroyed here.
        if (enet_peer_send(peer, ch, p) < 0) enet_packet_destroy(p);
    });
}

// Queues a message for the session's next packet; must run on the session's loop.
void SendOnLoop(const SessionRef& s, realtime::Channel ch, bool reliable, const Bytes& bytes) {
    // The session can have lost its connection while a posted send was waiting in the mailbox; the
    // message is then dropped silently.
    if (!s->peer) return;
    // The outbox gets the same way of sending as in FlushSession, so a packet it passes on while
    // adding goes out like one from the end of the tick.
    s->out.Add(ch, reliable, bytes.data(), bytes.size(),
               [peer = s->peer](realtime::Channel c, bool r, const std::uint8_t* data, std::size_t size) {
                   ENetPacket* p = enet_packet_create(data, size, r ? ENET_PACKET_FLAG_RELIABLE : 0);
                   if (enet_peer_send(peer, c, p) < 0) enet_packet_destroy(p);
               });
    // The flag keeps a session from being listed again for each message, so a hundred messages in
    // a tick still mean one flush.
    if (!s->queued) {
        s->queued = true;
        tLoop->outgoing.push_back(s);
    }
}

// Runs once near the end of each tick, before enet_host_flush. Collecting until here lets the
// answers of a whole tick share packets.
void FlushOutgoing(Loop& loop) {
    for (const auto& s : loop.outgoing) FlushSession(*s);
    loop.outgoing.clear();
}
}  // namespace

// May be called from any thread. On the session's own loop the message is queued at once;
// otherwise it is posted there, with the posted function holding on to both the session and the
// bytes until it has run. A null session is ignored.
void RoomServer::Impl::Send(const SessionRef& s, realtime::Channel ch, bool reliable,
                            std::shared_ptr<const Bytes> bytes) {
    if (!s) return;
    if (tLoop && tLoop->index == s->loop) {
        SendOnLoop(s, ch, reliable, *bytes);
        return;
    }
    Post(s->loop, [s, ch, reliable, bytes] { SendOnLoop(s, ch, reliable, *bytes); });
}

void RoomServer::Impl::Fanout(const std::vector<SessionRef>& to, realtime::Channel ch, bool reliable,
                              std::shared_ptr<const Bytes> bytes) {
    // Peers on this loop get the message in this tick's packet; each other loop gets one
    // mailbox entry.
    std::map<int, std::vector<SessionRef>> elsewhere;
    for (const auto& s : to) {
        if (!s) continue;
        if (tLoop && s->loop == tLoop->index)
            SendOnLoop(s, ch, reliable, *bytes);
        else
            elsewhere[s->loop].push_back(s);
    }
    for (auto& [loop, list] : elsewhere) {
        Post(loop, [list = std::move(list), ch, reliable, bytes] {
            for (const auto& s : list) SendOnLoop(s, ch, reliable, *bytes);
        });
    }
}

void RoomServer::Impl::Refuse(const SessionRef& s, Code code, const std::string& reason) {
    // The checks run inside this function, on the session's own loop, because `peer` and `cutOff`
    // may only be read there. The first refusal wins; later ones find `cutOff` set and do nothing.
    auto refuse = [s, code, reason] {
        if (!s->peer || s->cutOff) return;
        s->cutOff = true;
        SendOnLoop(s, realtime::kReliable, true, realtime::Message(Sv::Refused, static_cast<int>(code), reason));
        // ENet closes once what is queued has gone, so the refusal goes into ENet first.
        FlushSession(*s);
        enet_peer_disconnect_later(s->peer, static_cast<enet_uint32>(code));
    };
    if (tLoop && tLoop->index == s->loop)
        refuse();
    else
        Post(s->loop, refuse);
}

// ---- 3. The loop ---------------------------------------------------------------------------

void RoomServer::Impl::Run(Loop& loop) {
    // Set for the whole life of the thread, including Shutdown, since queueing a message puts the
    // session on this loop's outgoing list through it.
    tLoop = &loop;
    const auto tick = std::chrono::microseconds(std::max(0, cfg.tickMicros));
    std::vector<pollfd> fds;
    for (ENetHost* h : loop.hosts) fds.push_back({static_cast<int>(h->socket), POLLIN, 0});
    // Added last on purpose: the loop below finds the wake-up descriptor with fds.back().
    fds.push_back({loop.wakeFd, POLLIN, 0});
    while (!stopping.load()) {
        // ENet resends and times out peers from inside enet_host_service, so the loop wakes
        // at least every few milliseconds even when nothing arrives.
        ::poll(fds.data(), fds.size(), 5);
        const auto tickStart = std::chrono::steady_clock::now();
        // Reading resets the eventfd's counter to 0. Left unread it would stay readable, and poll
        // would return at once on every pass.
        if (fds.back().revents & POLLIN) {
            std::uint64_t n = 0;
            [[maybe_unused]] auto r = ::read(loop.wakeFd, &n, sizeof n);
        }
        for (ENetHost* host : loop.hosts) {
            ENetEvent ev;
            auto handle = [&] {
                switch (ev.type) {
                    case ENET_EVENT_TYPE_CONNECT:
                        OnConnect(loop, ev.peer);
                        break;
                    case ENET_EVENT_TYPE_DISCONNECT:
                        OnDisconnect(loop, ev.peer);
                        break;
                    case ENET_EVENT_TYPE_RECEIVE:
                        // The packet belongs to this code after a receive event. OnReceive only
                        // reads it, and it is destroyed here on every path, including early
                        // returns.
                        OnReceive(loop, ev.peer, ev.packet, ev.channelID);
                        enet_packet_destroy(ev.packet);
                        break;
                    default:
                        break;
                }
            };
            // enet_host_service walks every peer twice around reading the socket (at most 256
            // datagrams); the events it read are then taken with enet_host_check_events, which
            // walks nothing, and the socket is read again only while it holds more.
            int budget = 4096;  // one busy socket must not starve the mailbox and timers
            while (budget > 0 && enet_host_service(host, &ev, 0) > 0) {
                do {
                    handle();
                } while (--budget > 0 && enet_host_check_events(host, &ev) > 0);
                pollfd more{static_cast<int>(host->socket), POLLIN, 0};
                // Asks, without waiting, whether the socket still holds datagrams; only then is
                // another costly service call worth making in this tick.
                if (::poll(&more, 1, 0) <= 0) break;
            }
        }
        // The inbox is swapped out under the lock and run after releasing it. The functions may
        // post to this same loop, which takes the same lock and would otherwise block for ever.
        // What they post is handled in the next pass.
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(loop.mu);
            work.swap(loop.inbox);
        }
        for (auto& fn : work) fn();
        const std::int64_t now = SteadyMs();
        // Timers run at most every 50 ms and lobby updates at most every 200 ms, so expiries can
        // be late by about that much. In return the walks over sessions and rooms do not happen on
        // every tick.
        if (now - loop.lastTimers >= 50) {
            loop.lastTimers = now;
            Timers(loop, now);
        }
        if (now - loop.lastLobbyFlush >= 200) {
            loop.lastLobbyFlush = now;
            FlushLobbies(loop);
        }
        // Comes after events, mailbox and timers so that all their messages leave in this tick.
        // FlushOutgoing hands the packets to ENet first, and enet_host_flush then puts them on the
        // network.
        FlushOutgoing(loop);
        for (ENetHost* host : loop.hosts) enet_host_flush(host);
        // One tick at most every `tick`: what arrives meanwhile waits in the socket and is
        // handled, and answered, together. Every pass of ENet's walks all its peers, so
        // ticking once a datagram would cost more than the datagrams themselves.
        std::this_thread::sleep_until(tickStart + tick);
    }
    Shutdown(loop);
    tLoop = nullptr;
}

// Creates the session for a new peer, not yet signed in. Until HandleHello accepts a ticket, any
// other message ends the connection, and Timers ends it when none arrives in time.
void RoomServer::Impl::OnConnect(Loop& loop, ENetPeer* peer) {
    auto s = std::make_shared<Session>();
    s->loop = loop.index;
    s->id = nextSession++;
    s->peer = peer;
    s->connectedAt = SteadyMs();
    // Values above 0 in the configuration replace the built-in message limits; the byte limits are
    // fixed.
    const double rate = cfg.messagesPerSecond > 0 ? cfg.messagesPerSecond : Limits::kMessagesPerSecond;
    const double burst = cfg.messageBurst > 0 ? cfg.messageBurst : Limits::kMessageBurst;
    s->messages.Init(rate, burst, s->connectedAt);
    s->bytes.Init(Limits::kBytesPerSecond, Limits::kByteBurst, s->connectedAt);
    peer->data = s.get();
    // A vanished client is noticed within seconds rather than ENet's default half minute.
    enet_peer_timeout(peer, 0, static_cast<enet_uint32>(cfg.peerTimeoutMinMs),
                      static_cast<enet_uint32>(cfg.peerTimeoutMaxMs));
    // This reference owns the session from now on; the pointer stored in peer->data does not keep
    // it alive.
    loop.sessions[peer] = s;
    spdlog::debug("rooms: connection {} opened", s->id);
}

void RoomServer::Impl::OnDisconnect(Loop& loop, ENetPeer* peer) {
    auto it = loop.sessions.find(peer);
    if (it == loop.sessions.end()) return;
    // Copied before the erase, because the map's reference may be the last one and the session is
    // still needed below.
    SessionRef s = it->second;
    loop.sessions.erase(it);
    s->peer = nullptr;
    peer->data = nullptr;
    // The leave is posted even when the room is on this same loop. A join that is still waiting in
    // the mailbox then runs first, and the leave that follows finds whatever it did. A lost
    // connection asks for an inactive place, which the room grants only if its options allow one.
    if (!s->room.empty()) {
        const std::string room = std::exchange(s->room, "");
        Post(LoopFor(room), [this, s, room] {
            Loop& l = *tLoop;
            (void)room;
            RoomLeave(l, s, /*becomeInactive=*/true, /*explicitLeave=*/false);
        });
    }
    ForgetSession(s);
    spdlog::debug("rooms: connection {} closed", s->id);
}

void RoomServer::Impl::OnReceive(Loop& loop, ENetPeer* peer, const ENetPacket* packet, int channel) {
    auto it = loop.sessions.find(peer);
    if (it == loop.sessions.end()) return;
    const SessionRef s = it->second;
    if (s->cutOff) return;
    (void)channel;
    // One time is used for the whole packet, so all its messages are measured against the same
    // refill.
    const std::int64_t now = SteadyMs();
    auto malformed = [&](const std::string& why) {
        // Counts over the whole connection, and good messages in between do not lower it. Within
        // the allowance the client gets an error and stays; past it the connection is refused.
        if (++s->malformed > Limits::kMalformedAllowed) {
            Refuse(s, Code::BadMessage, "Too many malformed messages");
            return;
        }
        SendError(s, 0, Code::BadMessage, "Malformed message: " + why);
    };
    // Bytes are charged before the size check and before decoding, so oversized or broken packets
    // use up the allowance too.
    if (!s->bytes.Take(static_cast<double>(packet->dataLength), now)) {
        spdlog::info("rooms: connection {} ({}) cut off for flooding", s->id, s->userId);
        Refuse(s, Code::TooMuch, "You sent more messages than the room server allows and were disconnected");
        return;
    }
    if (packet->dataLength > Limits::kMaxPacketBytes) return malformed("not a well-formed message");
    // The messages of one packet, in order; each counts against the rate on its own.
    const bool whole =
        realtime::ForEachMessage(packet->data, packet->dataLength, [&](const std::uint8_t* data, std::size_t size) {
            // Handling an earlier message of the same packet may have cut the session off, so this
            // is tested again for each one.
            if (s->cutOff) return false;
            if (!s->messages.Take(1, now)) {
                spdlog::info("rooms: connection {} ({}) cut off for flooding", s->id, s->userId);
                Refuse(s, Code::TooMuch, "You sent more messages than the room server allows and were disconnected");
                return false;
            }
            std::string why;
            auto msg = realtime::DecodeClientMessage(data, size, &why);
            if (!msg) {
                malformed(why);
                return false;
            }
            // Hello is accepted only as the first message. Because messages are handled one by
            // one, a client may put its Hello and its first requests into the same packet.
            if (!s->signedIn) {
                if (msg->op != static_cast<int>(Op::Hello)) {
                    Refuse(s, Code::NotSignedIn, "Present a ticket (Hello) before anything else");
                    return false;
                }
                HandleHello(s, msg->fields);
                return true;
            }
            HandleMessage(s, msg->op, msg->fields);
            return true;
        });
    if (!whole && !s->cutOff) malformed("not a well-formed message");
}

void RoomServer::Impl::Timers(Loop& loop, std::int64_t now) {
    // Refuse marks the session and asks ENet to close, but the entry leaves `sessions` only in
    // OnDisconnect. The map therefore does not change while it is walked here.
    for (auto& [peer, s] : loop.sessions) {
        if (!s->signedIn && !s->cutOff && now - s->connectedAt > cfg.helloTimeoutMs)
            Refuse(s, Code::NotSignedIn, "No ticket was presented in time");
    }
    for (auto it = loop.rooms.begin(); it != loop.rooms.end();) {
        Room& room = *it->second;
        // The numbers are collected first because RemoveActor erases from the map being walked.
        std::vector<int> expired;
        for (auto& [nr, a] : room.actors)
            if (a.inactive && now >= a.inactiveUntil) expired.push_back(nr);
        for (int nr : expired) {
            RemoveActor(loop, room, nr);
            Fanout(Members(room), realtime::kReliable, true,
                   std::make_shared<const Bytes>(realtime::Message(Sv::ActorLeft, nr, false)));
        }
        // Publishing must come before the removal below: Publish clears `removedAt`, so the other
        // order would list a closed room as live again.
        if (!expired.empty()) Publish(room);
        // Needs both no places left and the room's own waiting time passed since the last active
        // player left. With a waiting time of 5 s and an inactive place that runs out after 10 s,
        // the room closes at 10 s, in the same pass that removes the place.
        if (room.actors.empty() && now >= room.emptySince + room.options.emptyRoomTtlMs) {
            Unlist(room.name);
            it = loop.rooms.erase(it);
        } else {
            ++it;
        }
    }
}

// Brings each client waiting in a lobby up to date with the directory. The changes are gathered
// under the lock and sent after it is released. Clients in a room are skipped and catch up after
// leaving, when `lobbySeen` is back at 0.
void RoomServer::Impl::FlushLobbies(Loop& loop) {
    const std::int64_t now = SteadyMs();
    std::vector<std::pair<SessionRef, Value>> out;
    {
        std::lock_guard lock(dir.mu);
        for (auto it = dir.rooms.begin(); it != dir.rooms.end();) {
            // Entries of closed rooms are dropped after 30 seconds, far longer than the 200 ms
            // between flushes, so clients in the lobby have been told by then.
            if (it->second.removedAt && now - it->second.removedAt > 30'000)
                it = dir.rooms.erase(it);
            else
                ++it;
        }
        for (auto& [peer, s] : loop.sessions) {
            if (!s->inLobby || !s->room.empty() || s->lobbySeen == dir.version) continue;
            Value entries = Value::array();
            for (const auto& [name, sum] : dir.rooms) {
                if (sum.lobby != s->lobby || sum.version <= s->lobbySeen) continue;
                // A hidden room is reported like a closed one: it should leave the client's list
                // either way. If it is shown again, its new version brings it back.
                const bool gone = sum.removedAt != 0 || !sum.visible;
                // A client that has seen nothing yet has nothing to remove, so entries for
                // vanished rooms would only fill its first list.
                if (gone && s->lobbySeen == 0) continue;
                realtime::RoomEntry e = sum.entry;
                e.removedFromList = gone;
                entries.push_back(realtime::EncodeEntry(e));
            }
            // Set under the same lock as the walk, so a change published afterwards has a higher
            // version and comes with the next flush. It is set even when no entry matched, which
            // saves walking the same changes again.
            s->lobbySeen = dir.version;
            if (!entries.empty()) out.emplace_back(s, std::move(entries));
        }
    }
    for (auto& [s, entries] : out) {
        // A list that would not fit one packet goes in pieces.
        Value chunk = Value::array();
        std::size_t size = 0;
        for (auto& e : entries) {
            const std::size_t n = realtime::EncodedSize(e);
            // The 128 bytes kept free leave room for what surrounds the entries in the message. An
            // entry is never split; if one alone passes the bound it still goes, as a message of
            // its own.
            if (!chunk.empty() && size + n > Limits::kMaxPacketBytes - 128) {
                Send(s, realtime::Message(Sv::RoomList, s->lobby, chunk));
                chunk = Value::array();
                size = 0;
            }
            chunk.push_back(std::move(e));
            size += n;
        }
        if (!chunk.empty()) Send(s, realtime::Message(Sv::RoomList, s->lobby, chunk));
    }
}

// Runs on the loop's own thread after the last tick. Clients are told why they are being closed,
// get up to 200 ms to receive it, and are then dropped. Rooms are not told of the departures,
// since they end here as well.
void RoomServer::Impl::Shutdown(Loop& loop) {
    for (auto& [peer, s] : loop.sessions) {
        SendOnLoop(
            s, realtime::kReliable, true,
            realtime::Message(Sv::Refused, static_cast<int>(Code::ShuttingDown), "The room server is shutting down"));
        FlushSession(*s);
        enet_peer_disconnect_later(peer, 0);
    }
    // Give the goodbyes a moment to leave.
    const std::int64_t until = SteadyMs() + 200;
    ENetEvent ev;
    // ENet sends, resends and takes in acknowledgements only while it is serviced, so the wait
    // must keep calling it. It ends early once every client has confirmed the disconnect.
    while (!loop.sessions.empty() && SteadyMs() < until) {
        for (ENetHost* host : loop.hosts) {
            while (enet_host_service(host, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) loop.sessions.erase(ev.peer);
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& [peer, s] : loop.sessions) {
        // Clients that did not answer in time are reset without further notice, and their null
        // `peer` makes a late send do nothing.
        enet_peer_reset(peer);
        s->peer = nullptr;
    }
    loop.sessions.clear();
    loop.rooms.clear();
    std::lock_guard lock(loop.mu);
    loop.inbox.clear();
}

// ---- 4. Session messages -------------------------------------------------------------------

void RoomServer::Impl::HandleHello(const SessionRef& s, const Value& m) {
    const auto version = m[1].get<std::uint64_t>();
    if (version != realtime::kProtocolVersion) {
        Refuse(s, Code::VersionMismatch,
               "This game speaks room protocol " + std::to_string(version) + " but the room server speaks " +
                   std::to_string(realtime::kProtocolVersion) + "; update the game");
        return;
    }
    realtime::TicketClaims claims;
    const auto err = realtime::VerifyTicket(m[3].get<std::string>(), cfg.ticketKeys, WallMs(), &claims);
    if (err != realtime::TicketError::None) {
        spdlog::info("rooms: connection {} refused: {}", s->id, realtime::Describe(err));
        Refuse(s, Code::BadTicket, std::string("Sign-in refused: ") + realtime::Describe(err));
        return;
    }
    s->signedIn = true;
    s->userId = claims.userId;
    s->nickName = claims.nickName;
    SessionRef previous;
    {
        std::lock_guard lock(dir.mu);
        // One slot for each user id. Swapping under the lock means that of two sign-ins at the
        // same moment on different loops, the later one sees the earlier and closes it, so one
        // connection remains.
        auto& slot = dir.users[s->userId];
        previous = std::exchange(slot, s);
    }
    // Done after the lock is released, and posted if the old connection lives on another loop.
    // When that one closes, ForgetSession sees that the slot now holds another session and leaves
    // it alone.
    if (previous && previous != s)
        Refuse(previous, Code::Replaced, "You connected again from elsewhere; this connection was closed");
    Send(s, realtime::Message(Sv::Welcome, s->userId, s->nickName, ServerTime()));
    spdlog::debug("rooms: connection {} signed in as {}", s->id, s->userId);
}

// Checks one set of properties by itself and reports the first problem to the client; the caller
// must stop when it returns false. The total size after merging with what a room or player already
// has is checked later, in RoomMessage.
bool RoomServer::Impl::CheckProps(const SessionRef& s, int op, const Value& props) {
    if (props.size() > Limits::kMaxProperties) {
        SendError(s, op, Code::TooMuch, "Too many properties (at most 64)");
        return false;
    }
    for (const auto& [k, v] : props.items()) {
        if (k.empty() || k.size() > Limits::kMaxKeyBytes) {
            SendError(s, op, Code::TooMuch, "A property key must be 1 to 32 bytes");
            return false;
        }
        if (realtime::EncodedSize(v) > Limits::kMaxPropertyBytes) {
            SendError(s, op, Code::TooMuch, "The property \"" + k + "\" is larger than 1024 bytes");
            return false;
        }
    }
    return true;
}

void RoomServer::Impl::HandleMessage(const SessionRef& s, int op, Value& m) {
    switch (static_cast<Op>(op)) {
        case Op::Hello:
            SendError(s, op, Code::NotAllowed, "Already signed in");
            return;
        case Op::Ping:
            Send(s, realtime::Message(Sv::Pong, m[1], ServerTime()));
            return;
        case Op::JoinLobby: {
            const auto& name = m[1].get_ref<const std::string&>();
            if (!realtime::ValidName(name, true)) return SendError(s, op, Code::BadMessage, "Not a valid lobby name");
            s->inLobby = true;
            s->lobby = name;
            // Starting from 0 makes the flush below send the whole list of the new lobby, also
            // when the client only switches lobbies.
            s->lobbySeen = 0;
            Send(s, realtime::Message(Sv::LobbyJoined, name));
            // Sends the list right away instead of leaving the client to wait up to 200 ms for the
            // next timed flush. LobbyJoined is queued before it, so the client knows its lobby
            // when the list arrives.
            if (tLoop) FlushLobbies(*tLoop);
            return;
        }
        case Op::LeaveLobby:
            if (!s->inLobby) return SendError(s, op, Code::NotAllowed, "Not in a lobby");
            s->inLobby = false;
            Send(s, realtime::Message(Sv::LobbyLeft));
            return;
        case Op::FindRooms: {
            const auto& lobby = m[1].get_ref<const std::string&>();
            const Value& filter = m[2];
            Value entries = Value::array();
            std::size_t size = 0;
            std::lock_guard lock(dir.mu);
            for (const auto& [name, sum] : dir.rooms) {
                if (sum.lobby != lobby || sum.removedAt || !sum.visible) continue;
                bool match = true;
                // Each pair of the filter must be present with an equal value, so an empty filter
                // matches all listed rooms. Only properties published for the lobby can match, as
                // the directory holds no others.
                for (const auto& [k, v] : filter.items()) {
                    auto it = sum.entry.customProperties.find(k);
                    if (it == sum.entry.customProperties.end() || *it != v) match = false;
                }
                if (!match) continue;
                Value e = realtime::EncodeEntry(sum.entry);
                size += realtime::EncodedSize(e);
                // The size already includes the new entry, so the one that would pass the bound is
                // left out and the search stops. The answer is a single message and may therefore
                // hold only part of the matches, in no particular order.
                if (size > Limits::kMaxPacketBytes - 256) break;
                entries.push_back(std::move(e));
            }
            Send(s, realtime::Message(Sv::SearchResult, lobby, entries));
            return;
        }
        case Op::CreateRoom:
        case Op::JoinOrCreate:
        case Op::JoinRoom:
        case Op::JoinRandom: {
            // `room` is also set while a join is under way, so a second join is refused until the
            // first has failed or the client has left.
            if (!s->room.empty()) return SendError(s, op, Code::AlreadyInRoom, "Already in a room; leave it first");
            std::string name, lobby;
            realtime::RoomOptions options;
            JoinMode mode = JoinMode::Join;
            bool rejoin = false;
            if (op == int(Op::CreateRoom) || op == int(Op::JoinOrCreate)) {
                name = m[1].get<std::string>();
                lobby = m[2].get<std::string>();
                mode = op == int(Op::CreateRoom) ? JoinMode::Create : JoinMode::JoinOrCreate;
                if (name.empty() && mode == JoinMode::Create) {
                    // Shared by all loops and never reset, so two unnamed rooms get different
                    // names even when created in the same millisecond.
                    static std::atomic<std::uint64_t> unnamed{0};
                    name = "room-" + std::to_string(SteadyMs()) + "-" + std::to_string(++unnamed);
                }
                std::string why;
                auto o = realtime::DecodeOptions(m[3], &why);
                if (!o) return SendError(s, op, Code::BadMessage, "Room options: " + why);
                options = std::move(*o);
                if (!realtime::ValidName(lobby, true))
                    return SendError(s, op, Code::BadMessage, "Not a valid lobby name");
                if (!CheckProps(s, op, options.customRoomProperties)) return;
                if (realtime::EncodedSize(options.customRoomProperties) > Limits::kMaxRoomPropertyBytes)
                    return SendError(s, op, Code::TooMuch, "The room's properties pass 16 KiB");
                // A sliding minute: an attempt counts until it is more than 60,000 ms old.
                // JoinOrCreate counts as well, whether or not it ends up creating a room, because
                // that is only decided on the room's loop.
                const std::int64_t now = SteadyMs();
                while (!s->creates.empty() && now - s->creates.front() > 60'000) s->creates.pop_front();
                if (static_cast<int>(s->creates.size()) >= Limits::kRoomCreatesPerMinute)
                    return SendError(s, op, Code::TooMuch, "Too many rooms created in the last minute; wait a little");
                s->creates.push_back(now);
            } else if (op == int(Op::JoinRoom)) {
                name = m[1].get<std::string>();
                rejoin = m[2].get<bool>();
            } else {
                mode = JoinMode::Random;
                lobby = m[1].get<std::string>();
                const Value& filter = m[2];
                const auto expectedMax = m[3].get<std::uint64_t>();
                std::vector<std::string> candidates;
                {
                    // The lock covers only the search. The room may fill or close before the join
                    // reaches its loop, so RoomJoin checks again and answers a random join with
                    // NoMatch in that case.
                    std::lock_guard lock(dir.mu);
                    for (const auto& [n, sum] : dir.rooms) {
                        const auto& e = sum.entry;
                        if (sum.lobby != lobby || sum.removedAt || !sum.visible || !e.isOpen ||
                            e.playerCount >= e.maxPlayers)
                            continue;
                        // An expected size of 0 accepts any room; otherwise the room's limit must
                        // be exactly that number.
                        if (expectedMax && static_cast<std::uint64_t>(e.maxPlayers) != expectedMax) continue;
                        bool match = true;
                        for (const auto& [k, v] : filter.items()) {
                            auto it = e.customProperties.find(k);
                            if (it == e.customProperties.end() || *it != v) match = false;
                        }
                        if (match) candidates.push_back(n);
                    }
                }
                if (candidates.empty()) return SendError(s, op, Code::NoMatch, "No open room matches");
                // The directory is unordered, so the names are sorted to give each id a steady
                // choice. The session id then spreads clients out: with three candidates, session
                // 7 takes index 1 and session 8 index 2.
                std::sort(candidates.begin(), candidates.end());
                name = candidates[s->id % candidates.size()];
            }
            if (!realtime::ValidName(name)) return SendError(s, op, Code::BadMessage, "Not a valid room name");
            // Set before the join has been decided, so that messages sent straight after it are
            // directed to the right loop. JoinFailed clears it again if the room turns the client
            // away.
            s->room = name;
            Post(LoopFor(name), [this, s, mode, op, name, lobby, options, rejoin] {
                RoomJoin(*tLoop, s, mode, op, name, lobby, options, rejoin);
            });
            return;
        }
        case Op::LeaveRoom: {
            if (s->room.empty()) return SendError(s, op, Code::NotInRoom, "Not in a room");
            // The name is taken out at once, so the client can ask for another room without
            // waiting for Left. The leave itself is posted, never run directly, so it comes after
            // the client's earlier messages to that room.
            const std::string room = std::exchange(s->room, "");
            s->actorNr = 0;
            s->lobbySeen = 0;  // the lobby's list comes again in full
            const bool inactive = m[1].get<bool>();
            Post(LoopFor(room), [this, s, inactive] { RoomLeave(*tLoop, s, inactive, true); });
            return;
        }
        case Op::SetRoomProps:
        case Op::SetPlayerProps:
        case Op::Call:
        case Op::Instantiate:
        case Op::Destroy:
        case Op::Sync:
        case Op::LoadScene:
        case Op::SetRoomState: {
            if (s->room.empty()) return SendError(s, op, Code::NotInRoom, "Not in a room");
            // Both the changes and the expected values are checked here, on the client's loop,
            // before the message costs the room's loop any work.
            if (op == int(Op::SetRoomProps) && (!CheckProps(s, op, m[1]) || !CheckProps(s, op, m[2]))) return;
            if (op == int(Op::SetPlayerProps) && (!CheckProps(s, op, m[2]) || !CheckProps(s, op, m[3]))) return;
            if (op == int(Op::Call) && realtime::EncodedSize(m[5]) > Limits::kMaxCallBytes)
                return SendError(s, op, Code::TooMuch, "The call's arguments are larger than 4096 bytes");
            if (op == int(Op::Instantiate) && realtime::EncodedSize(m[5]) > Limits::kMaxCallBytes)
                return SendError(s, op, Code::TooMuch, "The object's data is larger than 4096 bytes");
            // A room on this loop hears the message at once, unless the mailbox still holds
            // earlier work (the client's own join, say), which must come first.
            const int roomLoop = LoopFor(s->room);
            if (tLoop && roomLoop == tLoop->index) {
                bool idle = false;
                {
                    // The lock is held only for the look at the inbox. Other threads may add work
                    // after it, but nothing they add was sent earlier by this client.
                    std::lock_guard lock(tLoop->mu);
                    idle = tLoop->inbox.empty();
                }
                if (idle) return RoomMessage(*tLoop, s, op, m);
            }
            // The message is moved into shared storage because a std::function must be copyable;
            // copying it then copies a pointer instead of the whole message. The caller's value is
            // used up by this.
            auto shared = std::make_shared<Value>(std::move(m));
            Post(roomLoop, [this, s, op, shared] { RoomMessage(*tLoop, s, op, *shared); });
            return;
        }
        case Op::ChatSubscribe:
            ChatSubscribe(s, m[1]);
            return;
        case Op::ChatUnsubscribe: {
            std::vector<std::string> names;
            for (const auto& c : m[1]) names.push_back(c.get<std::string>());
            ChatUnsubscribe(s, names);
            return;
        }
        case Op::ChatPublish:
            ChatPublish(s, m[1].get<std::string>(), m[2].get<std::string>());
            return;
        case Op::VoiceJoin:
            VoiceJoin(s, m[1].get<std::string>());
            return;
        case Op::VoiceFrame:
            VoiceFrame(s, m);
            return;
    }
}

// ---- 5. Room operations --------------------------------------------------------------------

namespace {
// Finds the room and place of a session, or null when it has none on this loop. A session whose
// place was taken over by a newer connection is no longer in `members`, so its late messages and
// its leave cannot affect the new one.
Room* FindMember(Loop& loop, const Session* s, Actor** actor) {
    auto it = loop.members.find(s);
    if (it == loop.members.end()) return nullptr;
    *actor = it->second->BySession(s);
    return *actor ? it->second : nullptr;
}
}  // namespace

// The connected players of a room. Actor numbers start at 1, so the default `except` of 0 leaves
// nobody out.
std::vector<SessionRef> RoomServer::Impl::Members(const Room& room, int except) const {
    std::vector<SessionRef> out;
    for (const auto& [nr, a] : room.actors)
        if (!a.inactive && nr != except && a.session) out.push_back(a.session);
    return out;
}

void RoomServer::Impl::JoinFailed(const SessionRef& s, int op, Code code, const std::string& reason,
                                  const std::string& name) {
    SendError(s, op, code, reason);
    auto clear = [s, name] {
        // The name is compared because the client may have left and asked for another room while
        // this was on its way; clearing without a look would break that newer join.
        if (s->room == name) s->room.clear();
    };
    if (tLoop && tLoop->index == s->loop)
        clear();
    else
        Post(s->loop, clear);
}

// Copies what lobbies may see into the directory and marks it as changed. It must follow each
// change to the player count, the open or visible state or a listed property, or lobby lists and
// random joins go on using the old values.
void RoomServer::Impl::Publish(Room& room) {
    std::lock_guard lock(dir.mu);
    Summary& sum = dir.rooms[room.name];
    sum.lobby = room.lobby;
    sum.visible = room.options.isVisible;
    // A room may reuse the name of one closed moments ago; clearing this turns the leftover entry
    // into a live one again.
    sum.removedAt = 0;
    sum.entry.name = room.name;
    sum.entry.playerCount = room.ActiveCount();
    sum.entry.maxPlayers = room.options.maxPlayers;
    sum.entry.isOpen = room.options.isOpen;
    sum.entry.customProperties = room.LobbyProps();
    sum.version = ++dir.version;
}

void RoomServer::Impl::Unlist(const std::string& name) {
    std::lock_guard lock(dir.mu);
    auto it = dir.rooms.find(name);
    if (it == dir.rooms.end()) return;
    // The entry is kept and given a new version instead of being erased, as an erased one could no
    // longer tell clients to drop the room from their lists.
    it->second.removedAt = SteadyMs();
    it->second.version = ++dir.version;
}

void RoomServer::Impl::Reelect(Room& room) {
    // The map is ordered by number, so the longest-standing active player wins: with 1 inactive
    // and 3 and 5 active, it is 3. With nobody active the master becomes 0 and there is no one to
    // tell.
    int next = 0;
    for (const auto& [nr, a] : room.actors)
        if (!a.inactive) {
            next = nr;
            break;
        }
    if (next == room.master) return;
    room.master = next;
    if (next)
        Fanout(Members(room), realtime::kReliable, true,
               std::make_shared<const Bytes>(realtime::Message(Sv::MasterChanged, next)));
}

// Decides a join on the room's own loop, where creating, checking and adding cannot be interrupted
// by another join. The client gets Joined, then the buffered messages, and the others are told
// afterwards. A failure at any check goes through JoinFailed, which also frees the client to try
// again.
void RoomServer::Impl::RoomJoin(Loop& loop, const SessionRef& s, JoinMode mode, int op, const std::string& name,
                                const std::string& lobby, const realtime::RoomOptions& options, bool rejoin) {
    if (!s->peer && s->loop == loop.index) return;  // gone before its turn came
    auto it = loop.rooms.find(name);
    const bool random = mode == JoinMode::Random;
    if (it != loop.rooms.end() && mode == JoinMode::Create)
        return JoinFailed(s, op, Code::RoomExists, "A room of that name exists already", name);
    if (it == loop.rooms.end() && (mode == JoinMode::Join || random))
        return JoinFailed(s, op, random ? Code::NoMatch : Code::RoomNotFound,
                          random ? "No open room matches" : "No room of that name", name);
    bool created = false;
    if (it == loop.rooms.end()) {
        auto room = std::make_unique<Room>();
        room->name = name;
        // The lobby and options of the request are used only when the room is new. If JoinOrCreate
        // finds an existing room, that room keeps its own.
        room->lobby = lobby;
        room->options = options;
        // 0 stands for no wish of its own and becomes the server's limit, so the comparisons below
        // need no special case.
        if (room->options.maxPlayers == 0) room->options.maxPlayers = Limits::kMaxPlayersPerRoom;
        room->props = options.customRoomProperties;
        // The live properties are kept in `props` from here on. Emptying the copy in the options
        // leaves one place to change; the reply puts the current values back into its own copy.
        room->options.customRoomProperties = Value::object();
        it = loop.rooms.emplace(name, std::move(room)).first;
        created = true;
    }
    Room& room = *it->second;
    Actor* actor = room.ByUser(s->userId);
    bool returning = false;
    if (actor) {
        // The same player again: an inactive actor comes back with its number and
        // properties; an active one whose connection has not timed out yet is taken over.
        returning = true;
        // Without this the replaced connection would still count as a member, and its disconnect
        // would remove the player who has just come back through the new one.
        if (actor->session) loop.members.erase(actor->session.get());
        actor->session = s;
        actor->inactive = false;
    } else {
        // A returning player was handled above and passes even a closed or full room. A rejoin
        // without a place left, because its time ran out, must not turn into a fresh join.
        if (rejoin) return JoinFailed(s, op, Code::RoomNotFound, "You can no longer rejoin that room", name);
        if (!room.options.isOpen)
            return JoinFailed(s, op, random ? Code::NoMatch : Code::RoomClosed, "The room is closed", name);
        // Inactive places count, so they stay reserved: with a limit of 4, three connected players
        // and one inactive place leave no room for a newcomer.
        if (static_cast<int>(room.actors.size()) >= room.options.maxPlayers)
            return JoinFailed(s, op, random ? Code::NoMatch : Code::RoomFull, "The room is full", name);
        Actor a;
        a.nr = room.nextActor++;
        a.session = s;
        a.userId = s->userId;
        a.nickName = s->nickName;
        actor = &room.actors.emplace(a.nr, std::move(a)).first->second;
    }
    // Covers a new room as well as one where everybody had been inactive.
    if (room.master == 0) room.master = actor->nr;
    // A plain pointer to the room. It stays valid because a room is erased only when it has no
    // actors left, and a leaving session is taken out of this map first.
    loop.members[s.get()] = &room;
    const int nr = actor->nr;
    if (created) Send(s, realtime::Message(Sv::RoomCreated, name));
    Value actors = Value::array();
    for (const auto& [n, a] : room.actors)
        actors.push_back(realtime::EncodeActor({a.nr, a.userId, a.nickName, a.props, a.inactive}));
    realtime::RoomOptions shown = room.options;
    shown.customRoomProperties = room.props;
    const Value desc = {
        {"name", room.name}, {"lobby", room.lobby}, {"scene", room.scene}, {"options", realtime::EncodeOptions(shown)}};
    Send(s, realtime::Message(Sv::Joined, desc, nr, room.master, actors));
    // Sent after Joined, so the client knows the actors and its own number before objects and
    // calls refer to them. Live messages of the room are handled on this same loop and so come
    // behind the replay.
    for (const auto& item : room.buffer) Send(s, realtime::kReliable, true, item.packet);
    const Value info = realtime::EncodeActor({nr, actor->userId, actor->nickName, actor->props, false});
    Fanout(Members(room, nr), realtime::kReliable, true,
           std::make_shared<const Bytes>(realtime::Message(returning ? Sv::ActorRejoined : Sv::ActorJoined, info)));
    // `actorNr` belongs to the session's loop, so it is set there. If the client has left for
    // another room by then, the name differs and the number is not touched.
    Post(s->loop, [s, name, nr] {
        if (s->room == name) s->actorNr = nr;
    });
    Publish(room);
}

// Removes a place for good, together with the objects it owns and what is buffered for them. Room
// objects with owner 0 stay. Callers announce ActorLeft afterwards, so the others lose the objects
// before the player.
void RoomServer::Impl::RemoveActor(Loop& loop, Room& room, int nr) {
    (void)loop;
    room.actors.erase(nr);
    std::vector<std::uint32_t> gone;
    for (auto& [viewId, obj] : room.objects)
        if (obj.owner == nr) gone.push_back(viewId);
    for (auto viewId : gone) {
        room.objects.erase(viewId);
        Fanout(Members(room), realtime::kReliable, true,
               std::make_shared<const Bytes>(realtime::Message(Sv::Destroyed, viewId)));
    }
    std::erase_if(room.buffer, [&](const BufferedItem& b) {
        // Drops two kinds of items: those the actor sent, unless they belong to the room, and
        // those aimed at an object just removed. If actor 2 owned object 2001, a call on 2001
        // buffered by actor 3 goes too, since later joiners will have no such object.
        return (b.sender == nr && !b.roomOwned) || std::find(gone.begin(), gone.end(), b.viewId) != gone.end();
    });
}

// Serves both a request to leave and a lost connection. With a time to live for players in the
// options the place can be kept as inactive; otherwise it is removed at once.
void RoomServer::Impl::RoomLeave(Loop& loop, const SessionRef& s, bool becomeInactive, bool explicitLeave) {
    Actor* actor = nullptr;
    Room* room = FindMember(loop, s.get(), &actor);
    loop.members.erase(s.get());
    // Answered even when no room is found, so that a client whose join had failed or whose place
    // was taken over still gets its confirmation.
    if (explicitLeave) Send(s, realtime::Message(Sv::Left));
    if (!room) return;
    // Copied because `actor` points into the map and is no longer valid after RemoveActor.
    const int nr = actor->nr;
    const bool inactive = becomeInactive && room->options.playerTtlMs > 0;
    if (inactive) {
        actor->inactive = true;
        // Gives up the reference, so the closed connection can be freed while the place waits.
        actor->session.reset();
        actor->inactiveUntil = SteadyMs() + room->options.playerTtlMs;
    } else {
        RemoveActor(loop, *room, nr);
    }
    Fanout(Members(*room), realtime::kReliable, true,
           std::make_shared<const Bytes>(realtime::Message(Sv::ActorLeft, nr, inactive)));
    // After ActorLeft, so clients hear of the departure before they hear of a new master. An
    // inactive master loses the role too and does not get it back just by returning.
    if (room->master == nr) Reelect(*room);
    // Starts the waiting time for an empty room; Timers closes it later.
    if (room->ActiveCount() == 0) room->emptySince = SteadyMs();
    Publish(*room);
}

void RoomServer::Impl::RoomMessage(Loop& loop, const SessionRef& s, int op, const Value& m) {
    Actor* actor = nullptr;
    // Membership is judged here by the room's own records, not by the session's `room`, which may
    // name a join that was refused in the meantime.
    Room* room = FindMember(loop, s.get(), &actor);
    if (!room) return SendError(s, op, Code::NotInRoom, "Not in a room");
    const int me = actor->nr;
    const bool isMaster = room->master == me;
    auto all = [&](Sv sv, auto&&... fields) {
        Fanout(Members(*room), realtime::kReliable, true,
               std::make_shared<const Bytes>(realtime::Message(sv, fields...)));
    };
    // The changes apply whole or not at all, and never past the property limit.
    auto apply = [&](Value& target, const Value& changes, std::size_t maxBytes) {
        // Works on a copy and swaps it in only when the result fits. The limits apply to the
        // merged result: 60 keys held and 10 new ones make 70 and are refused, although each part
        // alone would pass CheckProps.
        Value next = target;
        realtime::ApplyChanges(next, changes);
        if (next.size() > Limits::kMaxProperties || realtime::EncodedSize(next) > maxBytes) return false;
        target = std::move(next);
        return true;
    };
    switch (static_cast<Op>(op)) {
        case Op::SetRoomProps: {
            // Lets clients change a value only if it is still what they think. If two of them try
            // to claim the same free slot, the first change is applied and the second no longer
            // finds the value it expected.
            if (!realtime::ExpectedValuesHold(room->props, m[2]))
                return SendError(s, op, Code::ExpectedValueDiffers, "The room's properties changed meanwhile");
            if (!apply(room->props, m[1], Limits::kMaxRoomPropertyBytes))
                return SendError(s, op, Code::TooMuch, "The room's properties would pass 64 keys or 16 KiB");
            all(Sv::RoomProps, m[1], me);
            // The lobby needs an update only when a property shown there is among the changes.
            // Frequent changes to other properties then cause no traffic to lobby clients.
            bool listed = false;
            for (const auto& k : room->options.customRoomPropertiesForLobby) listed |= m[1].contains(k);
            if (listed) Publish(*room);
            return;
        }
        case Op::SetPlayerProps: {
            // The number from the message is capped before it becomes an int, so a huge value
            // cannot turn negative; it simply matches no player.
            const int who = static_cast<int>(std::min<std::uint64_t>(m[1].get<std::uint64_t>(), 1u << 30));
            auto target = room->actors.find(who);
            if (target == room->actors.end()) return SendError(s, op, Code::NotAllowed, "No such player in the room");
            // Players set their own properties and the master may set anyone's, including those of
            // an inactive place.
            if (who != me && !isMaster)
                return SendError(s, op, Code::NotMaster, "Only the master client may set another player's properties");
            if (!realtime::ExpectedValuesHold(target->second.props, m[3]))
                return SendError(s, op, Code::ExpectedValueDiffers, "The player's properties changed meanwhile");
            if (!apply(target->second.props, m[2], Limits::kMaxPlayerPropertyBytes))
                return SendError(s, op, Code::TooMuch, "The player's properties would pass 64 keys or 4 KiB");
            all(Sv::PlayerProps, who, m[2], me);
            return;
        }
        case Op::Call: {
            const auto target = m[1].get<std::uint64_t>();
            const auto flags = m[3].get<std::uint64_t>();
            const bool reliable = flags & realtime::kReliableCall;
            const auto viewId =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(m[6].get<std::uint64_t>(), UINT32_MAX));
            // Encoded once and shared by all receivers and the buffer. The sender's number is
            // taken from the room's records instead of the message.
            auto packet = std::make_shared<const Bytes>(realtime::Message(Sv::Call, me, m[4], m[5], viewId));
            std::vector<SessionRef> to;
            switch (static_cast<realtime::Target>(target)) {
                case realtime::Target::Others:
                    to = Members(*room, me);
                    break;
                case realtime::Target::All:
                case realtime::Target::AllViaServer:
                    to = Members(*room);
                    break;
                case realtime::Target::MasterClient:
                    if (auto it = room->actors.find(room->master); it != room->actors.end() && it->second.session)
                        to.push_back(it->second.session);
                    break;
                case realtime::Target::Actors:
                    for (const auto& a : m[2]) {
                        // Numbers that are not in the room, or belong to an inactive place, are
                        // passed over without an error, since the sender's view may be slightly
                        // behind.
                        auto it = room->actors.find(
                            static_cast<int>(std::min<std::uint64_t>(a.get<std::uint64_t>(), 1u << 30)));
                        if (it != room->actors.end() && !it->second.inactive && it->second.session)
                            to.push_back(it->second.session);
                    }
                    break;
                default:
                    return SendError(s, op, Code::BadMessage, "Unknown call target");
            }
            // Only calls to the whole room are kept for later joiners. A call to the master or to
            // chosen actors is delivered once, even with the buffered flag set.
            const bool toEveryone = target == int(realtime::Target::Others) || target == int(realtime::Target::All) ||
                                    target == int(realtime::Target::AllViaServer);
            if ((flags & realtime::kBuffered) && toEveryone) {
                // Checked before anything is sent, so a full buffer refuses the call as a whole;
                // present players never get a call that later ones would miss.
                if (room->buffer.size() >= Limits::kMaxBufferedPerRoom)
                    return SendError(s, op, Code::TooMuch, "The room holds too many buffered calls (at most 512)");
                room->buffer.push_back({me, viewId, false, false, packet});
            }
            Fanout(to, reliable ? realtime::kReliable : realtime::kUnreliable, reliable, packet);
            return;
        }
        case Op::Instantiate: {
            const auto viewId64 = m[1].get<std::uint64_t>();
            // The id itself says who owns the object. For actor 3, ids 3001 to 3999 divide to 3
            // and are allowed, while 3000 has remainder 0 and is refused. Id 42 divides to 0 and
            // is a room object, which only the master may create.
            const auto owner = static_cast<std::int64_t>(viewId64 / 1000);
            if (viewId64 > UINT32_MAX || viewId64 % 1000 == 0 || (owner != me && !(owner == 0 && isMaster)))
                return SendError(
                    s, op, Code::NotAllowed,
                    "View ids are your actor number times 1000 plus 1..999 (0 for the master's room objects)");
            const auto viewId = static_cast<std::uint32_t>(viewId64);
            if (room->objects.count(viewId)) return SendError(s, op, Code::NotAllowed, "That view id is taken");
            std::size_t mine = 0;
            // Counted for the owner in the id, so room objects share one allowance of their own
            // and do not use up the master's.
            for (const auto& [v, o] : room->objects) mine += o.owner == owner ? 1 : 0;
            if (mine >= Limits::kMaxObjectsPerActor)
                return SendError(s, op, Code::TooMuch, "Too many objects (at most 64 each)");
            if (room->buffer.size() >= Limits::kMaxBufferedPerRoom)
                return SendError(s, op, Code::TooMuch, "The room holds too much");
            room->objects[viewId] = NetObject{static_cast<int>(owner)};
            auto packet = std::make_shared<const Bytes>(
                realtime::Message(Sv::Instantiated, viewId, owner, m[2], m[3], m[4], m[5]));
            // The item notes whether the room owns the object, so that it survives its creator's
            // departure. The creator is left out of the message below because it already has the
            // object.
            room->buffer.push_back({me, viewId, true, owner == 0, packet});
            Fanout(Members(*room, me), realtime::kReliable, true, packet);
            return;
        }
        case Op::Destroy: {
            const auto viewId =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(m[1].get<std::uint64_t>(), UINT32_MAX));
            auto it = room->objects.find(viewId);
            if (it == room->objects.end()) return SendError(s, op, Code::NotAllowed, "No such object");
            if (it->second.owner != me && !isMaster)
                return SendError(s, op, Code::NotAllowed, "Only the owner or the master may destroy it");
            room->objects.erase(it);
            // Takes out the object's creation and the calls made on it together, so later joiners
            // see neither.
            std::erase_if(room->buffer, [&](const BufferedItem& b) { return b.viewId == viewId; });
            Fanout(Members(*room, me), realtime::kReliable, true,
                   std::make_shared<const Bytes>(realtime::Message(Sv::Destroyed, viewId)));
            return;
        }
        case Op::Sync: {
            const auto viewId =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(m[1].get<std::uint64_t>(), UINT32_MAX));
            auto it = room->objects.find(viewId);
            // Updates for an unknown object or someone else's are dropped without an answer. They
            // are sent unreliably and often, and some may still arrive just after an object was
            // destroyed. Unlike Destroy, the master gets no say over objects of other players.
            if (it == room->objects.end() || (it->second.owner != me && !(it->second.owner == 0 && isMaster))) return;
            Fanout(Members(*room, me), realtime::kUnreliable, false,
                   std::make_shared<const Bytes>(realtime::Message(Sv::Sync, me, viewId, ServerTime(), m[2])));
            return;
        }
        case Op::LoadScene:
            if (!isMaster) return SendError(s, op, Code::NotMaster, "Only the master client loads scenes for the room");
            // Remembered as well as sent, so that those who join later find the scene in the
            // description that comes with Joined.
            room->scene = m[1].get<std::string>();
            Fanout(Members(*room, me), realtime::kReliable, true,
                   std::make_shared<const Bytes>(realtime::Message(Sv::SceneLoad, room->scene)));
            return;
        case Op::SetRoomState:
            if (!isMaster)
                return SendError(s, op, Code::NotMaster, "Only the master client may open, close or hide the room");
            room->options.isOpen = m[1].get<bool>();
            room->options.isVisible = m[2].get<bool>();
            all(Sv::RoomState, room->options.isOpen, room->options.isVisible);
            // Needed so that random joins stop choosing a closed room and lobby lists drop a
            // hidden one.
            Publish(*room);
            return;
        default:
            return;
    }
}

// ---- 6. Chat and voice ---------------------------------------------------------------------

void RoomServer::Impl::ChatSubscribe(const SessionRef& s, const Value& channels) {
    std::vector<std::pair<std::string, Value>> histories;
    {
        std::lock_guard lock(dir.mu);
        for (const auto& c : channels) {
            const std::string name = c.get<std::string>();
            // A repeated name is skipped, so a client is never listed twice in a channel and does
            // not get each line double.
            if (s->channels.count(name)) continue;
            if (s->channels.size() >= Limits::kMaxChannelsPerClient) {
                SendError(s, int(Op::ChatSubscribe), Code::TooMuch, "Too many chat channels (at most 16)");
                // The channels added before the limit was reached stay, and their histories are
                // still sent below.
                break;
            }
            auto& ch = dir.channels[name];
            ch.subscribers.push_back(s);
            ch.lastUse = SteadyMs();
            s->channels.insert(name);
            Value h = Value::array();
            for (const auto& msg : ch.history) h.push_back(msg);
            histories.emplace_back(name, std::move(h));
        }
    }
    for (auto& [name, h] : histories) Send(s, realtime::Message(Sv::ChatMessages, name, h, true));
}

void RoomServer::Impl::ChatUnsubscribe(const SessionRef& s, const std::vector<std::string>& names) {
    std::lock_guard lock(dir.mu);
    for (const auto& name : names) {
        // Names the client was not subscribed to are ignored, so asking twice does no harm.
        if (!s->channels.erase(name)) continue;
        auto it = dir.channels.find(name);
        if (it == dir.channels.end()) continue;
        std::erase(it->second.subscribers, s);
        // A channel nobody listens to is forgotten with its history.
        if (it->second.subscribers.empty()) dir.channels.erase(it);
    }
}

void RoomServer::Impl::ChatPublish(const SessionRef& s, const std::string& channel, const std::string& text) {
    // Checked against the session's own set, which this loop alone changes, so it needs no lock.
    if (!s->channels.count(channel))
        return SendError(s, int(Op::ChatPublish), Code::NotAllowed, "Subscribe to the channel before writing to it");
    if (!realtime::ValidText(text, Limits::kMaxChatBytes, /*allowNewline=*/true))
        return SendError(s, int(Op::ChatPublish), Code::BadMessage, "A chat line is 1 to 500 bytes of plain text");
    std::vector<SessionRef> to;
    Value msg = Value::array({s->userId, s->nickName, text, ServerTime()});
    {
        std::lock_guard lock(dir.mu);
        auto& ch = dir.channels[channel];
        ch.history.push_back(msg);
        while (ch.history.size() > Limits::kChatHistory) ch.history.pop_front();
        ch.lastUse = SteadyMs();
        // The list is copied so that sending happens without the lock. It includes the sender, who
        // therefore sees the line come back like everybody else.
        to = ch.subscribers;
    }
    Fanout(to, realtime::kReliable, true,
           std::make_shared<const Bytes>(realtime::Message(Sv::ChatMessages, channel, Value::array({msg}), false)));
}

// Moves the client from its current voice room to another; an empty name only leaves. The old
// membership is removed first, so a client is in one voice room at most, and a room is forgotten
// with its last member.
void RoomServer::Impl::VoiceJoin(const SessionRef& s, const std::string& name) {
    if (!name.empty() && !realtime::ValidName(name))
        return SendError(s, int(Op::VoiceJoin), Code::BadMessage, "Not a valid voice room name");
    std::lock_guard lock(dir.mu);
    if (!s->voiceRoom.empty()) {
        auto it = dir.voice.find(s->voiceRoom);
        if (it != dir.voice.end()) {
            std::erase(it->second, s);
            if (it->second.empty()) dir.voice.erase(it);
        }
    }
    s->voiceRoom = name;
    if (!name.empty()) dir.voice[name].push_back(s);
}

// Passes a frame on to the others in the voice room, on the voice channel and unreliably, as a
// frame that arrives late is of no use. Without a voice room it is dropped silently. Voice rooms
// are separate from game rooms, so the actor number is 0 for a speaker who is in none.
void RoomServer::Impl::VoiceFrame(const SessionRef& s, const Value& m) {
    if (s->voiceRoom.empty()) return;
    std::vector<SessionRef> to;
    {
        std::lock_guard lock(dir.mu);
        auto it = dir.voice.find(s->voiceRoom);
        if (it == dir.voice.end()) return;
        for (const auto& other : it->second)
            if (other != s) to.push_back(other);
    }
    Fanout(to, realtime::kVoice, false,
           std::make_shared<const Bytes>(realtime::Message(Sv::VoiceFrame, s->actorNr, s->userId, m[1], m[2])));
}

void RoomServer::Impl::ForgetSession(const SessionRef& s) {
    // A copy of the names is passed because ChatUnsubscribe erases from the very set they come
    // from.
    ChatUnsubscribe(s, std::vector<std::string>(s->channels.begin(), s->channels.end()));
    VoiceJoin(s, "");
    if (!s->signedIn) return;
    std::lock_guard lock(dir.mu);
    auto it = dir.users.find(s->userId);
    // The slot is cleared only if it still holds this session. After a sign-in from elsewhere it
    // holds the newer one, which must stay.
    if (it != dir.users.end() && it->second == s) dir.users.erase(it);
}

// ---- 7. RoomServer -------------------------------------------------------------------------

RoomServer::RoomServer(RoomServerConfig config) : impl_(std::make_unique<Impl>()) { impl_->cfg = std::move(config); }

// Threads must be joined before the state they use is destroyed, so the destructor stops the
// server itself if nobody has.
RoomServer::~RoomServer() { Stop(); }

namespace {
// ENet is started once for the process, however many servers are created. If starting it throws,
// the flag stays unset and the next Start tries again.
std::once_flag gEnetOnce;
}

// Prepares every loop and socket first and starts the threads last. A failure on the way can then
// simply release what exists, with no thread running. A second call after a successful one does
// nothing.
void RoomServer::Start() {
    Impl& d = *impl_;
    if (d.started) return;
    std::call_once(gEnetOnce, [] {
        if (enet_initialize() != 0) throw std::runtime_error("ENet could not start");
    });
    if (d.cfg.ticketKeys.empty())
        throw std::runtime_error("no ticket key: give the game server's address (--game-server) or its public key");
    if (d.cfg.threads < 1 || d.cfg.threads > 64) throw std::runtime_error("--threads must be 1 to 64");
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, d.cfg.listenHost.c_str()) != 0)
        throw std::runtime_error("--listen wants an IPv4 address, not \"" + d.cfg.listenHost + "\"");
    address.port = static_cast<enet_uint16>(d.cfg.listenPort);
    const int perHost = std::clamp(d.cfg.peersPerHost, 1, kMaxPeersPerHost);
    const int perLoop = std::clamp(d.cfg.maxClientsPerThread, 1, 64 * kMaxPeersPerHost);
    // Releases the sockets and descriptors of all loops made so far. Each loop and host is put in
    // its list before the next step that can fail, so nothing is missed.
    auto destroyAll = [&d] {
        for (auto& l : d.loops) {
            for (ENetHost* h : l->hosts) enet_host_destroy(h);
            if (l->wakeFd >= 0) ::close(l->wakeFd);
        }
        d.loops.clear();
    };
    for (int i = 0; i < d.cfg.threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->index = i;
        loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        d.loops.push_back(std::move(loop));
        Loop& l = *d.loops.back();
        // Splits the clients of a loop over hosts of limited size: 2,500 clients with 1,000 per
        // host make hosts of 1,000, 1,000 and 500.
        for (int left = perLoop; left > 0; left -= perHost) {
            // Created without an address, so ENet does not bind the socket yet. The option to
            // share the port has to be set before binding, or the second host could not use the
            // same port.
            ENetHost* host = enet_host_create(nullptr, static_cast<std::size_t>(std::min(left, perHost)),
                                              realtime::kChannelCount, 0, 0);
            if (!host) {
                destroyAll();
                throw std::runtime_error("cannot create a UDP socket");
            }
            l.hosts.push_back(host);
            const int one = 1;
            ::setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            if (enet_socket_bind(host->socket, &address) != 0) {
                destroyAll();
                throw std::runtime_error("cannot listen on " + d.cfg.listenHost + ":" + std::to_string(address.port) +
                                         " (in use, or not an address of this machine)");
            }
            // Reads the address back because port 0 lets the system choose. The first host gets
            // the chosen port and the following ones then bind to that same number.
            enet_socket_get_address(host->socket, &host->address);
            address.port = host->address.port;  // the other hosts share the port chosen
            // ENet applies one bound to both directions: what the server sends may be larger
            // than what a client may (the decoder refuses client packets over their limit).
            host->maximumPacketSize = Limits::kMaxServerPacketBytes + 64;
            host->maximumWaitingData = 1 << 20;
            // A tick's worth of datagrams from thousands of clients waits in the socket.
            enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
        }
    }
    d.port = address.port;
    d.started = true;
    // Started only now that `loops` is complete, since LoopFor and Post depend on its final size
    // and contents. Each thread gets a pointer to its loop, which stays put because the list holds
    // owning pointers.
    for (auto& loop : d.loops) loop->thread = std::thread([&d, l = loop.get()] { d.Run(*l); });
    spdlog::info("rooms: listening on {}:{} with {} loop(s) of {} socket(s)", d.cfg.listenHost, d.port, d.cfg.threads,
                 d.loops.front()->hosts.size());
}

// Ends the server and returns once all threads are done. A call before Start, or a second one,
// does nothing. It must not run on a loop's thread, as it waits for those threads.
void RoomServer::Stop() {
    Impl& d = *impl_;
    if (!d.started || d.stopped) return;
    d.stopping = true;
    // The empty functions only wake the loops, so they notice the flag without waiting for poll to
    // time out.
    for (auto& loop : d.loops) d.Post(loop->index, [] {});
    for (auto& loop : d.loops)
        if (loop->thread.joinable()) loop->thread.join();
    // Hosts and descriptors are released after all joins, because a loop that is still running may
    // post to any other.
    for (auto& loop : d.loops) {
        for (ENetHost* h : loop->hosts) enet_host_destroy(h);
        ::close(loop->wakeFd);
    }
    {
        // Changed under the mutex that Wait uses, so a waiting thread cannot miss the change
        // between testing the flag and going to sleep.
        std::lock_guard lock(d.waitMu);
        d.stopped = true;
    }
    d.waitCv.notify_all();
}

// Blocks until Stop has finished. The flag is tested first, so a call after the stop returns at
// once.
void RoomServer::Wait() {
    std::unique_lock lock(impl_->waitMu);
    impl_->waitCv.wait(lock, [&] { return impl_->stopped; });
}

int RoomServer::Port() const { return impl_->port; }

// Asks each loop to count its own state and adds up the answers, so rooms and sessions are read
// without locks. It blocks until every loop has replied and must not be called from a loop's
// thread, which would wait for itself. The parts are taken at slightly different moments.
RoomServerStats RoomServer::Stats() const {
    Impl& d = *impl_;
    RoomServerStats total;
    if (!d.started || d.stopped) return total;
    std::vector<std::future<RoomServerStats>> parts;
    for (auto& loop : d.loops) {
        // Held by a shared pointer because a promise cannot be copied and the posted std::function
        // must be.
        auto promise = std::make_shared<std::promise<RoomServerStats>>();
        parts.push_back(promise->get_future());
        Loop* l = loop.get();
        d.Post(l->index, [l, promise] {
            RoomServerStats s;
            s.sessions = static_cast<int>(l->sessions.size());
            s.rooms = static_cast<int>(l->rooms.size());
            for (const auto& [name, r] : l->rooms) {
                s.actors += static_cast<int>(r->actors.size());
                s.buffered += static_cast<int>(r->buffer.size());
                s.objects += static_cast<int>(r->objects.size());
            }
            promise->set_value(s);
        });
    }
    for (auto& f : parts) {
        const auto s = f.get();
        total.sessions += s.sessions;
        total.rooms += s.rooms;
        total.actors += s.actors;
        total.buffered += s.buffered;
        total.objects += s.objects;
    }
    // Taken only after all loops have answered. Holding it while waiting could block a loop that
    // needs the directory before it reaches its mailbox.
    std::lock_guard lock(d.dir.mu);
    // Counts all rooms that are still open, hidden ones included, and leaves out the entries kept
    // only to announce a removal.
    for (const auto& [name, sum] : d.dir.rooms) total.listedRooms += sum.removedAt ? 0 : 1;
    for (const auto& [name, ch] : d.dir.channels) total.chatSubscriptions += static_cast<int>(ch.subscribers.size());
    for (const auto& [name, v] : d.dir.voice) total.voiceMembers += static_cast<int>(v.size());
    return total;
}

}  // namespace roomserver
