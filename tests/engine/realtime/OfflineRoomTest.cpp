// The offline room service: what every offline race runs on.
#include <gtest/gtest.h>

#include "engine/realtime/RoomClient.h"

using realtime::Code;
using realtime::RoomClient;
using realtime::Target;
using realtime::Value;

TEST(OfflineRooms, ARoomOfOneAnswersOnTheNextServiceAsTheNetworkWould) {
    RoomClient c;
    c.SetOfflineNickName("Rashid");
    std::vector<std::string> seen;
    // Each subscription is kept in a named variable because the handler is removed when its handle
    // is destroyed.
    auto s1 = c.OnConnectedToMaster.Subscribe([&] { seen.push_back("connected"); });
    auto s2 = c.OnCreatedRoom.Subscribe([&] { seen.push_back("created"); });
    auto s3 = c.OnJoinedRoom.Subscribe([&] { seen.push_back("joined"); });
    auto s4 = c.OnCall.Subscribe([&](const realtime::CallInfo& i) { seen.push_back("call " + i.name); });
    auto s5 = c.OnRoomPropertiesUpdate.Subscribe([&](const Value& v) { seen.push_back("room " + v.dump()); });
    auto s6 = c.OnSceneLoad.Subscribe([&](const std::string& s) { seen.push_back("scene " + s); });

    c.SetOfflineMode(true);
    // The mode itself changes at once; only the connected event waits for Service.
    EXPECT_TRUE(c.OfflineMode());
    EXPECT_TRUE(seen.empty());  // nothing is raised inside the call that asked
    c.Service();
    ASSERT_EQ(seen, std::vector<std::string>{"connected"});
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(c.NickName(), "Rashid");

    c.CreateRoom("offline race", {});
    c.Service();
    EXPECT_TRUE(c.InRoom());
    EXPECT_EQ(c.LocalActorNr(), 1);
    EXPECT_TRUE(c.IsMasterClient());
    EXPECT_EQ(c.PlayerList().size(), 1u);

    // Drops the created and joined entries so that the list below holds only what follows.
    seen.clear();
    // The only player is the sender, so a call to the others reaches nobody and is absent from the
    // expected list.
    c.Call("toOthers", 1, Target::Others);
    c.Call("toAll", 1, Target::All);
    c.Call("toMaster", 1, Target::MasterClient);
    c.Call("viaServer", 1, Target::AllViaServer);
    c.SetRoomProperties({{"StartTime", 5.0}});
    // Asked for last but expected second: the scene load comes ahead of the calls to the master
    // and through the server, which were made before it.
    c.LoadLevel("AlWathba");
    c.Service();
    // What the client answers itself comes first, as it would beside a real server.
    EXPECT_EQ(seen, (std::vector<std::string>{"call toAll", "scene AlWathba", "call toMaster", "call viaServer",
                                              R"(room {"StartTime":5.0})"}));
    EXPECT_EQ(c.CurrentRoom()->options.customRoomProperties["StartTime"], 5.0);

    // The expected-value check holds offline too.
    std::vector<Code> errors;
    auto s7 = c.OnError.Subscribe([&](realtime::Op, Code code, const std::string&) { errors.push_back(code); });
    // The second argument holds the values the caller expects to find. StartTime is 5.0 by now and
    // 1.0 is expected, so the request ends in an error.
    c.SetRoomProperties({{"StartTime", 6.0}}, {{"StartTime", 1.0}});
    c.Service();
    EXPECT_EQ(errors, std::vector<Code>{Code::ExpectedValueDiffers});

    const auto id = c.Instantiate("Camel", {1, 2, 3}, {0, 0, 0, 1});
    // The id is returned by the call itself, with no Service between. Actor 1's first own object
    // gets 1001, while a room object, in the next test, gets 1.
    EXPECT_EQ(id, 1001u);
    EXPECT_TRUE(c.Objects().at(id).isMine);
    EXPECT_EQ(c.Ping(), 0);

    c.ChatSubscribe({"room"});
    c.ChatPublish("room", "alone");
    c.Service();
    // Stops the test here if there is no history, since the next line dereferences the pointer.
    ASSERT_NE(c.ChatHistory("room"), nullptr);
    EXPECT_EQ(c.ChatHistory("room")->back().text, "alone");

    c.LeaveRoom();
    c.Service();
    EXPECT_FALSE(c.InRoom());
    // Leaving the room also removes the Camel that the client created in it.
    EXPECT_TRUE(c.Objects().empty());
    // Switching the mode off drops the connection within the call, without waiting for Service.
    c.SetOfflineMode(false);
    EXPECT_FALSE(c.IsConnected());

    // Disconnecting ends offline mode too, so it can be switched on again.
    c.SetOfflineMode(true);
    c.Service();
    c.Disconnect();
    EXPECT_FALSE(c.OfflineMode());
    c.SetOfflineMode(true);
    c.Service();
    EXPECT_TRUE(c.IsConnected());
}

TEST(OfflineRooms, RequestsOutOfPlaceFailThroughTheirCallbacks) {
    RoomClient c;
    std::vector<std::string> failed;
    // Both callbacks append to one list, so the count below expects two reports for the two
    // requests, whichever callback carries them.
    auto s1 = c.OnJoinRoomFailed.Subscribe([&](Code, const std::string& why) { failed.push_back("join: " + why); });
    auto s2 = c.OnError.Subscribe([&](realtime::Op, Code, const std::string& why) { failed.push_back(why); });
    c.JoinRoom("anything");  // not connected, not offline
    c.Call("x", 1, Target::All);
    c.Service();
    EXPECT_EQ(failed.size(), 2u);

    c.SetOfflineMode(true);
    c.Service();
    // No room was created beforehand, yet the client ends up in one, so joining at random offline
    // doesn't need an existing room.
    c.JoinRandomRoom();
    c.Service();
    ASSERT_TRUE(c.InRoom());
    EXPECT_EQ(c.Instantiate("Track", {}, {0, 0, 0, 1}, nullptr, /*roomObject=*/true), 1u);  // the master may
}

TEST(OfflineRooms, ServerTimeNeverRunsBackwards) {
    RoomClient c;
    c.SetOfflineMode(true);
    // The connection is completed before the first reading, so all the readings compared are taken
    // while connected.
    c.Service();
    double last = c.ServerTime();
    for (int i = 0; i < 1000; ++i) {
        const double t = c.ServerTime();
        // Equal readings are allowed, since two calls in a tight loop can fall on the same clock
        // value; only a step back fails.
        ASSERT_GE(t, last);
        last = t;
    }
}
