// The room server and its network client over real UDP on loopback.
#include <cmath>

#include "RoomRig.h"
#include "engine/realtime/SdlVoice.h"
#include "engine/realtime/VoiceCodec.h"

using namespace roomtest;
using realtime::Code;
using realtime::Op;
using realtime::Sv;
using realtime::Target;

namespace {

// Keeps what one client is told, in order of arrival. The callbacks hold the address of this
// object, so it must not be moved or copied elsewhere once Watch has run. Events from before Watch
// are not in it.
struct Log {
    std::vector<std::string> calls;
    std::vector<int> masters;
    std::vector<std::string> scenes;
    std::vector<std::uint32_t> spawned, destroyed;
    std::vector<Subscription> subs;
    void Watch(RoomClient& c) {
        subs.push_back(c.OnCall.Subscribe([this](const realtime::CallInfo& i) {
            // A text argument is added as it is, since dump would put quotes around it:
            // "SetBotsList:bot1". An empty text leaves just the name and the colon.
            calls.push_back(i.name + ":" + (i.args.is_string() ? i.args.get<std::string>() : i.args.dump()));
        }));
        subs.push_back(
            c.OnMasterClientSwitched.Subscribe([this](const realtime::Player& p) { masters.push_back(p.actorNr); }));
        subs.push_back(c.OnSceneLoad.Subscribe([this](const std::string& s) { scenes.push_back(s); }));
        subs.push_back(
            c.OnInstantiate.Subscribe([this](const realtime::NetObject& o) { spawned.push_back(o.viewId); }));
        subs.push_back(c.OnDestroy.Subscribe([this](std::uint32_t v) { destroyed.push_back(v); }));
    }
};

}  // namespace

TEST(RoomServer, ThreeClientsSeeTheSameActorsPropertiesAndMaster) {
    Rig rig;
    auto a = rig.Client("alice"), b = rig.Client("bob"), c = rig.Client("carol");
    std::vector<RoomClient*> all{a.get(), b.get(), c.get()};
    // Joining in list order makes alice actor 1, and so master, bob 2 and carol 3, which the
    // checks below rely on.
    JoinAll(all, "Quick:1:2:77");

    for (auto* x : all) {
        const auto* room = x->CurrentRoom();
        ASSERT_EQ(room->players.size(), 3u);
        EXPECT_EQ(room->players.at(1).nickName, "Nick-alice");  // from the ticket
        EXPECT_EQ(room->players.at(2).userId, "bob");
        EXPECT_EQ(room->players.at(3).userId, "carol");
        EXPECT_EQ(room->masterClientId, 1);
    }
    EXPECT_TRUE(a->IsMasterClient());
    EXPECT_EQ(b->LocalActorNr(), 2);

    a->SetRoomProperties({{"StartTime", 1234.5}});
    b->SetLocalPlayerProperties({{"Level", 7}, {"CamelName", "Zarqa"}});
    // Waits until all three clients hold both changes, the ones who made them included, so the
    // reads below can go to any client.
    ASSERT_TRUE(PumpUntil(all, [&] {
        for (auto* x : all) {
            const auto* room = x->CurrentRoom();
            if (!room->options.customRoomProperties.contains("StartTime") ||
                !room->players.at(2).customProperties.contains("CamelName"))
                return false;
        }
        return true;
    }));
    EXPECT_EQ(c->CurrentRoom()->options.customRoomProperties["StartTime"], 1234.5);
    EXPECT_EQ(a->CurrentRoom()->players.at(2).customProperties["Level"], 7);

    // An expected-value check that no longer holds changes nothing and says why.
    std::vector<Code> errors;
    auto sub = c->OnError.Subscribe([&](Op, Code code, const std::string&) { errors.push_back(code); });
    // The second argument is what the sender believes the value to be. The room holds 1234.5 and
    // not 1.0, so the change to 99.0 is refused.
    c->SetRoomProperties({{"StartTime", 99.0}}, {{"StartTime", 1.0}});
    ASSERT_TRUE(PumpUntil(all, [&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], Code::ExpectedValueDiffers);
    // The same change with the right expectation goes through. This also shows that the refused
    // attempt left 1234.5 in place.
    c->SetRoomProperties({{"StartTime", 99.0}}, {{"StartTime", 1234.5}});
    ASSERT_TRUE(PumpUntil(all, [&] { return a->CurrentRoom()->options.customRoomProperties["StartTime"] == 99.0; }));
    // Only the master sets another player's properties.
    c->SetPlayerProperties(2, {{"Level", 1}});
    // The list still holds the first refusal, so the new one is the second entry.
    ASSERT_TRUE(PumpUntil(all, [&] { return errors.size() == 2; }));
    EXPECT_EQ(errors[1], Code::NotMaster);
}

TEST(RoomServer, WhenTheMasterGoesExactlyOneNewMasterIsAnnouncedToAll) {
    Rig rig;
    auto a = rig.Client("m1"), b = rig.Client("m2"), c = rig.Client("m3");
    std::vector<RoomClient*> all{a.get(), b.get(), c.get()};
    JoinAll(all, "masters");
    // Watching starts once everyone is in, so the lists hold only the changes of master that
    // follow.
    Log lb, lc;
    lb.Watch(*b);
    lc.Watch(*c);

    a->LeaveRoom();
    ASSERT_TRUE(PumpUntil(all, [&] { return !lb.masters.empty() && !lc.masters.empty() && !a->InRoom(); }));
    // Time for a second announcement to arrive if one were sent. Each list must hold exactly one
    // entry, so a repeat would fail below.
    PumpFor(all, 100);
    EXPECT_EQ(lb.masters, std::vector<int>{2});
    EXPECT_EQ(lc.masters, std::vector<int>{2});
    EXPECT_TRUE(b->IsMasterClient());
    EXPECT_FALSE(c->IsMasterClient());

    // The new master drops off the network without a word: the server notices the silence
    // and hands over again.
    RawPeer gone(rig.server->Port());
    // The join follows the Hello without waiting for the welcome. Both are sent reliably on one
    // channel, so they arrive in this order. The newcomer gets actor number 4, since the 1 of the
    // client that left is not given out again.
    gone.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("m4", "M4")}));
    gone.Send(Value::array({int(Op::JoinRoom), "masters", false}));
    gone.Pump(300, [&] { return gone.Got(Sv::Joined); });
    ASSERT_TRUE(gone.Got(Sv::Joined));
    b.reset();  // a goodbye this time; the lowest actor number left (3, not 4) takes over
    // Only c is pumped from here on. Its list held 2 from the first change and now gets 3.
    ASSERT_TRUE(PumpUntil({c.get()}, [&] { return lc.masters.size() == 2; }));
    EXPECT_EQ(lc.masters.back(), 3);
    gone.Vanish();
    // The raw peer sends no more acknowledgements, so the server finds out by its own time-out, at
    // most 1500 ms in this rig. The 5000 ms leave room for a slow machine.
    ASSERT_TRUE(PumpUntil(
        {c.get()}, [&] { return c->CurrentRoom()->PlayerCount() == 1; }, 5000));
    EXPECT_EQ(lc.masters.size(), 2u);  // a non-master leaving changes no master
}

