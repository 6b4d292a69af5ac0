#pragma once
// Checks of flag values the subcommands share.

#include <string>

#include <CLI/CLI.hpp>

// A whole number from 0, as text: CLI11 would otherwise wrap "-1" round to the largest
// unsigned value.
// CLI11 puts the flag's name before the message.
inline CLI::Validator WholeNumberFromZero() {
    return CLI::Validator(
        [](std::string& v) {
            return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos
                       ? std::string()
                       : "must be a whole number from 0, not \"" + v + "\"";
        },
        "UINT");
}
