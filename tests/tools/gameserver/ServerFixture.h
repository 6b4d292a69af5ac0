#pragma once
// A real game server on a free loopback port with its database in a fresh temporary
// folder, and a real HTTP client talking JSON to it. Password hashing runs at libsodium's
// minimum cost so the suite stays fast; the clock is the test's to move.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "tools/gameserver/GameServer.h"

namespace gameserver::test {

using Json = nlohmann::json;

struct Player {
    std::string id;
    std::string token;
    std::string userName = {};
    std::string password = {};
};

inline constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// Monday 5 October 2026, 10:00 UTC: weeks start on Mondays, so tests can cross both.
inline constexpr std::int64_t kStartMs = 20731LL * kDayMs + 10LL * 60 * 60 * 1000;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gameserver-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ServerTest : public ::testing::Test {
protected:
    ServerConfig Config() {
        ServerConfig cfg;
        cfg.listenHost = "127.0.0.1";
        cfg.listenPort = 0;
        cfg.dbPath = dir.path() / "game.db";
        cfg.mailDir = dir.path() / "mail";
        cfg.passwordOpsLimit = 1;
        cfg.passwordMemLimit = 8192;
        cfg.maxConcurrentHashes = 4;
        cfg.threadCount = 16;
        cfg.clock = [this] { return now.load(); };
        // Everything here comes from 127.0.0.1; the tests of the limits lower them again.
        cfg.hashesPerAddress = 10000;
        cfg.newAccountsPerAddress = 10000;
        return cfg;
    }

    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);  // keep the test output to what went wrong
        Start(Config());
    }
    void TearDown() override { Stop(); }

    void Start(const ServerConfig& cfg) {
        server = std::make_unique<GameServer>(cfg);
        server->Start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        client->set_read_timeout(30, 0);
    }
    void Stop() {
        client.reset();
        server.reset();
    }
    void Restart(const ServerConfig& cfg) {
        Stop();
        Start(cfg);
    }

    // POSTs a JSON body as the game does; returns the parsed answer, or {"http": code} when
    // the answer is not JSON.
    Json Post(const std::string& path, const Json& body, const std::string& token = "") {
        return PostText(path, body.dump(), token);
    }
    Json PostText(const std::string& path, const std::string& body, const std::string& token = "") {
        httplib::Headers headers;
        headers.emplace("token", token);
        auto res = client->Post(path.c_str(), headers, body, "application/json");
        if (!res) return Json{{"http", -1}};
        Json j = Json::parse(res->body, nullptr, false);
        if (j.is_discarded()) return Json{{"http", res->status}};
        return j;
    }
    // Posts as the player: its id goes into the body when the body has none.
    Json As(const Player& p, const std::string& path, Json body = Json::object()) {
        if (!body.contains("id")) body["id"] = p.id;
        return Post(path, body, p.token);
    }

    Player SignUp(const std::string& user, const std::string& password = "secret-pass") {
        Json answer = Post("/signup", {{"flag", "Manual"},
                                       {"user_name", user},
                                       {"name", "Name of " + user},
                                       {"email", user + "@example.com"},
                                       {"password", password},
                                       {"profile_photo", ""}});
        EXPECT_EQ(answer.value("status", false), true) << answer.dump();
        return Player{answer.value("id", ""), answer.value("token", ""), user, password};
    }

    Json Profile(const Player& p) {
        Json answer = As(p, "/users/id");
        EXPECT_EQ(answer.value("status", false), true) << answer.dump();
        return answer["result"];
    }
    Json User(const Player& p) { return Profile(p)["user"]; }
    std::int64_t Coins(const Player& p) { return User(p)["coinAmount"]["coins"].get<std::int64_t>(); }
    std::int64_t Gems(const Player& p) { return User(p)["coinAmount"]["gems"].get<std::int64_t>(); }
    Json FirstCamel(const Player& p) { return User(p)["camels"][0]; }

    // Units of an item in an inventory list ("inventory"/"foods", "accessories"/"reins", ...).
    static int Count(const Json& profile, const char* group, const char* list, std::int64_t id) {
        int n = 0;
        for (const auto& e : profile[group][list]) n += e["_id"].get<std::int64_t>() == id;
        return n;
    }

    // Runs a statement on the server's database file beside the running server, for state
    // no endpoint sets directly (a rich account, a tired camel).
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "game.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    void GiveCurrency(const Player& p, std::int64_t coins, std::int64_t gems) {
        Sql("UPDATE accounts SET coins = " + std::to_string(coins) + ", gems = " + std::to_string(gems) +
            " WHERE public_id = '" + p.id + "'");
    }

    // The newest code in the mail drop, with the address it went to.
    std::pair<std::string, std::string> LastMailedCode() {
        std::filesystem::path newest;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "mail")) {
            if (e.path().extension() == ".eml" && (newest.empty() || e.path().filename() > newest.filename())) {
                newest = e.path();
            }
        }
        if (newest.empty()) return {};
        std::ifstream in(newest);
        std::stringstream text;
        text << in.rdbuf();
        std::smatch code, to;
        std::string s = text.str();
        std::regex_search(s, code, std::regex(R"(\n    ([0-9]{6})\r)"));
        std::regex_search(s, to, std::regex(R"(To: ([^\r]*)\r)"));
        return {code.size() > 1 ? code[1].str() : "", to.size() > 1 ? to[1].str() : ""};
    }

    TempDir dir;
    std::atomic<std::int64_t> now{kStartMs};
    std::unique_ptr<GameServer> server;
    std::unique_ptr<httplib::Client> client;
};

inline bool Ok(const Json& answer) { return answer.is_object() && answer.value("status", false) == true; }
inline std::string Result(const Json& answer) {
    return answer.contains("result") && answer["result"].is_string() ? answer["result"].get<std::string>() : "";
}

}  // namespace gameserver::test