TEST(RoomServer, ALateJoinerGetsTheBufferedCallsObjectsAndScene) {
    Rig rig;
    auto a = rig.Client("host"), b = rig.Client("late"), c = rig.Client("later");
    // Set before anyone joins, so that the scene the master loads is followed by clients that come
    // later.
    a->automaticallySyncScene = b->automaticallySyncScene = c->automaticallySyncScene = true;
    JoinAll({a.get()}, "buffered");
    ASSERT_TRUE(a->IsMasterClient());
    a->LoadLevel("AlMarmoom");
    for (int i = 1; i <= 3; ++i) a->Call("SetBotsList", "bot" + std::to_string(i), Target::Others, /*buffered=*/true);
    // Not buffered, and nobody else is in the room yet, so it must not turn up in what b receives.
    a->Call("NotKept", "x", Target::Others);
    const auto camel = a->Instantiate("Camel", {1, 0, 2}, {0, 0, 0, 1});
    // This one belongs to the room and not to the player who made it, which decides what is left
    // after the host has gone.
    const auto track = a->Instantiate("Billboard", {0, 0, 0}, {0, 0, 0, 1}, nullptr, /*roomObject=*/true);
    // Zero stands for no object; both ids are needed for the lookups and comparisons below.
    ASSERT_NE(camel, 0u);
    ASSERT_NE(track, 0u);
    // Lets the calls and objects reach the server before b joins. Otherwise b could get them live
    // and the test would say nothing about the buffer.
    PumpFor({a.get()}, 100);

    Log lb;
    lb.Watch(*b);
    b->JoinRoom("buffered");
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return lb.calls.size() == 3 && lb.spawned.size() == 2; }));
    // There is no further wait here, so the scene has to be there by the time the last call and
    // object have arrived.
    EXPECT_EQ(lb.scenes, std::vector<std::string>{"AlMarmoom"});
    EXPECT_EQ(lb.calls, (std::vector<std::string>{"SetBotsList:bot1", "SetBotsList:bot2", "SetBotsList:bot3"}));
    EXPECT_EQ(b->Objects().at(camel).prefab, "Camel");
    EXPECT_EQ(b->Objects().at(camel).owner, 1);
    EXPECT_EQ(b->Objects().at(camel).position[2], 2.0f);

    // The host leaves for good: its object and its calls go; the room's object stays.
    a->LeaveRoom();
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !lb.destroyed.empty(); }));
    // Exactly one id: the host's camel is destroyed and the billboard is not reported.
    EXPECT_EQ(lb.destroyed, std::vector<std::uint32_t>{camel});
    Log lc;
    lc.Watch(*c);
    c->JoinRoom("buffered");
    ASSERT_TRUE(PumpUntil({b.get(), c.get()}, [&] { return c->InRoom() && !lc.spawned.empty(); }));
    // An empty list of calls proves something only after a pause in which leftovers could have
    // come.
    PumpFor({b.get(), c.get()}, 100);
    EXPECT_TRUE(lc.calls.empty());
    EXPECT_EQ(lc.spawned, std::vector<std::uint32_t>{track});
    EXPECT_EQ(lc.scenes, std::vector<std::string>{"AlMarmoom"});
    EXPECT_EQ(rig.server->Stats().buffered, 1);
}

TEST(RoomServer, CallTargetsReachWhomTheySay) {
    Rig rig;
    auto a = rig.Client("t1"), b = rig.Client("t2"), c = rig.Client("t3");
    std::vector<RoomClient*> all{a.get(), b.get(), c.get()};
    JoinAll(all, "targets");
    Log la, lb, lc;
    la.Watch(*a);
    lb.Watch(*b);
    lc.Watch(*c);
    // Five calls from actor 2. Others reaches a and c, All reaches everyone, MasterClient only a,
    // AllViaServer everyone again, and the list {3} only c. That makes four for a, two for b and
    // four for c.
    b->Call("others", "", Target::Others);
    b->Call("all", "", Target::All);
    b->Call("master", "", Target::MasterClient);
    b->Call("via", "", Target::AllViaServer);
    b->CallActors("three", "", {3});
    ASSERT_TRUE(PumpUntil(all, [&] { return la.calls.size() == 4 && lb.calls.size() == 2 && lc.calls.size() == 4; }));
    // The counts are already right at this point; the pause would let a call that went to the
    // wrong client show up.
    PumpFor(all, 100);
    EXPECT_EQ(la.calls, (std::vector<std::string>{"others:", "all:", "master:", "via:"}));
    EXPECT_EQ(lb.calls, (std::vector<std::string>{"all:", "via:"}));
    // The order is part of the check: each client hears its share in the order in which b sent the
    // calls.
    EXPECT_EQ(lc.calls, (std::vector<std::string>{"others:", "all:", "via:", "three:"}));
}

