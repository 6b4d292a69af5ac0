#pragma once
// The written form of scene and prefab files, so a diff shows what changed and nothing else.
//
// Two-space indents, keys in the order they stand, UTF-8 text as it is. A value goes on one
// line ({"$type": "Text", "text": "PLAY", "fontSize": 28}, [0, 60]) whenever that line fits
// in 120 columns; otherwise an object gets one key a line and an array one element a line.
// The form depends only on the values, so formatting is stable: formatting formatted text
// changes nothing. `camelrace-sceneformat` (and `./dev.sh format`) writes it; a test keeps
// every shipped file in it.

#include <string>
#include <string_view>

namespace AssetFormat {
constexpr int kColumns = 120;
// `text` in the written form; false (with `error`) when it is not valid JSON.
bool Format(std::string_view text, std::string& out, std::string& error);
}  // namespace AssetFormat
