#pragma once
// The game's access point to the process-wide preference store.
//
//   PlayerPrefs::Open(Paths::DefaultPrefsFile());   // once at start-up
//   bool sound = PlayerPrefs::GetInt("Sound", 1) != 0;
//   PlayerPrefs::SetInt("Music", 1);
//   PlayerPrefs::Save();                             // flush now
//   PlayerPrefs::Close();                            // at quit: saves what is unsaved
//
// Until Open() is called the calls go to a store that lives in memory only, so tools and
// tests that never open a file still work and never touch the player's real preferences.
// Reads and type rules are those of PrefsStore.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/PrefsStore.h"

class PlayerPrefs {
public:
    PlayerPrefs() = delete;

    // Replaces the current store (saving it first) with one backed by `file`.
    // `sealedKeys` never reach the file in the clear (see PrefsStore).
    static void Open(const std::filesystem::path& file, std::vector<std::string> sealedKeys = {});
    // Replaces the current store (saving it first) with an empty in-memory one.
    static void OpenInMemory();
    // Saves and returns to an in-memory store.
    static void Close();
    static PrefsStore& Store();

    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Store().GetFloat(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static void SetInt(std::string_view key, std::int64_t value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }
};