TEST(RoomServer, ChatReachesSubscribersAndKeepsHistoryForLaterOnes) {
    Rig rig;
    auto a = rig.Client("c1"), b = rig.Client("c2"), c = rig.Client("c3");
    std::vector<RoomClient*> all{a.get(), b.get(), c.get()};
    a->ChatSubscribe({"room:Quick:1:1:5"});
    b->ChatSubscribe({"room:Quick:1:1:5"});
    // Both subscriptions must be at the server before anything is published, so that b hears the
    // first message as a subscriber.
    PumpFor(all, 100);
    a->ChatPublish("room:Quick:1:1:5", "salam");
    ASSERT_TRUE(PumpUntil(all, [&] {
        // There may be no history yet for a channel just asked for, hence the test of h before its
        // size.
        auto h = b->ChatHistory("room:Quick:1:1:5");
        return h && h->size() == 1;
    }));
    b->ChatPublish("room:Quick:1:1:5", "ahlan");  // an answer: after the greeting everywhere
    ASSERT_TRUE(PumpUntil(all, [&] {
        auto h = b->ChatHistory("room:Quick:1:1:5");
        return h && h->size() == 2;
    }));
    EXPECT_EQ(b->ChatHistory("room:Quick:1:1:5")->front().nickName, "Nick-c1");
    EXPECT_EQ(b->ChatHistory("room:Quick:1:1:5")->front().text, "salam");

    c->ChatSubscribe({"room:Quick:1:1:5"});
    // c subscribed after both messages were written, so what it holds can only come from what the
    // server kept.
    ASSERT_TRUE(PumpUntil(all, [&] {
        auto h = c->ChatHistory("room:Quick:1:1:5");
        return h && h->size() == 2;
    }));
    EXPECT_EQ(c->ChatHistory("room:Quick:1:1:5")->back().text, "ahlan");
    // Writing to a channel one is not in is refused, not delivered.
    std::vector<Code> errors;
    auto sub = c->OnError.Subscribe([&](Op, Code code, const std::string&) { errors.push_back(code); });
    c->ChatPublish("elsewhere", "hi");
    ASSERT_TRUE(PumpUntil(all, [&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], Code::NotAllowed);
}

TEST(RoomServer, RejoinWithinTheTimeToLiveKeepsActorNumberAndProperties) {
    Rig rig;
    auto a = rig.Client("r1"), b = rig.Client("r2");
    realtime::RoomOptions options;
    // Has to outlast the time the server needs to notice the drop plus the new connection, or the
    // place would be gone before the rejoin.
    options.playerTtlMs = 3000;
    JoinAll({a.get(), b.get()}, "rejoin", options);
    b->SetLocalPlayerProperties({{"CamelId", 42}});
    // Seeing the property at a proves that the server has it. Only then may b drop off, or the
    // rejoin could find nothing to give back.
    ASSERT_TRUE(PumpUntil({a.get(), b.get()},
                          [&] { return a->CurrentRoom()->players.at(2).customProperties.contains("CamelId"); }));

    // The phone drops off; a new connection of the same player comes back.
    b.reset();
    // The entry stays in the player list and is only marked inactive; at(2) would throw if it had
    // been removed.
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->CurrentRoom()->players.at(2).isInactive; }));
    // A new connection with a ticket for the same user id. The place is found by that id, since
    // nothing of the old client object is left.
    auto again = rig.Client("r2");
    again->RejoinRoom("rejoin");
    ASSERT_TRUE(PumpUntil({a.get(), again.get()}, [&] { return again->InRoom(); }));
    EXPECT_EQ(again->LocalActorNr(), 2);
    EXPECT_EQ(again->LocalPlayer()->customProperties["CamelId"], 42);
    ASSERT_TRUE(PumpUntil({a.get(), again.get()}, [&] { return !a->CurrentRoom()->players.at(2).isInactive; }));

    // Past the time-to-live the place is gone.
    realtime::RoomOptions brief;
    brief.playerTtlMs = 200;
    // r3 stays in the room throughout, so the room itself lives on and only the place of r4 can
    // run out.
    auto x = rig.Client("r3"), y = rig.Client("r4");
    JoinAll({x.get(), y.get()}, "brief", brief);
    y->LeaveRoom(/*becomeInactive=*/true);
    ASSERT_TRUE(PumpUntil({x.get(), y.get()}, [&] { return !y->InRoom(); }));
    // Twice the 200 ms for which the place is held.
    PumpFor({x.get(), y.get()}, 400);
    std::vector<Code> failed;
    auto sub = y->OnJoinRoomFailed.Subscribe([&](Code code, const std::string&) { failed.push_back(code); });
    y->RejoinRoom("brief");
    ASSERT_TRUE(PumpUntil({x.get(), y.get()}, [&] { return !failed.empty(); }));
    // The code says the room was not found although r3 is still in it: it also stands for a place
    // that no longer exists.
    EXPECT_EQ(failed[0], Code::RoomNotFound);
}

TEST(RoomServer, ForgedExpiredForeignAndOutdatedClientsAreRefusedWithAReason) {
    Rig rig;
    auto other = realtime::TicketSigner::Generate();
    const std::int64_t now = WallMs();
    std::string good = rig.Ticket("eve", "Eve");
    std::string tampered = good;
    // Swaps one character for a different one whatever it was: an A becomes B, anything else
    // becomes A. So the text always differs from the signed ticket.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    // The reason is a piece of the refusal text expected. Each row breaks one thing and leaves the
    // rest right: the foreign ticket has valid times but another key, the expired one has the
    // right key but ended five minutes ago.
    struct Case {
        const char* what;
        std::string ticket;
        std::uint32_t version;
        const char* reason;
    } cases[] = {
        {"foreign", other.Issue({"eve", "Eve", now, now + 60'000}), realtime::kProtocolVersion, "not issued"},
        {"forged", tampered, realtime::kProtocolVersion, "Sign-in refused"},
        {"expired", rig.signer.Issue({"eve", "Eve", now - 600'000, now - 300'000}), realtime::kProtocolVersion,
         "expired"},
        {"garbage", "not a ticket", realtime::kProtocolVersion, "malformed"},
        {"old game", good, realtime::kProtocolVersion + 1, "update the game"},
    };
    for (const auto& tc : cases) {
        // A new peer for each row, because a refusal closes the connection.
        RawPeer p(rig.server->Port());
        p.Send(Value::array({int(Op::Hello), tc.version, "test", tc.ticket}));
        p.Pump(3000, [&] { return p.disconnected; });
        ASSERT_TRUE(p.Got(Sv::Refused)) << tc.what;
        // The refusal has to be the last message before the connection closes; its text is at
        // index 2.
        EXPECT_NE(p.received.back()[2].get<std::string>().find(tc.reason), std::string::npos)
            << tc.what << ": " << p.received.back()[2];
        EXPECT_TRUE(p.disconnected) << tc.what;
    }
    // Through the client: the reason is there for the game to show.
    RoomClient c;
    c.Connect({rig.address, rig.signer.Issue({"eve", "Eve", now - 600'000, now - 300'000}), "test"});
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.State() == realtime::ClientState::Disconnected; }));
    EXPECT_EQ(c.LastDisconnectCause(), realtime::DisconnectCause::Refused);
    EXPECT_EQ(c.LastRefusalCode(), Code::BadTicket);
    // Anything before the ticket is refused too.
    RawPeer early(rig.server->Port());
    // A valid request apart from the Hello that should come first, so the code tells that nobody
    // has signed in.
    early.Send(Value::array({int(Op::JoinLobby), ""}));
    early.Pump(2000, [&] { return early.disconnected; });
    EXPECT_TRUE(early.Got(Sv::Refused, int(Code::NotSignedIn)));
}

