// Packets of several messages: splitting a MessagePack stream and gathering a tick's
// messages into packets.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/realtime/Protocol.h"

using realtime::Channel;
using realtime::Limits;
using realtime::Value;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One value of every form MessagePack has, each in its smallest encoding.
std::vector<Bytes> EveryForm() {
    auto bin = [](std::size_t n) { return Value::binary(Bytes(n, 7)); };
    auto ext = [](std::size_t n) { return Value::binary(Bytes(n, 9), 5); };
    Value array16 = Value::array(), map16 = Value::object();
    for (int i = 0; i < 20; ++i) {
        array16.push_back(i);
        map16["k" + std::to_string(i)] = i;
    }
    const std::vector<Value> values = {
        nullptr,
        true,
        false,
        5,
        -5,
        200,
        60000,
        1 << 20,
        1ll << 40,
        -100,
        -30000,
        -(1 << 20),
        -(1ll << 40),
        1.5,
        0.1,
        std::string(10, 's'),
        std::string(40, 's'),
        std::string(300, 's'),
        std::string(70000, 's'),
        bin(3),
        bin(300),
        bin(70000),
        ext(1),
        ext(2),
        ext(4),
        ext(8),
        ext(16),
        ext(3),
        ext(300),
        ext(70000),
        array16,
        map16,
        Value::array({Value::object({{"a", Value::array({1, "x", Value::array({nullptr})})}})}),
        Value::array(),
        Value::object()};
    std::vector<Bytes> out;
    for (const auto& v : values) out.push_back(realtime::Encode(v));
    return out;
}

std::vector<Bytes> Split(const Bytes& stream, bool* whole) {
    std::vector<Bytes> parts;
    *whole = realtime::ForEachMessage(stream.data(), stream.size(), [&](const std::uint8_t* d, std::size_t n) {
        parts.emplace_back(d, d + n);
        return true;
    });
    return parts;
}

}  // namespace

TEST(Packets, AStreamSplitsIntoItsValuesAndACutOneIsRefusedAfterTheWholeOnes) {
    const auto forms = EveryForm();
    Bytes stream;
    for (const auto& f : forms) {
        EXPECT_EQ(realtime::MessageLength(f.data(), f.size()), f.size()) << "form " << (&f - forms.data());
        stream.insert(stream.end(), f.begin(), f.end());
    }
    bool whole = false;
    EXPECT_EQ(Split(stream, &whole), forms);
    EXPECT_TRUE(whole);

    // Cut inside each value: the ones before it come out, then the split fails.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].size() > 1) {
            const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(offset + forms[i].size() - 1));
            const auto parts = Split(cut, &whole);
            EXPECT_FALSE(whole) << "form " << i;
            EXPECT_EQ(parts, std::vector<Bytes>(forms.begin(), forms.begin() + static_cast<long>(i))) << "form " << i;
        }
        offset += forms[i].size();
    }
}

TEST(Packets, LengthsThatLieAreRefusedWithoutReadingPastTheEnd) {
    const std::vector<Bytes> lies = {
        {},
        {0xc1},                                // a byte MessagePack never uses
        {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01},  // an array of four billion values in six bytes
        {0xdf, 0x7f, 0xff, 0xff, 0xff},        // a map likewise
        {0xdb, 0xff, 0xff, 0xff, 0xf0, 'a'},   // a string longer than the packet
        {0xc6, 0x00, 0x00},                    // a binary whose length is cut
        {0x92, 0x01},                          // an array one short
        Bytes(100, 0x91),                      // arrays nested to the end of the bytes
    };
    for (const auto& b : lies) {
        EXPECT_EQ(realtime::MessageLength(b.data(), b.size()), 0u) << "lie " << (&b - lies.data());
        bool whole = true;
        EXPECT_TRUE(Split(b, &whole).empty());
        EXPECT_FALSE(whole);
    }
}

TEST(Packets, AnOutboxKeepsEachChannelsOrderAcrossEveryPacketBoundary) {
    struct Sent {
        Channel channel;
        bool reliable;
        Bytes bytes;
    };
    std::vector<Sent> sent;
    auto sink = [&](Channel ch, bool reliable, const std::uint8_t* d, std::size_t n) {
        sent.push_back({ch, reliable, Bytes(d, d + n)});
    };
    // Messages of one byte value each, so a packet's bytes show which messages it holds.
    realtime::Outbox out;
    std::vector<std::tuple<Channel, bool, std::size_t>> adds;
    for (int i = 0; i < 30; ++i) adds.emplace_back(realtime::kReliable, true, 1000);  // passes the batch size
    adds.emplace_back(realtime::kReliable, true, 20000);                              // larger than a batch
    adds.emplace_back(realtime::kReliable, false, 10);  // another reliability, same channel
    adds.emplace_back(realtime::kReliable, true, 10);
    for (int i = 0; i < 5; ++i) adds.emplace_back(realtime::kUnreliable, false, 500);  // passes one datagram
    std::vector<Bytes> expected(realtime::kChannelCount);
    std::vector<std::vector<bool>> kinds(realtime::kChannelCount);
    for (std::size_t i = 0; i < adds.size(); ++i) {
        const auto [ch, reliable, size] = adds[i];
        const Bytes msg(size, static_cast<std::uint8_t>(i));
        out.Add(ch, reliable, msg.data(), msg.size(), sink);
        expected[ch].insert(expected[ch].end(), msg.begin(), msg.end());
    }
    EXPECT_FALSE(out.Empty());
    out.Flush(sink);
    EXPECT_TRUE(out.Empty());

    std::vector<Bytes> got(realtime::kChannelCount);
    for (const auto& p : sent) {
        got[p.channel].insert(got[p.channel].end(), p.bytes.begin(), p.bytes.end());
        const std::size_t cap = p.reliable ? Limits::kReliableBatchBytes : Limits::kUnreliableBatchBytes;
        // Only a message larger than a batch makes a packet larger than a batch.
        if (p.bytes.size() > cap) EXPECT_EQ(p.bytes, Bytes(20000, 30));
        // One reliability a packet.
        for (std::uint8_t b : p.bytes) EXPECT_EQ(std::get<1>(adds[b]), p.reliable);
    }
    EXPECT_EQ(got, expected);
    // 30 KB of reliable messages in 8 KiB packets, the big one alone, then the two small
    // ones apart (they differ in reliability), and the unreliable five two to a datagram.
    EXPECT_EQ(sent.size(), 4u + 1 + 2 + 3);
}
