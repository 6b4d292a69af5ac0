// Reading a large profile answer (30 own camels, 300 owned items, a 30-day calendar) and a
// full catalogue answer into the records, beside the bare JSON parse of the same bytes.
//
// Each records benchmark also reports "x_bare_json": its time per answer divided by the
// bare nlohmann parse of the same answer, measured in the same run. That ratio is the
// figure to watch; the microseconds depend on the machine.
//
//   cmake -B build -DCAMELRACE_BUILD_BENCH=ON && cmake --build build --target bench_server_parse
//   build/bench/server/bench_server_parse

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

namespace {

using nlohmann::json;

// Each varying field is derived from id, so the documents are identical on every run. Item(1003,
// "Foods") has sub_id 2, gender "M", type "type3", level 3 and a price of 1503 coins and 1 gem.
// "age", "speed" and "package_price" are numbers written as strings, so both forms appear in the
// text to be read.
json Item(int id, const std::string& category) {
    return {{"_id", id},
            {"sub_id", id % 7},
            {"name", category + " item " + std::to_string(id)},
            {"name_ar", "\xd8\xb9\xd9\x86\xd8\xb5\xd8\xb1 " + std::to_string(id)},
            {"effect", 10},
            {"message", "Keeps a camel going for a whole race"},
            {"age", "8"},
            {"gender", id % 2 ? "M" : "F"},
            {"type", "type" + std::to_string(id % 5)},
            {"color", "color" + std::to_string(id % 9)},
            {"response", 0.5},
            {"speed", "7.25"},
            {"level", id % 10},
            {"health", 88.5},
            {"qty", 1},
            {"racesWon", 3},
            {"totalRaces", 9},
            {"stats", {{"racesWon", 3}, {"racesLost", 6}, {"tournamentsWon", 1}, {"tournamentsTotal", 2}}},
            {"package_price", "4.99"},
            {"height", 2.1},
            {"weight", 450},
            {"stamina", 90},
            {"price", {{"coins", 500 + id}, {"gems", id % 3}}},
            {"marketValue", {{"coins", 250}, {"gems", 1}}}};
}

// The order matters: Catalogue hands out ids in blocks of 30 following it, and Profile works out
// owned ids from the positions (Foods 0, Medicines 1, WallHangings 8, WallTextures 9, Pots 10).
// Moving an entry without changing Profile would make its ids point into another category.
const char* kCategories[] = {"Foods", "Medicines",      "Camels",       "Ezba",         "Jockies", "Saddle",
                             "Reins", "JockeyUpgrades", "WallHangings", "WallTextures", "Pots"};

// Eleven categories of 30 items give 330 entries with ids 1000 to 1329, wrapped in the same status
// and result envelope that Profile uses.
std::string Catalogue() {
    json result = json::object();
    // The id runs on from one category to the next, so it is unique across the catalogue: Foods
    // takes 1000 to 1029, Medicines starts at 1030.
    int id = 1000;
    for (const char* c : kCategories) {
        json list = json::array();
        for (int i = 0; i < 30; ++i) list.push_back(Item(id++, c));
        result[c] = list;
    }
    json boards = json::array();
    // i % 3 uses each of T0, T1 and T2 twice, so several boards share a type.
    for (int i = 0; i < 6; ++i)
        boards.push_back({{"type", "T" + std::to_string(i % 3)}, {"name", "set"}, {"images", {"", "", ""}}});
    result["Billboards"] = boards;
    return json{{"status", true}, {"result", result}}.dump();
}

// The own camels take ids 500 to 529, below the catalogue's range, so they cannot be mistaken for
// catalogue entries.
std::string Profile() {
    json camels = json::array();
    for (int i = 0; i < 30; ++i) camels.push_back(Item(500 + i, "Camel"));
    json calendar = json::array();
    // Days 1 to 9 are claimed, which agrees with the "currentDay" of 10 in the user object below.
    for (int d = 1; d <= 30; ++d)
        calendar.push_back({{"day", d}, {"claimed", d < 10}, {"coins", d * 10}, {"gems", d % 2}});
    json user = {{"coinAmount", {{"coins", 120034.5}, {"gems", 77}}},
                 {"logo", {{"color", 3}, {"shape", 2}}},
                 {"stats", {{"racesWon", 10}, {"racesLost", 4}, {"tournamentsWon", 1}, {"tournamentsTotal", 3}}},
                 {"tier", {{"no", 3}, {"name", "Rider"}, {"subrank", 2}, {"xp", 4500.5}}},
                 {"_id", "6502a1"},
                 {"level", 12},
                 {"name", "Sam"},
                 {"email", "sam@example.com"},
                 {"user_name", "sam"},
                 {"is_tutorial", false},
                 {"country", "AE"},
                 {"currentDay", 10},
                 {"dailyReward", calendar},
                 {"camels", camels},
                 {"ezba", {{"type", "VIP"}, {"space", 30}, {"_id", 4}, {"next_ezba_id", 5}}},
                 {"jockeyUpgrades",
                  {{"speed", 12}, {"level", 3}, {"_id", 61}, {"next_jockey_id", 62}, {"changeInSpeed", 0.75}}}};
    // 300 owned items: most by id, some matched back to the catalogue by name or level.
    json inventory = json::object();
    // The two arrays run in step: keys[k] is the inventory's lower-case key, names[k] the
    // catalogue's spelling, needed to rebuild an item name that matches exactly.
    const char* keys[] = {"foods", "medicines", "pots", "wallhangings", "walltextures"};
    const char* names[] = {"Foods", "Medicines", "Pots", "WallHangings", "WallTextures"};
    // Five lists of 50 here and three of 17 under accessories make 301 owned entries.
    for (int k = 0; k < 5; ++k) {
        json list = json::array();
        for (int i = 0; i < 50; ++i) {
            // The first id of the category's block, 1000 + 30 * its position in kCategories: Pots,
            // at position 10, starts at 1300.
            const int catalogueIndex = 1000 + 30 * (k == 0 ? 0 : k == 1 ? 1 : k == 2 ? 10 : k == 3 ? 8 : 9);
            // Every tenth entry carries only a name, in the form Item builds ("Pots item 1310" for
            // i = 10); the other 45 carry only an id. Both i % 30 and (i * 7) % 30 stay within the
            // block of 30, so each entry has a catalogue match, and some items are owned more than
            // once.
            if (i % 10 == 0)
                list.push_back({{"name", std::string(names[k]) + " item " + std::to_string(catalogueIndex + i % 30)}});
            else
                list.push_back({{"_id", catalogueIndex + (i * 7) % 30}});
        }
        inventory[keys[k]] = list;
    }
    json accessories = json::object();
    for (const char* k : {"saddle", "jockey", "reins"}) {
        json list = json::array();
        // Ids 2000 to 2016 lie past the catalogue's last id, 1329, so these entries have no
        // catalogue item with the same id.
        for (int i = 0; i < 17; ++i) list.push_back({{"_id", 2000 + i}});
        accessories[k] = list;
    }
    return json{{"status", true}, {"result", {{"user", user}, {"inventory", inventory}, {"accessories", accessories}}}}
        .dump();
}

// Mean time of 50 parses, the divisor for "x_bare_json". DoNotOptimize keeps the unused result
// from being optimised away, and freeing each document falls inside the timed span.
double BareJsonMicros(const std::string& text) {
    constexpr int runs = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(json::parse(text));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Both records benchmarks call this before their first ParseResponse. Raising the log level to err
// keeps the cost of lesser messages out of the figures.
void Quiet() {
    spdlog::set_level(spdlog::level::err);
    ParseManager::Install();
}

void BM_CatalogueIntoRecords(benchmark::State& state) {
    Quiet();
    const std::string text = Catalogue();
    // Taken before the loop, so the baseline comes from the same text and run but adds nothing to
    // the measured time.
    const double bare = BareJsonMicros(text);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A failed read marks the benchmark as an error, so a fast failure is not taken for a fast
        // parse.
        if (ParseManager::ParseResponse(text, ParseManager::ParserType::Store, nullptr) != ParseOutcome::Done)
            state.SkipWithError("catalogue not read");
    }
    // The function keeps its own clock because the ratio needs the time per answer here. If 600
    // microseconds each stand against a bare 200, the counter shows 3.
    const double each = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["x_bare_json"] = each / bare;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CatalogueBareJson(benchmark::State& state) {
    const std::string text = Catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The store is emptied and filled from the catalogue before timing starts, so the result does not
// depend on which benchmark ran earlier and the loop measures the profile alone.
void BM_ProfileIntoRecords(benchmark::State& state) {
    Quiet();
    UserPrefs::Store.clear();
    ParseManager::ParseResponse(Catalogue(), ParseManager::ParserType::Store, nullptr);  // names resolve against it
    const std::string text = Profile();
    const double bare = BareJsonMicros(text);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (ParseManager::ParseResponse(text, ParseManager::ParserType::UserProfile, nullptr) != ParseOutcome::Done)
            state.SkipWithError("profile not read");
    }
    const double each = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["x_bare_json"] = each / bare;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Parses the very text that BM_ProfileIntoRecords reads, so the two rows can be compared directly.
void BM_ProfileBareJson(benchmark::State& state) {
    const std::string text = Profile();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Each records benchmark is registered next to its bare counterpart, and all use one unit, so the
// pairs can be read side by side.
BENCHMARK(BM_CatalogueIntoRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueBareJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileIntoRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileBareJson)->Unit(benchmark::kMicrosecond);
