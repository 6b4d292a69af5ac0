/*
 * Holds term tables parsed from JSON and looks texts up in the table of the current language.
 * Loading, selection, lookup and listeners all work on one shared state object without locking.
 * Selection resolves a name or alias to a table and stores that table's own name, and each later
 * lookup finds the table again by that name, so replacing a table takes effect at the next lookup.
 * Until a table for the current language is loaded, lookups return their keys.
 */
#include "engine/platform/Localization.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace {

struct Table {
    std::string name;
    std::vector<std::string> aliases;
    bool rightToLeft = false;
    // The transparent comparator lets find() take a string_view without building a string for each
    // lookup.
    std::map<std::string, std::string, std::less<>> terms;
};

struct State {
    std::vector<Table> tables;
    std::string current = "ENGLISH";
    std::set<std::string, std::less<>> reportedMissing;  // "<language>\n<term>"
    std::map<std::size_t, Localization::Listener> listeners;
    std::size_t nextListener = 0;
};

// Built on first use, so it is ready even when another file's static initialiser calls in.
State& S() {
    static State s;
    return s;
}

// Tables are tried in load order, and one table's aliases are tried before the next table's name.
// The pointer goes into the vector, so it must not be kept across a call that adds or clears
// tables.
Table* FindTable(std::string_view name) {
    for (Table& t : S().tables) {
        if (t.name == name) return &t;
        for (const std::string& a : t.aliases)
            if (a == name) return &t;
    }
    return nullptr;
}

}  // namespace

bool Localization::LoadTableText(std::string_view text, std::string_view sourceName) {
    using nlohmann::json;
    // With exceptions switched off a syntax error yields a discarded value, which the check below
    // turns into a logged refusal.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("language") || !doc["language"].is_string() ||
        !doc.contains("terms") || !doc["terms"].is_object()) {
        spdlog::error("Localization: {} is not a term table (want {{\"language\": name, \"terms\": {{...}}}})",
                      sourceName);
        return false;
    }
    Table t;
    t.name = doc["language"].get<std::string>();
    // Aliases and the direction flag are optional; a value of the wrong type is ignored and does
    // not refuse the table.
    if (auto it = doc.find("aliases"); it != doc.end() && it->is_array())
        for (const json& a : *it)
            if (a.is_string()) t.aliases.push_back(a.get<std::string>());
    if (auto it = doc.find("rightToLeft"); it != doc.end() && it->is_boolean()) t.rightToLeft = it->get<bool>();
    for (const auto& [key, value] : doc["terms"].items()) {
        if (!value.is_string()) {
            spdlog::warn("Localization: {}: term \"{}\" is not text; skipped", sourceName, key);
            continue;
        }
        t.terms[key] = value.get<std::string>();
    }
    // A table found under this name is replaced as a whole, not merged: terms that only the old
    // one had are gone.
    if (Table* existing = FindTable(t.name))
        *existing = std::move(t);
    else
        S().tables.push_back(std::move(t));
    return true;
}

int Localization::LoadTables(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) spdlog::error("Localization: cannot read {}: {}", dir.string(), ec.message());
    // Directory order is unspecified. Sorting makes the result repeatable when two files name the
    // same language: the later path wins.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (LoadTableText(ss.str(), f.string())) ++loaded;
    }
    return loaded;
}

void Localization::ClearTables() {
    S().tables.clear();
    // Forgetting the reports lets a term still missing after a reload be logged again.
    S().reportedMissing.clear();
    S().current = "ENGLISH";
}

bool Localization::SetCurrentLanguage(std::string_view name) {
    Table* t = FindTable(name);
    if (!t) {
        spdlog::warn("Localization: no table for language \"{}\"", name);
        return false;
    }
    const bool changed = S().current != t->name;
    S().current = t->name;
    if (changed) {
        // The loop runs over a copy so that listeners may add or remove entries. The lookup before
        // each call skips one that an earlier listener has just removed; one added meanwhile waits
        // for the next change.
        auto listeners = S().listeners;  // a listener may remove itself
        for (auto& [id, fn] : listeners)
            if (S().listeners.count(id)) fn();
    }
    return true;
}

const std::string& Localization::CurrentLanguage() { return S().current; }
bool Localization::HasLanguage(std::string_view name) { return FindTable(name) != nullptr; }

bool Localization::IsRightToLeft() {
    const Table* t = FindTable(S().current);
    return t && t->rightToLeft;
}

bool Localization::IsArabic() { return S().current == "ARABIC VERSE"; }

std::string Localization::GetTranslation(std::string_view term) {
    if (const Table* t = FindTable(S().current)) {
        if (auto it = t->terms.find(term); it != t->terms.end()) return it->second;
    }
    std::string key = S().current + "\n" + std::string(term);
    // insert() reports true only for a new key, so a label that asks every frame logs its missing
    // term once.
    if (S().reportedMissing.insert(key).second)
        spdlog::warn("Localization: term \"{}\" missing in {}; showing the key", term, S().current);
    return std::string(term);
}

bool Localization::HasTerm(std::string_view term, std::string_view language) {
    const Table* t = FindTable(language.empty() ? std::string_view(S().current) : language);
    return t && t->terms.find(term) != t->terms.end();
}

std::vector<std::string> Localization::Terms(std::string_view language) {
    std::vector<std::string> out;
    if (const Table* t = FindTable(language))
        for (const auto& [k, v] : t->terms) out.push_back(k);
    return out;
}

std::string Localization::Format(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '{') {
            std::size_t j = i + 1;
            std::size_t n = 0;
            bool digits = false;
            // At most five digits are read, so `n` stays at or below 99999 and cannot overflow. A
            // longer number then finds a digit where the closing brace should be and is copied as
            // text.
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - i < 6) {
                n = n * 10 + static_cast<std::size_t>(pattern[j] - '0');
                digits = true;
                ++j;
            }
            if (digits && j < pattern.size() && pattern[j] == '}' && n < args.size()) {
                // For "{0}" `j` stops on the brace two places after `i`, and copying resumes
                // behind it. The inserted argument is not scanned again, so braces inside it stay
                // text.
                out += args[n];
                i = j + 1;
                continue;
            }
        }
        // Everything that is not a complete placeholder with a matching argument is copied one
        // character at a time, including the opening brace of a failed match.
        out += pattern[i++];
    }
    return out;
}

std::size_t Localization::AddListener(Listener listener) {
    // Ids start at 1 and are not reused after a removal. The map is ordered by id, so listeners
    // run in the order they were added.
    const std::size_t id = ++S().nextListener;
    S().listeners[id] = std::move(listener);
    return id;
}

void Localization::RemoveListener(std::size_t id) { S().listeners.erase(id); }
