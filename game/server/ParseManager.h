#pragma once
// Turns server answers and stored JSON texts into records and UserPrefs.

#include <string_view>

struct CurrentHiredCamelBO;

class ParseManager {
public:
    // Connects the parsers to the lower layers that need them (UserPrefs reads the stored
    // camel through LoadCurrentCamel). Call once at start-up, before
    // UserPrefs::InitDefaultValues().
    static void Install();

    // Fills UserPrefs::PlayerProfile->currentHiredCamel from the stored "CurrentCamelPrefs"
    // text: each key present is taken, absent keys leave their field. A text that is not a
    // JSON object, or holds a value that does not read, is logged and changes nothing.
    static void LoadCurrentCamel(std::string_view json);
    // The same into any record; returns false when the text was refused.
    static bool LoadCurrentCamel(std::string_view json, CurrentHiredCamelBO& camel);
};