TEST(RoomServer, ReliableCallsArriveOnceAndInOrderThroughALossyNetwork) {
    // A lossy line needs the patience of a real one: ENet's own time-outs, not the short
    // ones the other tests use to notice vanished clients quickly.
    Rig rig(2, [](roomserver::RoomServerConfig& c) {
        // With a tenth of the datagrams lost, acknowledgements go missing too. The usual 600 ms
        // could then drop a client that is still there.
        c.peerTimeoutMinMs = 5000;
        c.peerTimeoutMaxMs = 30000;
    });
    // Must come before the clients are made, because Rig reads it on each connection.
    rig.clientTimeoutMs = 30000;
    LossyProxy proxy(rig.server->Port(), /*seed=*/20261224, /*drop=*/0.10, /*maxDelayMs=*/20);
    // Both clients connect to the proxy's port, so the handshake and the sign-in go through the
    // losses as well.
    const std::string via = "127.0.0.1:" + std::to_string(proxy.port);
    auto a = rig.Client("lossy-a", via), b = rig.Client("lossy-b", via);
    ASSERT_TRUE(a->IsConnected() && b->IsConnected());
    JoinAll({a.get(), b.get()}, "lossy");
    std::vector<int> got, unreliable;
    // One subscription sorts both kinds: calls named r go to the reliable list, the others to the
    // unreliable one.
    auto sub = b->OnCall.Subscribe(
        [&](const realtime::CallInfo& c) { (c.name == "r" ? got : unreliable).push_back(c.args.get<int>()); });
    // Within the flood limit: 400 messages go out in about a fifth of a second.
    constexpr int kCalls = 200;
    for (int i = 0; i < kCalls; ++i) {
        a->Call("r", i, Target::Others);
        a->Call("u", i, Target::Others, false, /*reliable=*/false);
        if (i % 10 == 0) PumpFor({a.get(), b.get()}, 10);
    }
    // Up to 15 seconds, since every lost reliable packet has to wait for its retransmission, and a
    // retransmission can be lost too.
    ASSERT_TRUE(PumpUntil(
        {a.get(), b.get()}, [&] { return got.size() >= kCalls; }, 15000))
        << got.size();
    // Time for a repeated call to arrive; the size must then be exactly 200, not just at least
    // 200.
    PumpFor({a.get(), b.get()}, 200);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(got[i], i);
    // Without a dropped datagram the run would prove nothing about recovery.
    EXPECT_GT(proxy.dropped.load(), 0);
    EXPECT_TRUE(a->IsConnected());
    // Unreliable calls may be lost, never replayed out of order.
    EXPECT_LT(unreliable.size(), static_cast<std::size_t>(kCalls));
    // Gaps are fine here, but a smaller number may not follow a larger one.
    EXPECT_TRUE(std::is_sorted(unreliable.begin(), unreliable.end()));
}

TEST(RoomServer, WhatOnePlayerGetsInATickComesInFewPacketsInOrderEvenPastADatagram) {
    Rig rig;
    auto a = rig.Client("batch-a");
    JoinAll({a.get()}, "batch");
    RawPeer b(rig.server->Port());
    b.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("batch-b", "B")}));
    b.Send(Value::array({int(Op::JoinRoom), "batch", false}));
    b.Pump(1000, [&] { return b.Got(Sv::Joined); });
    ASSERT_TRUE(b.Got(Sv::Joined));
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->CurrentRoom()->PlayerCount() == 2; }));
    // What came while joining is thrown away, so the packet count below covers the calls only. The
    // largest size is not reset.
    b.received.clear();
    b.packets = 0;
    // One frame of the sender's: 150 reliable calls of 1 KB (about twenty 8 KiB packets each
    // way, every one in ENet fragments) with an unreliable one after every tenth.
    constexpr int kCalls = 150;
    for (int i = 0; i < kCalls; ++i) {
        a->Call("r", Value::array({i, std::string(1000, 'x')}), Target::Others);
        if (i % 10 == 9) a->Call("u", i, Target::Others, false, /*reliable=*/false);
    }
    a->Service();
    std::vector<int> reliable, unreliable;
    // Sorts everything received from the beginning on each pass, so both lists are emptied first
    // or earlier calls would count twice. In a call message the name is at index 2 and the
    // argument at index 3; the reliable calls have their number first in an array.
    auto collect = [&] {
        reliable.clear();
        unreliable.clear();
        for (const auto& m : b.received) {
            if (m[0] != int(Sv::Call)) continue;
            if (m[2] == "r") reliable.push_back(m[3][0].get<int>());
            if (m[2] == "u") unreliable.push_back(m[3].get<int>());
        }
        return reliable.size() >= kCalls;
    };
    // Sender and receiver share this thread but have separate pumps, so they take turns. Each
    // round lasts about 10 ms, which gives up after roughly three seconds.
    for (int i = 0; i < 300 && !collect(); ++i) {
        a->Service();
        b.Pump(10);
    }
    ASSERT_EQ(reliable.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(reliable[i], i);
    EXPECT_TRUE(std::is_sorted(unreliable.begin(), unreliable.end()));
    // Fewer than 75 packets for 150 reliable and 15 unreliable calls.
    EXPECT_LT(b.packets, kCalls / 2);  // gathered, not a packet a call
    EXPECT_GT(b.largest, 1400u);       // larger than one datagram, and whole
    EXPECT_LE(b.largest, realtime::Limits::kReliableBatchBytes);
}

TEST(RoomServer, OneLoopServesClientsOnEachOfItsSockets) {
    // One loop of three ENet hosts on the port; the kernel spreads the clients over them.
    Rig rig(1, [](roomserver::RoomServerConfig& c) {
        // 24 clients at 8 to a host is what makes the three hosts. Change one of the two numbers
        // and the number of sockets changes with it.
        c.maxClientsPerThread = 24;
        c.peersPerHost = 8;
    });
    std::vector<std::unique_ptr<RoomClient>> clients;
    std::vector<RoomClient*> all;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(rig.Client("host-" + std::to_string(i)));
        all.push_back(clients.back().get());
    }
    JoinAll(all, "hosts");
    std::vector<int> heard(all.size(), 0);
    std::vector<Subscription> subs;
    for (std::size_t i = 0; i < all.size(); ++i)
        subs.push_back(all[i]->OnCall.Subscribe([&heard, i](const realtime::CallInfo&) { ++heard[i]; }));
    all[0]->Call("hello", 1, Target::AllViaServer);
    // The sender hears its own call too, so all six must count exactly one.
    ASSERT_TRUE(PumpUntil(all, [&] { return std::count(heard.begin(), heard.end(), 1) == 6; }));
    // The clients may sit on different sockets, yet all of them agree on one room and its master.
    for (auto* c : all) EXPECT_EQ(c->CurrentRoom()->masterClientId, 1);
    EXPECT_EQ(rig.server->Stats().sessions, 6);
}

