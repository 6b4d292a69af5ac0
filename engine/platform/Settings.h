#pragma once
// The game's settings: a TOML file under XDG_CONFIG_HOME (Paths::DefaultSettingsFile())
// read by dotted key, with command-line overrides (`--set server.base_url=http://...`)
// taking precedence over the file.
//
//   Settings& s = Settings::Global();
//   s.LoadFile(Paths::DefaultSettingsFile());
//   s.AddOverride("server.base_url=http://127.0.0.1:8080");
//   std::string url = s.GetString("server.base_url", "");
//
// Reads never fail: a missing key, a value of another type or a file that is not valid TOML
// gives the caller's default (the last with an error line naming the file and position).
// Integer values also read as real numbers. Override values are plain text, converted to
// the type asked for; one that does not convert is ignored with a warning.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class Settings {
public:
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A missing file is not an error: defaults apply. Returns false for a file that could
    // not be parsed, after logging where and why; its values are then all ignored.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadString(std::string_view toml, std::string_view sourceName = "settings");

    // "key=value"; returns false (and changes nothing) without an '=' or with an empty key;
    // the caller reports it.
    bool AddOverride(std::string_view assignment);
    void SetOverride(std::string_view key, std::string_view value);
    void ClearOverrides();

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const;
    double GetDouble(std::string_view key, double defaultValue = 0.0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;

    // The game's settings, loaded by start-up.
    static Settings& Global();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
