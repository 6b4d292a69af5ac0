#pragma once
// The flags every mode of the executable shares.

#include <string>
#include <vector>

#include "app/camelrace/GameWindow.h"

struct AppOptions {
    std::string prefsFile;                      // empty: Paths::DefaultPrefsFile()
    std::vector<std::string> settingOverrides;  // "key=value", later ones win
    std::string serverUrl;                      // empty: settings' server.base_url, else the embedded server
    bool headless = false;                      // no window: frames are stepped at a fixed rate
    double seconds = 0;                         // quit after this much time (0: run until told)
    std::string lang;                           // "en" or "ar": the language, as if chosen in the settings
    GameWindowOptions window;                   // how the window draws (--video, --window-size, ...)
};
