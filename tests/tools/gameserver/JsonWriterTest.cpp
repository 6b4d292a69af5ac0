// The direct JSON writer against nlohmann's dump() of the same values: the game reads the
// profile answer, and its form must not change with the way the server writes it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "tools/gameserver/JsonWriter.h"

namespace gameserver {
namespace {

using Ordered = nlohmann::ordered_json;

// The indent of -1 gives the compact one-line form and the false keeps valid UTF-8 as it is rather
// than escaping it. The replace handler matters for the broken texts below: the default strict
// handler would throw on them, while this one writes U+FFFD for the bad bytes.
std::string Dumped(const Ordered& j) { return j.dump(-1, ' ', false, Ordered::error_handler_t::replace); }

TEST(JsonWriterTest, NumbersAndTextsMatchTheLibrarysDump) {
    // The values sit around the points where the library changes its notation: 123456789012345.0
    // is written out in full while 1e15 becomes 1e+15, and 1e-4 stays 0.0001 while 1e-5 becomes
    // 1e-05. NaN and the infinities have no JSON number, so the library dumps them as null.
    const double reals[] = {0.0,
                            -0.0,
                            1.0,
                            16.0,
                            0.1,
                            1.8,
                            -2.5,
                            1.0000001,
                            123456789012345.0,
                            1e15,
                            1e16,
                            1e21,
                            1e-4,
                            1e-5,
                            1e-7,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double v : reals) {
        std::string out;
        JsonWriter(out).Real(v);
        EXPECT_EQ(out, Dumped(Ordered(v))) << v;
    }
    // The smallest int64 has no positive counterpart, so a writer that negates first and prints
    // digits afterwards would overflow on it.
    const std::int64_t ints[] = {0, -1, 95011, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t v : ints) {
        std::string out;
        JsonWriter(out).Int(v);
        EXPECT_EQ(out, Dumped(Ordered(v))) << v;
    }
    // The nul is appended as its own one-character string because a literal turned into a
    // std::string stops at the first nul. The last two texts end in cut-off UTF-8 sequences: a
    // lead byte alone, and two bytes of a three-byte character.
    const std::string texts[] = {"",
                                 "Sahara",
                                 "http://127.0.0.1:8080/pictures/catalogue/Camels/4000.png",
                                 "quote \" and backslash \\",
                                 "tab\tnew line\nreturn\rbell\x07 nul" + std::string(1, '\0'),
                                 "\x1f\x7f",
                                 "صحراء ﻣﺼﺮ",
                                 "bad \xff\xfe utf-8 \xc3",
                                 "\xe2\x82"};
    for (const std::string& v : texts) {
        std::string out;
        JsonWriter(out).Text(v);
        EXPECT_EQ(out, Dumped(Ordered(v))) << v;
    }
}

TEST(JsonWriterTest, NestingAndSeparatorsMatchTheLibrarysDump) {
    std::string out;
    JsonWriter w(out);
    // The chain puts values after empty containers, after closed ones and directly after a key,
    // which are the places where a comma can be missed or doubled.
    w.Object().Key("status").Bool(true).Key("result").Object();
    w.Key("empty").Array().EndArray().Key("none").Object().EndObject();
    w.Key("list").Array().Int(1).Object().Key("_id").Int(2).EndObject().Array().Bool(false).EndArray().Text("x");
    w.EndArray().Key("last").Real(10.0).EndObject().EndObject();
    // An ordered_json keeps keys in the order given; the plain json type would sort them and the
    // strings would differ. The arrays are spelled out with Ordered::array because a braced list
    // of pairs that start with a string turns into an object.
    Ordered expected = {{"status", true},
                        {"result",
                         {{"empty", Ordered::array()},
                          {"none", Ordered::object()},
                          {"list", Ordered::array({1, {{"_id", 2}}, Ordered::array({false}), "x"})},
                          {"last", 10.0}}}};
    EXPECT_EQ(out, expected.dump());
}

}  // namespace
}  // namespace gameserver