TEST(RoomServer, AStormOfJoinsAndLeavesLeavesNothingBehind) {
    // 400 places on each loop, so all 200 clients fit even if the kernel puts them on the same
    // one.
    Rig rig(3, [](roomserver::RoomServerConfig& c) { c.maxClientsPerThread = 400; });
    std::vector<std::unique_ptr<RoomClient>> clients;
    std::vector<RoomClient*> ptrs;
    // All connections start before any is waited for, unlike with Rig's Client, so the server gets
    // 200 sign-ins at once. The raw pointers stay valid when the vector grows, since only the
    // unique_ptrs are moved.
    for (int i = 0; i < 200; ++i) {
        auto c = std::make_unique<RoomClient>();
        c->Connect({rig.address, rig.Ticket("storm" + std::to_string(i), "S"), "test"});
        ptrs.push_back(c.get());
        clients.push_back(std::move(c));
    }
    ASSERT_TRUE(PumpUntil(
        ptrs, [&] { return std::all_of(ptrs.begin(), ptrs.end(), [](RoomClient* c) { return c->IsConnected(); }); },
        10000));
    realtime::RoomOptions options;
    options.maxPlayers = 6;
    options.playerTtlMs = 300;  // dropped players hold their place a moment, then go too
    // Six neighbours share a room: 0 to 5 go to storm-0, and 198 and 199 end up as a pair in
    // storm-33. That makes 34 rooms.
    for (int i = 0; i < 200; ++i) ptrs[i]->JoinOrCreateRoom("storm-" + std::to_string(i / 6), options);
    ASSERT_TRUE(PumpUntil(
        ptrs, [&] { return std::all_of(ptrs.begin(), ptrs.end(), [](RoomClient* c) { return c->InRoom(); }); }, 10000));
    for (int i = 0; i < 200; ++i) {
        ptrs[i]->Call("hello", i, Target::Others, /*buffered=*/true);
        ptrs[i]->Instantiate("Camel", {0, 0, 0}, {0, 0, 0, 1});
        ptrs[i]->ChatSubscribe({"storm-chat"});
    }
    // Lets the calls, objects and subscriptions reach the server, so the cleanup checked at the
    // end has something to clean up.
    PumpFor(ptrs, 300);
    auto mid = rig.server->Stats();
    EXPECT_EQ(mid.actors, 200);
    EXPECT_EQ(mid.rooms, 34);
    // A third leave, a third disconnect, a third vanish without a word.
    for (int i = 0; i < 200; ++i) {
        if (i % 3 == 0) ptrs[i]->LeaveRoom();
        if (i % 3 == 1) ptrs[i]->Disconnect();
    }
    // The goodbyes go out here, before the last third is destroyed.
    PumpFor(ptrs, 200);
    for (int i = 2; i < 200; i += 3) {
        // Dropped without a goodbye: the client object is destroyed with its socket.
        clients[i].reset();
        // Cleared at once, so that the erase below takes it out and no later pump touches a
        // destroyed client.
        ptrs[i] = nullptr;
    }
    std::erase(ptrs, nullptr);
    // The third that only left its room is still connected and holds a session until now.
    for (auto* c : ptrs)
        if (c->IsConnected()) c->Disconnect();
    roomserver::RoomServerStats s;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // Pumps while polling, because the remaining clients have to finish their disconnects. Eight
    // seconds cover the server's time-out of at most 1500 ms and the 300 ms for which a place is
    // held.
    do {
        PumpFor(ptrs, 100);
        s = rig.server->Stats();
    } while ((s.sessions || s.rooms || s.actors) && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(s.sessions, 0);
    EXPECT_EQ(s.rooms, 0);
    EXPECT_EQ(s.actors, 0);
    // These come from the same snapshot that ended the loop, which did not wait for them. They
    // must be zero as soon as the last session, room and actor are gone.
    EXPECT_EQ(s.buffered, 0);
    EXPECT_EQ(s.objects, 0);
    EXPECT_EQ(s.listedRooms, 0);
    EXPECT_EQ(s.chatSubscriptions, 0);
}

TEST(RoomServer, AFloodingClientIsCutOffWhileOthersKeepTheirRoundTrips) {
    Rig rig;
    auto a = rig.Client("calm-a"), b = rig.Client("calm-b");
    JoinAll({a.get(), b.get()}, "flood");
    RawPeer flood(rig.server->Port());
    flood.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("flooder", "F")}));
    flood.Send(Value::array({int(Op::JoinRoom), "flood", false}));
    flood.Pump(300, [&] { return flood.Got(Sv::Joined); });
    ASSERT_TRUE(flood.Got(Sv::Joined));
    int received = 0;
    auto sub = b->OnCall.Subscribe([&](const realtime::CallInfo&) { ++received; });
    // Encoded once, so the loop sends as fast as it can.
    const auto call = realtime::Encode(
        Value::array({int(Op::Call), int(Target::Others), Value::array(), 2, "spam", std::string(200, 'x'), 0}));
    // Far more than the limit lets through. The short pump after every hundredth message is where
    // the peer learns that it has been disconnected.
    for (int i = 0; i < 3000 && !flood.disconnected; ++i) {
        flood.SendBytes(call);
        if (i % 100 == 0) flood.Pump(1);
    }
    flood.Pump(3000, [&] { return flood.disconnected; });
    EXPECT_TRUE(flood.Got(Sv::Refused, int(Code::TooMuch)));
    EXPECT_TRUE(flood.disconnected);
    // The others were not held up: their pings come back as fast as ever.
    PumpFor({a.get(), b.get()}, 2500);
    // Above zero means that a round trip was measured at all; without this the upper bound would
    // pass on a ping never taken.
    EXPECT_GT(a->Ping(), 0);
    EXPECT_LT(a->Ping(), 200);
    EXPECT_LT(received, 600);  // at most the burst got through
    // The two calm players are left: the flooder's place was given up with its connection.
    EXPECT_EQ(a->CurrentRoom()->PlayerCount(), 2);
}

