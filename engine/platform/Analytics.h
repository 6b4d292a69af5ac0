#pragma once
// The analytics services: named events with a small map of parameters, from the game
// itself ("custom"), the app-analytics service's standard events ("app") and the social
// network's app events ("social").
//
//   Analytics::Current().LogEvent("User Select level: ", {{" SelectLevel Event ", std::int64_t{3}}});
//
// The local implementation appends one JSON line an event to `events.jsonl` in its folder
// (the game uses $XDG_STATE_HOME/camelrace/analytics):
//   {"time":"2026-12-24T17:30:00.123Z","service":"custom","event":"...","params":{"...":3}}
// Names and keys are kept exactly, spaces included. When a line would take the file past
// `maxBytes`, the file is rotated first: events.jsonl becomes events.1.jsonl, .1 becomes .2
// and so on, and the oldest beyond `keepFiles` is deleted. Writing never throws; a folder
// that cannot be written is logged once and events are dropped.
//
// Settings the game applies: analytics.enabled (default true), analytics.max_kb (1024),
// analytics.keep_files (3).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using AnalyticsValue = std::variant<std::string, std::int64_t>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void LogEvent(const std::string& service, const std::string& name, const AnalyticsParams& params) = 0;
    void LogEvent(const std::string& name, const AnalyticsParams& params = {}) { LogEvent("custom", name, params); }
    // The app-analytics start: `done(available, problem)`.
    virtual void CheckDependencies(std::function<void(bool, const std::string&)> done) = 0;

    // The service in use; a do-nothing one until the game installs another.
    static Analytics& Current();
    static void SetCurrent(std::unique_ptr<Analytics> service);
};

class LocalAnalytics : public Analytics {
public:
    struct Options {
        std::filesystem::path folder;
        std::uintmax_t maxBytes = 1024 * 1024;
        int keepFiles = 3;
        // Asked for each event; false drops it (the player turned analytics off).
        std::function<bool()> enabled;
    };
    explicit LocalAnalytics(Options options);
    using Analytics::LogEvent;
    void LogEvent(const std::string& service, const std::string& name, const AnalyticsParams& params) override;
    void CheckDependencies(std::function<void(bool, const std::string&)> done) override;

    std::filesystem::path File() const { return options_.folder / "events.jsonl"; }
    // One JSON line (without the newline) for an event at `timeText`.
    static std::string Line(const std::string& timeText, const std::string& service, const std::string& name,
                            const AnalyticsParams& params);

private:
    void Rotate();
    Options options_;
    std::mutex mutex_;
    bool warned_ = false;
};
