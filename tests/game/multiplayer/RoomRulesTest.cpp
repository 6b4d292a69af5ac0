// The rules every client of a room must agree on: the ping indicator's look, what a room's
// name says about its race, and the bot-list message read back from the wire.

#include <gtest/gtest.h>

#include "game/multiplayer/RoomRules.h"

using RoomRules::RaceOfRoom;
using Track = CurrentRaceBO::Track;

// The pings sit on both sides of each bound, so moving a limit by one millisecond fails a case: 99
// is still green and full, 100 is already yellow at 0.45, 249 is the last yellow and 250 the first
// red.
TEST(PingLook, EachRoundTripHasItsColourAndFill) {
    struct Case {
        int ms;
        Color colour;
        float fill;
    } cases[] = {
        {0, Color::green(), 1.0f},         {99, Color::green(), 1.0f},
        {100, RoomRules::Yellow(), 0.45f},  // between the green and yellow rows: a middling ping
        {101, RoomRules::Yellow(), 0.45f}, {249, RoomRules::Yellow(), 0.45f},
        {250, Color::red(), 0.25f},        {5000, Color::red(), 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const RoomRules::PingLook look = RoomRules::ForPing(c.ms);
        EXPECT_EQ(look.colour, c.colour);
        EXPECT_FLOAT_EQ(look.fill, c.fill);
    }
}

TEST(RoomNames, MenuRoomsCarryTrackLengthAndCode) {
    // Venue comes before length, both as numbers counted from 1. By the table below, this name
    // would read back as Al-Wathba at 8 KM, since venue 2 is Al-Wathba and length 3 is 8 KM.
    EXPECT_EQ(RoomRules::QuickRoomName(2, 3, 65558), "Quick:2:3:65558");
    EXPECT_EQ(RoomRules::MenuRoomName("Friends", 1, 2, 42), "Friends:1:2:42");
    // Empty parts are dropped, so stray colons at the front, middle or end don't shift the venue
    // and length away from their places.
    EXPECT_EQ(RoomRules::SplitName("::Friends::1:2:42:"), (std::vector<std::string>{"Friends", "1", "2", "42"}));

    // The track needs both parts to be known, while the stamina steps follow the length: 8 for 4
    // KM, 15 for 6 KM, 20 for 8 KM. A length that can't be read falls back to 8, so even a bare
    // "Quick" gives a usable step count.
    struct Case {
        const char* name;
        Track track;
        int steps;
    } cases[] = {
        {"Quick:1:1:7", Track::AlMarmoom4KM, 8},
        {"Quick:2:2:7", Track::AlWathba6KM, 15},
        {"Quick:3:3:7", Track::AlRehma8KM, 20},
        {"Friends:2:3:99", Track::AlWathba8KM, 20},
        {"Quick:9:1:7", Track::None, 8},  // a track part naming no venue
        {"Quick:1:x:7", Track::None, 8},  // nor a length
        {"Quick", Track::None, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RaceOfRoom r = RoomRules::MenuRaceOfName(c.name);
        EXPECT_EQ(r.track, c.track);
        EXPECT_EQ(r.staminaSteps, c.steps);
    }
}

TEST(RoomNames, LobbySceneRoomsAreReadByTheirLengthPart) {
    // Lobby rooms carry the venue as a word and the length in kilometres, unlike the menu rooms'
    // index numbers, so the two kinds of name need separate readers.
    EXPECT_EQ(RoomRules::LobbyRoomName("Dunes", RoomRules::LobbyTrackKey(2), "6", 12), "Dunes:ALWathba:6:12");
    EXPECT_EQ(RoomRules::LobbyTrackKey(0), "");
    // Track and steps are worked out independently. "6 km" still finds the 6 KM track but misses
    // the exact match for 15 steps and gets 8, while "Nowhere" at 8 has no track and still gets
    // 20.
    struct Case {
        const char* name;
        Track track;
        int steps;
    } cases[] = {
        {"Dunes:ALWathba:6:12", Track::AlWathba6KM, 15},
        {"Dunes:ALWathba:6 km:12", Track::AlWathba6KM, 8},  // holds "6" but is not "6"
        {"Dunes:ALMarmoom:4:1", Track::AlMarmoom4KM, 8},
        {"Dunes:ALRehma:8:1", Track::AlRehma8KM, 20},
        {"Dunes:ALRehma:5:1", Track::None, 8},
        {"Dunes:Nowhere:8:1", Track::None, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RaceOfRoom r = RoomRules::LobbyRace(c.name);
        EXPECT_EQ(r.track, c.track);
        EXPECT_EQ(r.staminaSteps, c.steps);
    }
}

TEST(BotMessage, ABotTravelsAndComesBackWhole) {
    PlayerPropertiesHandler bot;
    bot.PlayerLevel = 7;
    bot.CamelName = "Sahara";
    bot.Name = "Hamad";
    bot.ReinsId = 70012;
    bot.SaddleId = 60011;
    bot.JockeyId = 30012;
    const std::string text = RoomRules::BotMessage(bot, 42);
    // The whole text is compared, which fixes key order, spacing and types: the level travels as a
    // quoted string, the ids and the number as plain integers.
    EXPECT_EQ(
        text,
        R"({"Level":"7","CamelName":"Sahara","Name":"Hamad","ReinsId":70012,"SaddleId":60011,"JockeyId":30012,"Number":42})");
    const auto back = RoomRules::BotFromMessage(text);
    // An assertion rather than an expectation, because the lines below dereference the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PlayerLevel, 7);
    EXPECT_EQ(back->Name, "Hamad");
    EXPECT_EQ(back->CamelName, "Sahara");
    EXPECT_EQ(back->ReinsId, 70012);
    EXPECT_EQ(back->Number, 42);
    // The message has no user id; the reader fills in this one itself.
    EXPECT_EQ(back->UserId, "BOT");
    // The room page's variant names the level in lower case.
    EXPECT_TRUE(RoomRules::BotFromMessage(RoomRules::BotMessage(bot, 1, "level"), "level"));
    // The level's key is matched by case, so writer and reader must be given the same one. Read
    // with the default "Level", this message lacks a required field.
    EXPECT_FALSE(RoomRules::BotFromMessage(RoomRules::BotMessage(bot, 1, "level")));
}

TEST(BotMessage, WhatIsNoBotIsRefused) {
    // One bad field refuses the whole message. The later rows each spoil one thing in an otherwise
    // full bot: a level sent as a number, a level with a trailing letter, a level too large for 32
    // bits, and an id sent as a string.
    for (const char* text : {
             "",
             "not json",
             "[]",
             R"({"Level":"7"})",
             R"({"Level":7,"CamelName":"a","Name":"b","ReinsId":1,"SaddleId":1,"JockeyId":1,"Number":1})",
             R"({"Level":"7x","CamelName":"a","Name":"b","ReinsId":1,"SaddleId":1,"JockeyId":1,"Number":1})",
             R"({"Level":"99999999999","CamelName":"a","Name":"b","ReinsId":1,"SaddleId":1,"JockeyId":1,"Number":1})",
             R"({"Level":"7","CamelName":"a","Name":"b","ReinsId":"1","SaddleId":1,"JockeyId":1,"Number":1})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RoomRules::BotFromMessage(text));
    }
}

// The limit is 500 bytes, not characters. "Guest: " takes 7 bytes and 164 three-byte characters
// take 492, which makes 499; one more would end at byte 502, so the cut falls a byte short of the
// limit.
TEST(ChatLine, ALongLineIsCutBetweenCharactersToWhatTheServiceCarries) {
    const std::string cjk = "\xe7\x95\x8c";  // one character, three bytes
    std::string many;
    for (int i = 0; i < 200; ++i) many += cjk;
    struct Case {
        std::string line;
        std::size_t bytes;
    } cases[] = {
        {"Guest: hi", 9},
        {std::string(500, 'a'), 500},
        {std::string(501, 'a'), 500},
        {"Guest: " + many, 7 + 164 * 3},  // 500 would cut the 165th character
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        const std::string fit = RoomRules::FitChatLine(c.line);
        EXPECT_EQ(fit.size(), c.bytes);
        // The result must be a prefix of the line: cutting may only drop the end, never alter what
        // is kept.
        EXPECT_EQ(c.line.compare(0, fit.size(), fit), 0);
    }
    EXPECT_EQ(RoomRules::CutUtf8("\xd8\xac\xd8\xac", 3), "\xd8\xac");
    // When not even the first character fits, the result is empty rather than half a character.
    EXPECT_EQ(RoomRules::CutUtf8("\xd8\xac", 1), "");
}
