/*
 * Answers typed reads by dotted key from two stores: override texts, looked up first, and a parsed
 * TOML table. A load replaces the table and leaves the overrides alone, so overrides may be added
 * before or after a file is read. The typed getters share Impl::Get, each bringing its own parser
 * for override text. There is no lock, and even a const read can write to `warned`, so use from
 * several threads needs a lock outside.
 */
#include "engine/platform/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <spdlog/spdlog.h>
#include <toml++/toml.h>

namespace {

// from_chars takes no leading '+', so it is removed first. The whole text must be used up: "12"
// gives 12, while "12px", " 12" and a number too large for 64 bits give nothing.
std::optional<std::int64_t> ParseInt(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Follows the rules of ParseInt, but also takes fractions and exponents: "1e3" gives 1000.
std::optional<double> ParseDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<bool> ParseBool(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values, hence the unsigned char: bytes above 0x7F may
    // occur in the text.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    return std::nullopt;
}

}  // namespace

struct Settings::Impl {
    toml::table table;
    std::map<std::string, std::string, std::less<>> overrides;

    const std::string* Override(std::string_view key) const {
        auto it = overrides.find(key);
        return it == overrides.end() ? nullptr : &it->second;
    }
    toml::node_view<const toml::node> Node(std::string_view key) const { return table.at_path(key); }

    // An override that does not convert falls through to the file's value, not straight to the
    // default: with `n = 4` in the file and the override "n=x", GetInt("n", 7) warns and returns
    // 4.
    template <typename T, typename Parse>
    T Get(std::string_view key, T defaultValue, Parse parse, const char* typeName) const {
        if (const std::string* text = Override(key)) {
            if (auto v = parse(*text)) return *v;
            spdlog::warn("Settings: override of \"{}\" is not {}; ignoring it", key, typeName);
        }
        const auto node = Node(key);
        if (auto v = node.template value<T>()) return *v;
        // A value of the wrong type is a mistake in the file: say which, once per key.
        if (node && warned.insert(std::string(key)).second)
            spdlog::warn("Settings: \"{}\" in the settings file is not {}; using the default instead", key, typeName);
        return defaultValue;
    }
    mutable std::set<std::string, std::less<>> warned;
};

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete; unique_ptr could not delete it from the header.
Settings::~Settings() = default;

bool Settings::LoadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be checked is treated like a missing
    // file.
    if (!std::filesystem::exists(file, ec)) {
        spdlog::debug("Settings: {} not found; using defaults", file.string());
        impl_->table = toml::table{};
        return true;
    }
    try {
        impl_->table = toml::parse_file(file.string());
        // New contents may hold new mistakes, so each key can be reported again.
        impl_->warned.clear();
        return true;
    } catch (const toml::parse_error& err) {
        spdlog::error("Settings: {} line {} column {}: {}; using defaults. Fix the file or remove it.", file.string(),
                      err.source().begin.line, err.source().begin.column, err.description());
        impl_->table = toml::table{};
        return false;
    }
}

bool Settings::LoadString(std::string_view text, std::string_view sourceName) {
    try {
        impl_->table = toml::parse(text, sourceName);
        return true;
    } catch (const toml::parse_error& err) {
        spdlog::error("Settings: {} line {} column {}: {}; using defaults", sourceName, err.source().begin.line,
                      err.source().begin.column, err.description());
        impl_->table = toml::table{};
        return false;
    }
}

bool Settings::AddOverride(std::string_view assignment) {
    // Split at the first '=', so the value may hold more of them: "a=b=c" sets "a" to "b=c". "a="
    // is accepted and stores an empty text.
    const auto eq = assignment.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    SetOverride(assignment.substr(0, eq), assignment.substr(eq + 1));
    return true;
}

void Settings::SetOverride(std::string_view key, std::string_view value) {
    impl_->overrides.insert_or_assign(std::string(key), std::string(value));
}

void Settings::ClearOverrides() { impl_->overrides.clear(); }

// Says only that something is stored under the key: a value of the wrong type counts too, though
// its typed getter returns the default.
bool Settings::Has(std::string_view key) const {
    return impl_->Override(key) != nullptr || static_cast<bool>(impl_->Node(key));
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    // This parser accepts any text. A number in the file is not converted, though: `port = 80`
    // gives the default, while the override "port=80" gives "80".
    return impl_->Get<std::string>(
        key, std::string(defaultValue), [](const std::string& t) { return std::optional<std::string>(t); }, "text");
}

std::int64_t Settings::GetInt(std::string_view key, std::int64_t defaultValue) const {
    return impl_->Get<std::int64_t>(key, defaultValue, ParseInt, "a whole number");
}

double Settings::GetDouble(std::string_view key, double defaultValue) const {
    return impl_->Get<double>(key, defaultValue, ParseDouble, "a number");
}

bool Settings::GetBool(std::string_view key, bool defaultValue) const {
    return impl_->Get<bool>(key, defaultValue, ParseBool, "true or false");
}

Settings& Settings::Global() {
    static Settings instance;
    return instance;
}