TEST(RoomServer, MalformedTruncatedAndOversizedMessagesAreRefusedNotFatal) {
    Rig rig;
    RawPeer p(rig.server->Port());
    p.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("bad", "Bad")}));
    p.Pump(300, [&] { return p.Got(Sv::Welcome); });
    ASSERT_TRUE(p.Got(Sv::Welcome));
    p.Send(Value::array({int(Op::CreateRoom), "limits", "", Value::object()}));
    p.Pump(300, [&] { return p.Got(Sv::Joined); });
    ASSERT_TRUE(p.Got(Sv::Joined));

    // A valid message, so that the truncated copy below is wrong only in its last two bytes.
    const auto full = realtime::Encode(Value::array({int(Op::SetRoomProps), {{"k", 1}}, Value::object()}));
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0xc1},                                                         // a byte MessagePack never uses
        std::vector<std::uint8_t>(full.begin(), full.end() - 2),        // truncated
        realtime::Encode(Value::array({200})),                          // unknown op
        realtime::Encode(Value::array({int(Op::JoinRoom), 5, false})),  // wrong type
        std::vector<std::uint8_t>(40, 0x91),                            // nested far too deep
        realtime::Encode(Value::array({int(Op::ChatPublish), "c", std::string(20000, 'x')})),  // over 16 KiB
        [] {  // a good message, then a broken one in the same packet: the first is answered
            // The Ping must still get its Pong and the stray byte its own error, so this one
            // packet gives two answers.
            auto b = realtime::Encode(Value::array({int(Op::Ping), 77}));
            b.push_back(0xc1);
            return b;
        }(),
    };
    for (const auto& b : bad) p.SendBytes(b);
    // Too large a property is a clear refusal of that request only.
    p.Send(Value::array({int(Op::SetRoomProps), {{"big", std::string(2000, 'x')}}, Value::object()}));
    // Besides one error for each of the seven bad packets, the 2 stands for the Pong and the
    // refused property. If fewer messages come, the pump ends after a second and the checks below
    // decide.
    p.Pump(1000, [&] { return p.received.size() >= 3 + bad.size() + 2; });
    int badMessage = 0;
    for (const auto& m : p.received)
        if (m[0] == int(Sv::Error) && m[2] == int(Code::BadMessage)) ++badMessage;
    // Exactly one BadMessage for each bad packet: none passes silently and none is reported twice.
    EXPECT_EQ(badMessage, static_cast<int>(bad.size()));
    EXPECT_TRUE(p.Got(Sv::Pong));
    EXPECT_TRUE(p.Got(Sv::Error, int(Code::TooMuch)));
    // Seven bad messages in a row are still put up with.
    EXPECT_FALSE(p.disconnected);
    // Keep it up and the connection is closed; the server goes on serving others.
    for (int i = 0; i < 10; ++i) p.SendBytes({0xc1});
    p.Pump(2000, [&] { return p.disconnected; });
    EXPECT_TRUE(p.disconnected);
    auto ok = rig.Client("fine");
    EXPECT_TRUE(ok->IsConnected());
}

TEST(RoomServer, LobbiesListSearchAndMatchRoomsByTheirShownProperties) {
    Rig rig;
    auto watcher = rig.Client("w"), host = rig.Client("h"), seeker = rig.Client("s");
    std::vector<RoomClient*> all{watcher.get(), host.get(), seeker.get()};
    watcher->JoinLobby("Custom");
    ASSERT_TRUE(PumpUntil(all, [&] { return watcher->InLobby(); }));
    realtime::RoomOptions options;
    options.maxPlayers = 6;
    // Two properties, of which only t is named for the lobby on the next line, so secret must not
    // appear in the list.
    options.customRoomProperties = {{"t", 2}, {"secret", "x"}};
    options.customRoomPropertiesForLobby = {"t"};
    host->CreateRoom("Desert:2:1:999", options, "Custom");
    ASSERT_TRUE(PumpUntil(all, [&] { return watcher->RoomList().size() == 1; }));
    // Read at once and not kept across a pump, which may change the list.
    const auto& e = watcher->RoomList()[0];
    EXPECT_EQ(e.name, "Desert:2:1:999");
    EXPECT_EQ(e.playerCount, 1);
    EXPECT_EQ(e.maxPlayers, 6);
    EXPECT_EQ(e.customProperties, (Value{{"t", 2}}));  // only what the lobby may see

    std::vector<realtime::RoomEntry> found;
    // Each answer replaces the one before. Nothing matches t = 3, so the single entry waited for
    // belongs to the search for t = 2.
    auto sub = seeker->OnRoomSearch.Subscribe([&](const std::vector<realtime::RoomEntry>& r) { found = r; });
    seeker->FindRooms("Custom", {{"t", 3}});
    seeker->FindRooms("Custom", {{"t", 2}});
    ASSERT_TRUE(PumpUntil(all, [&] { return found.size() == 1; }));
    seeker->JoinRandomRoom("Custom", {{"t", 2}});
    ASSERT_TRUE(PumpUntil(all, [&] { return seeker->InRoom(); }));
    EXPECT_EQ(seeker->CurrentRoom()->name, "Desert:2:1:999");
    ASSERT_TRUE(
        PumpUntil(all, [&] { return watcher->RoomList().size() == 1 && watcher->RoomList()[0].playerCount == 2; }));

    // Closed rooms take no random joiners; a room nobody is in leaves the list.
    host->SetRoomOpen(false);
    seeker->LeaveRoom();
    // The closed room stays in the list, marked as not open. Waiting for that mark keeps the next
    // random join from meeting a room that is still open.
    ASSERT_TRUE(PumpUntil(all, [&] { return !seeker->InRoom() && !watcher->RoomList()[0].isOpen; }));
    std::vector<Code> failed;
    auto sub2 = seeker->OnJoinRandomFailed.Subscribe([&](Code c, const std::string&) { failed.push_back(c); });
    seeker->JoinRandomRoom("Custom", {{"t", 2}});
    ASSERT_TRUE(PumpUntil(all, [&] { return !failed.empty(); }));
    EXPECT_EQ(failed[0], Code::NoMatch);
    // The host is the last one in it, so the room goes with it.
    host->LeaveRoom();
    ASSERT_TRUE(PumpUntil(all, [&] { return watcher->RoomList().empty(); }));
}

// A room that goes while a player is in another one is gone from that player's list when it
// is back in the lobby: the list after a room is the lobby's whole list, not a change to the
// one held before.
TEST(RoomServer, BackInTheLobbyAPlayerListsNoRoomThatWentMeanwhile) {
    Rig rig;
    auto host = rig.Client("h"), player = rig.Client("p");
    std::vector<RoomClient*> all{host.get(), player.get()};
    player->JoinLobby("Custom");
    ASSERT_TRUE(PumpUntil(all, [&] { return player->InLobby(); }));
    realtime::RoomOptions options;
    options.maxPlayers = 6;
    host->CreateRoom("Quick:1:1:1", options, "Custom");
    // The list must really have held the old room once, or its absence at the end would mean
    // nothing.
    ASSERT_TRUE(PumpUntil(all, [&] { return player->RoomList().size() == 1; }));
    player->JoinRoom("Quick:1:1:1");
    ASSERT_TRUE(PumpUntil(all, [&] { return player->InRoom(); }));
    // Both leave at once: the room is gone before the player's list comes again.
    player->LeaveRoom();
    host->LeaveRoom();
    // Both have to be out of the room before the host can create another one.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return player->State() == realtime::ClientState::ConnectedToMaster &&
               host->State() == realtime::ClientState::ConnectedToMaster;
    }));
    host->CreateRoom("Quick:2:2:2", options, "Custom");
    // Waits for the new name and not for a size of one, which a list still holding only the old
    // room would meet as well.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return std::any_of(player->RoomList().begin(), player->RoomList().end(),
                           [](const realtime::RoomEntry& r) { return r.name == "Quick:2:2:2"; });
    }));
    // Leaves time for later list updates, after which the new room must still be the only one.
    PumpFor(all, 300);
    ASSERT_EQ(player->RoomList().size(), 1u);
    EXPECT_EQ(player->RoomList()[0].name, "Quick:2:2:2");
}

