/*
 * Keeps one process-wide analytics service and implements the one that writes events to a local
 * file. The holder starts with a service that drops events, so callers can log before another is
 * installed. A logged event becomes one JSON line; then, under the mutex, the file's size decides
 * whether the older files shift first, and the line is appended.
 */
#include "engine/platform/Analytics.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace {
class NoAnalytics : public Analytics {
public:
    using Analytics::LogEvent;
    void LogEvent(const std::string&, const std::string&, const AnalyticsParams&) override {}
    void CheckDependencies(std::function<void(bool, const std::string&)> done) override {
        if (done) done(false, "no analytics service is installed");
    }
};
// Built on first use, so static objects elsewhere can log before main, and kept non-null because
// Current dereferences it unchecked.
std::unique_ptr<Analytics>& Slot() {
    static std::unique_ptr<Analytics> current = std::make_unique<NoAnalytics>();
    return current;
}
std::string NowText() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}
}  // namespace

Analytics& Analytics::Current() { return *Slot(); }
void Analytics::SetCurrent(std::unique_ptr<Analytics> service) {
    // Null brings back the do-nothing service. The replaced service is destroyed here, so
    // references taken from Current earlier no longer hold.
    Slot() = service ? std::move(service) : std::make_unique<NoAnalytics>();
}

LocalAnalytics::LocalAnalytics(Options options) : options_(std::move(options)) {
    if (options_.keepFiles < 1) options_.keepFiles = 1;
    if (options_.maxBytes < 1024) options_.maxBytes = 1024;
}

std::string LocalAnalytics::Line(const std::string& timeText, const std::string& service, const std::string& name,
                                 const AnalyticsParams& params) {
    nlohmann::ordered_json j;
    j["time"] = timeText;
    j["service"] = service;
    j["event"] = name;
    if (!params.empty()) {
        auto& p = j["params"] = nlohmann::ordered_json::object();
        // Text stays a JSON string and an integer a number; a repeated key keeps its last value.
        for (const auto& [key, value] : params) std::visit([&p, &key](const auto& v) { p[key] = v; }, value);
    }
    // Invalid UTF-8 in a player's name must not lose the event: it is replaced, not thrown.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LocalAnalytics::Rotate() {
    std::error_code ec;
    auto numbered = [this](int n) { return options_.folder / ("events." + std::to_string(n) + ".jsonl"); };
    // Shifting runs from the oldest down so that no rename lands on a file still to be moved: with
    // keepFiles 3, .3 is deleted, .2 becomes .3, .1 becomes .2, then the live file becomes .1.
    std::filesystem::remove(numbered(options_.keepFiles), ec);
    for (int n = options_.keepFiles - 1; n >= 1; --n)
        if (std::filesystem::exists(numbered(n), ec)) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
    if (options_.keepFiles > 1)
        std::filesystem::rename(File(), numbered(1), ec);
    else
        std::filesystem::remove(File(), ec);
}

void LocalAnalytics::CheckDependencies(std::function<void(bool, const std::string&)> done) {
    std::error_code ec;
    std::filesystem::create_directories(options_.folder, ec);
    if (done) done(!ec, ec ? "cannot make " + options_.folder.string() + ": " + ec.message() : std::string());
}

void LocalAnalytics::LogEvent(const std::string& service, const std::string& name, const AnalyticsParams& params) {
    if (options_.enabled && !options_.enabled()) return;
    const std::string line = Line(NowText(), service, name, params) + "\n";
    std::lock_guard lock(mutex_);
    std::error_code ec;
    std::filesystem::create_directories(options_.folder, ec);
    const std::uintmax_t size = std::filesystem::file_size(File(), ec);
    // A missing file sets ec and skips rotation, and an empty one takes even an oversized line. At
    // a limit of 1024, 1000 bytes plus a 24-byte line still fits; 25 rotates.
    if (!ec && size > 0 && size + line.size() > options_.maxBytes) Rotate();
    std::ofstream out(File(), std::ios::app | std::ios::binary);
    if (out) out << line;
    if (!out && !warned_) {
        warned_ = true;
        spdlog::error("Analytics: cannot write {}; events are not recorded", File().string());
    }
}
