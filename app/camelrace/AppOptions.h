#pragma once
// The flags every mode of the executable shares.

#include <string>
#include <vector>

struct AppOptions {
    std::string prefsFile;                      // empty: Paths::DefaultPrefsFile()
    std::vector<std::string> settingOverrides;  // "key=value", later ones win
};