TEST(RoomServer, SyncedPositionsArriveAndInterpolateBetweenStates) {
    Rig rig;
    auto a = rig.Client("sa"), b = rig.Client("sb");
    JoinAll({a.get(), b.get()}, "sync");
    const auto id = a->Instantiate("Camel", {0, 0, 0}, {0, 0, 0, 1});
    // b has to know the object before states for it arrive.
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->Objects().count(id) == 1; }));
    // At most 20 states a second, one every 50 ms, while the loop below offers a new position
    // about every 5 ms. What b shows in between has to be interpolated.
    a->SetSendRate(20);
    const auto start = std::chrono::steady_clock::now();
    realtime::Vec3 pos{};
    realtime::Quat rot{};
    bool moving = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(800)) {
        const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        // The camel moves along x at 10 units a second, so after 800 ms it is near 8.
        a->SendSync(id, {t * 10, 0, 0}, {0, 0, 0, 1});
        PumpFor({a.get(), b.get()}, 5);
        // 0.5 is the distance covered in 50 ms, enough to tell movement from the starting point.
        if (b->Interpolated(id, pos, rot) && pos[0] > 0.5f) moving = true;
    }
    EXPECT_TRUE(moving);
    // Shown slightly in the past, smoothly: never ahead of the sender.
    const float now = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(pos[0], now * 10);
    // At most half a second behind: if the loop ends at 0.8 s, the position shown must lie between
    // 3 and 8.
    EXPECT_GT(pos[0], (now - 0.5f) * 10);
    EXPECT_NEAR(rot[3], 1.0f, 1e-5);
}

TEST(RoomServer, VoiceFramesReachTheOthersInTheVoiceRoomAndDecodeToSpeech) {
    Rig rig;
    auto a = rig.Client("va"), b = rig.Client("vb"), c = rig.Client("vc");
    std::vector<RoomClient*> all{a.get(), b.get(), c.get()};
    a->JoinVoice("voice:race");
    b->JoinVoice("voice:race");
    c->JoinVoice("voice:other");
    // All three must be in their voice rooms before the first frame is sent.
    PumpFor(all, 100);
    std::vector<realtime::VoiceFrameInfo> heardB, heardC;
    auto s1 = b->OnVoiceFrame.Subscribe([&](const realtime::VoiceFrameInfo& f) { heardB.push_back(f); });
    auto s2 = c->OnVoiceFrame.Subscribe([&](const realtime::VoiceFrameInfo& f) { heardC.push_back(f); });
    // A generated tone stands in for the microphone.
    realtime::VoiceEncoder encoder;
    std::vector<std::int16_t> pcm(realtime::VoiceEncoder::kFrameSamples);
    for (int frame = 0; frame < 10; ++frame) {
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            // Time runs on across frames, so the tone has no jump where one frame meets the next.
            const double t = static_cast<double>(frame * pcm.size() + i) / realtime::VoiceEncoder::kSampleRate;
            pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
        }
        a->SendVoiceFrame(encoder.Encode(pcm.data()));
        PumpFor(all, 5);
    }
    // Eight of the ten frames are enough, as voice may lose some on the way.
    ASSERT_TRUE(PumpUntil(all, [&] { return heardB.size() >= 8; }));
    EXPECT_EQ(heardB[0].userId, "va");
    // c is in another voice room and must hear nothing.
    EXPECT_TRUE(heardC.empty());
    realtime::VoiceDecoder decoder;
    double energy = 0;
    for (const auto& f : heardB)
        for (auto s : decoder.Decode(f.frame)) energy += static_cast<double>(s) * s;
    // The mean square of the samples. A sine with amplitude 8000 has 8000 * 8000 / 2, or 32
    // million, so the bound of one million leaves plenty for what the codec changes while silence
    // stays far below.
    EXPECT_GT(energy / (heardB.size() * realtime::VoiceEncoder::kFrameSamples), 1e6);  // a tone, not silence
    // An empty input stands for a lost frame and still gives a full frame of samples, so playback
    // keeps its pace.
    EXPECT_EQ(decoder.Decode({}).size(), static_cast<std::size_t>(realtime::VoiceEncoder::kFrameSamples));
}

TEST(RoomServer, LimitsRefuseTheOneRequestWithAReason) {
    Rig rig;
    RawPeer p(rig.server->Port());
    p.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("greedy", "G")}));
    // The code matters only for errors; for the other messages any value will do, hence the empty
    // Code below.
    auto count = [&](Sv op, Code code) {
        int n = 0;
        for (const auto& m : p.received)
            if (m[0] == int(op) && (op != Sv::Error || m[2] == int(code))) ++n;
        return n;
    };
    // Rooms a minute: the twenty-first creation is refused.
    for (int i = 0; i < 21; ++i) {
        p.Send(Value::array({int(Op::CreateRoom), "greedy-" + std::to_string(i), "", Value::object()}));
        p.Send(Value::array({int(Op::LeaveRoom), false}));
        // Each round must add one answer, either Left or the refusal, so after round i there are
        // at least i + 1. In the last round 20 Left and one TooMuch make 21, which is more than
        // 20.
        p.Pump(200, [&] { return count(Sv::Left, Code{}) + count(Sv::Error, Code::TooMuch) > i; });
    }
    EXPECT_EQ(count(Sv::Joined, Code{}), 20);
    EXPECT_EQ(count(Sv::Error, Code::TooMuch), 1);

    // Buffered calls a room keeps, and arguments a call carries.
    p.received.clear();
    realtime::RoomOptions open;
    // Another player, since the first has used up its room creations for the minute.
    RoomClient other;
    other.Connect({rig.address, rig.Ticket("roomy", "R"), "test"});
    ASSERT_TRUE(PumpUntil({&other}, [&] { return other.IsConnected(); }));
    other.CreateRoom("full-buffer", open);
    ASSERT_TRUE(PumpUntil({&other}, [&] { return other.InRoom(); }));
    int buffered = 0;
    for (int i = 0; i < 520; ++i) {
        if (other.Call("keep", i, Target::Others, /*buffered=*/true)) ++buffered;
        if (i % 100 == 0) PumpFor({&other}, 100);  // within the rate limit
    }
    std::vector<Code> errors;
    // Subscribing this late misses nothing. The last pump in the loop ran at i = 500, with 501
    // calls made, so no call had been refused for a full buffer by then.
    auto sub = other.OnError.Subscribe([&](Op, Code c, const std::string&) { errors.push_back(c); });
    // 520 calls against a buffer of 512 leave eight refusals, one for each call too many.
    ASSERT_TRUE(PumpUntil({&other}, [&] { return errors.size() == 8; }));
    EXPECT_EQ(errors[0], Code::TooMuch);
    EXPECT_EQ(rig.server->Stats().buffered, 512);
    // Running into the limit costs the calls, not the connection.
    EXPECT_TRUE(other.IsConnected());
    // Too large arguments never leave the client; the server refuses them as well.
    EXPECT_FALSE(other.Call("big", std::string(5000, 'x'), Target::Others));
    RawPeer q(rig.server->Port());  // the first one went quiet meanwhile and was dropped
    q.Send(Value::array({int(Op::Hello), realtime::kProtocolVersion, "test", rig.Ticket("big", "B")}));
    q.Send(Value::array({int(Op::JoinRoom), "full-buffer", false}));
    // Sent by hand, because the client's own check would stop it first. The 5000 characters are
    // the same as in the client's attempt above.
    q.Send(Value::array({int(Op::Call), int(Target::Others), Value::array(), 2, "big", std::string(5000, 'x'), 0}));
    q.Pump(1000, [&] { return q.Got(Sv::Error, int(Code::TooMuch)); });
    EXPECT_TRUE(q.Got(Sv::Error, int(Code::TooMuch)));
}

