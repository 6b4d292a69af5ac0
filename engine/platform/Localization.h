#pragma once
// Term tables by language and the current language.
//
//   Localization::LoadTables(Resources::assetsRoot() / "locale");   // once at start-up
//   Localization::SetCurrentLanguage("ARABIC");                      // reads "ARABIC VERSE"
//   std::string t = Localization::GetTranslation("Error");           // Arabic text
//   std::string m = Localization::Format(t, {"100 Coins"});          // fills {0}
//
// A table file is one JSON object: {"language": "ARABIC VERSE", "aliases": ["ARABIC"],
// "rightToLeft": true, "terms": {"Error": "...", ...}}. A language is selected by its name
// or an alias; the current language then reads the table's own name.
//
// A term the current table lacks shows as its key (logged once per language and key), so
// a missing translation is visible on screen and in the log, never an empty label.
// Translations are plain text: nothing in them is interpreted except the positional
// placeholders that Format fills.
//
// Main thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Localization {
public:
    Localization() = delete;

    // Reads every *.json table in `dir`; returns how many loaded. Malformed files are logged
    // and skipped.
    static int LoadTables(const std::filesystem::path& dir);
    // One table from its JSON text; false (logged) when malformed.
    static bool LoadTableText(std::string_view json, std::string_view sourceName);
    static void ClearTables();

    // By name or alias; false (and unchanged) for a language no table has. The label
    // listeners run when the language changes.
    static bool SetCurrentLanguage(std::string_view name);
    static const std::string& CurrentLanguage();
    static bool HasLanguage(std::string_view name);
    // The current table writes right to left.
    static bool IsRightToLeft();
    // The current language's name is "ARABIC VERSE".
    static bool IsArabic();

    // The translation of `term` in the current language, or the key itself when missing.
    static std::string GetTranslation(std::string_view term);
    static bool HasTerm(std::string_view term, std::string_view language = {});
    // Terms of a language's table, sorted.
    static std::vector<std::string> Terms(std::string_view language);

    // Replaces {0}, {1}, ... with the arguments; placeholders without an argument and any
    // other braces stay as they are (texts come from tables and servers, so a stray brace
    // never throws).
    static std::string Format(std::string_view pattern, const std::vector<std::string>& args);

    // Called after every language change (the scene labels re-translate themselves).
    using Listener = std::function<void()>;
    static std::size_t AddListener(Listener listener);
    static void RemoveListener(std::size_t id);
};
