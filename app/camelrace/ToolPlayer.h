#pragma once
// The player the designer tools race with: one owned camel, hired, and a jockey, chosen by
// the same flags in every tool (--camel-speed, --gender, --change-in-speed, --jockey-speed).

#include <string>

namespace CLI {
class App;
}
struct AttributesBO;

struct ToolPlayer {
    float camelSpeed = 15.0f;
    std::string gender = "M";
    float changeInSpeed = 15.0f;
    int jockeySpeed = 0;

    // Adds the four flags to `command`; this object must outlive the parse.
    void AddFlags(CLI::App& command);
    // Empty when the flags make sense, else what is wrong with them.
    std::string Problem() const;
    // Replaces the profile and the own-camel catalogue with this player; returns the camel.
    AttributesBO SetUp() const;
};