TEST(RoomServer, AnEmptyRoomWaitsItsTimeToLiveThenGoes) {
    Rig rig;
    auto a = rig.Client("e1"), b = rig.Client("e2");
    realtime::RoomOptions options;
    // Long enough that a loaded machine still lets b in before it runs out.
    options.emptyRoomTtlMs = 2000;
    options.customRoomProperties = {{"kept", true}};
    JoinAll({a.get()}, "lingering", options);
    a->LeaveRoom();
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !a->InRoom(); }));
    b->JoinRoom("lingering");  // still there, with its properties
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->InRoom(); }));
    // The properties come from the server's room: b never set any, and a was already out when b
    // joined.
    EXPECT_EQ(b->CurrentRoom()->options.customRoomProperties["kept"], true);
    // The master's notice may come in the tick after the join's answer.
    EXPECT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->IsMasterClient(); }));
    b->LeaveRoom();
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !b->InRoom(); }));
    // 600 ms longer than the room's time to live, which starts anew when b leaves.
    PumpFor({a.get(), b.get()}, 2600);
    EXPECT_EQ(rig.server->Stats().rooms, 0);
}

TEST(RoomServer, AFullRoomAndAFullChannelStillReachALateJoiner) {
    Rig rig;
    auto a = rig.Client("big-a"), b = rig.Client("big-b");
    realtime::RoomOptions options;
    // Fifteen values of 1000 characters, each with its own letter from a to o.
    for (int i = 0; i < 15; ++i) options.customRoomProperties["p" + std::to_string(i)] = std::string(1000, 'a' + i);
    JoinAll({a.get()}, "heavy", options);
    Value mine = Value::object();
    for (int i = 0; i < 3; ++i) mine["q" + std::to_string(i)] = std::string(1000, 'x');
    a->SetLocalPlayerProperties(mine);
    a->ChatSubscribe({"heavy-chat"});
    // The channel must be joined before the first message is published.
    PumpFor({a.get()}, 100);
    for (int i = 0; i < 60; ++i) {
        // The number at the end tells the messages apart, so the last check can name the newest
        // one.
        a->ChatPublish("heavy-chat", std::string(400, 'c') + std::to_string(i));
        if (i % 20 == 0) PumpFor({a.get()}, 20);
    }
    // Past the totals a change is refused whole.
    std::vector<Code> errors;
    auto sub = a->OnError.Subscribe([&](Op, Code c, const std::string&) { errors.push_back(c); });
    // Two properties in one request, so that a partial change would leave one of them behind; the
    // count of 15 seen by b below rules that out.
    a->SetRoomProperties({{"p15", std::string(1000, 'z')}, {"p16", std::string(1000, 'z')}});
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], Code::TooMuch);

    b->JoinRoom("heavy");
    b->ChatSubscribe({"heavy-chat"});
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] {
        auto h = b->ChatHistory("heavy-chat");
        // The late joiner gets as many messages as the history limit allows, on top of the full
        // set of properties.
        return b->InRoom() && h && h->size() == realtime::Limits::kChatHistory;
    }));
    EXPECT_EQ(b->CurrentRoom()->options.customRoomProperties.size(), 15u);
    EXPECT_EQ(b->CurrentRoom()->players.at(1).customProperties["q2"], std::string(1000, 'x'));
    EXPECT_EQ(b->ChatHistory("heavy-chat")->back().text, std::string(400, 'c') + "59");
}

TEST(RoomServer, PushToTalkSendsTheMicrophoneAndPlaysTheOthers) {
    // No sound card here: SDL's dummy driver captures silence and plays into nothing, in
    // real time, which is all the path needs. It opens one device set per process, so
    // the other player sends generated frames.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Rig rig;
    auto a = rig.Client("ptt-a"), b = rig.Client("ptt-b");
    a->JoinVoice("voice:ptt");
    b->JoinVoice("voice:ptt");
    // Works on client a by reference, so a is declared first and outlives it.
    realtime::SdlVoice desk(*a);
    ASSERT_TRUE(desk.Open());
    int heard = 0;
    auto sub = b->OnVoiceFrame.Subscribe([&](const realtime::VoiceFrameInfo&) { ++heard; });
    realtime::VoiceEncoder encoder;
    std::vector<std::int16_t> tone(realtime::VoiceEncoder::kFrameSamples);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(6000 * std::sin(i * 0.06));
    PumpFor({a.get(), b.get()}, 50);
    // Each round sends one frame from b and then waits 20 ms, the length of a frame, so b talks at
    // about the pace of a real microphone.
    auto pump = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            desk.Service();
            b->SendVoiceFrame(encoder.Encode(tone.data()));
            PumpFor({a.get(), b.get()}, 20);
        }
    };
    pump(200);
    EXPECT_EQ(desk.FramesSent(), 0u);  // not while the key is up
    EXPECT_EQ(heard, 0);
    EXPECT_GT(desk.FramesPlayed(), 0u);  // the other player is heard all along
    desk.SetTalking(true);
    // 400 ms hold about twenty frames. The check below asks for ten, which leaves half for a slow
    // start or a loaded machine.
    pump(400);
    desk.SetTalking(false);
    // Taken right after the key goes up; another 100 ms of pumping must not add a single frame to
    // it.
    const auto sent = desk.FramesSent();
    pump(100);
    EXPECT_GE(sent, 10u);  // 20 ms frames
    EXPECT_EQ(desk.FramesSent(), sent);
    // The captured frames are silence, so only their arrival at b is counted and not what they
    // sound like.
    EXPECT_GT(heard, 0);
}
