#pragma once
// What the shell tests share: a headless engine on the real assets with the shell's
// components registered, the real term tables, a fresh game state, and a log capture.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/camelrace/GameServices.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UI.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/shell/Shell.h"

class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::logger> previous_;
};

// Answers each path from a table and keeps what it was asked, in order.
class ScriptedServer {
public:
    ScriptedServer() {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            paths_.push_back(req.path);
            bodies_.push_back(req.body);
            released_.wait(lock, [&] { return !held_.count(req.path); });
            auto it = answers_.find(req.path);
            res.set_content(it == answers_.end() ? R"({"status":false,"result":"no such path"})" : it->second,
                            "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~ScriptedServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    void On(const std::string& path, const std::string& json) {
        std::lock_guard lock(mutex_);
        answers_[path] = json;
    }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    std::string body(std::size_t i) const {
        std::lock_guard lock(mutex_);
        return i < bodies_.size() ? bodies_[i] : std::string();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Requests for `path` wait for their answer until Release (an answer that comes late).
    void Hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_.clear();
        }
        released_.notify_all();
    }
    // Forgets the requests received so far (the answers stay).
    void Clear() {
        std::lock_guard lock(mutex_);
        paths_.clear();
        bodies_.clear();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> paths_, bodies_;
    std::set<std::string> held_;
    std::condition_variable released_;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::OpenInMemory();
        UserPrefs::ResetState();
        Settings::Global().ClearOverrides();
        Random::InitState(7);
        engine = std::make_unique<Engine>(EngineSettings{});
        InstallGameServices();
        UserPrefs::InitDefaultValues();
        Localization::ClearTables();
        ShellUi::EnsureTables();
        Localization::SetCurrentLanguage("ENGLISH");
    }
    void TearDown() override {
        engine.reset();
        Localization::SetCurrentLanguage("ENGLISH");
        Settings::Global().ClearOverrides();
        PlayerPrefs::OpenInMemory();
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Tick(1.0f / 60.0f);
    }
    // Frames until `done`, giving a server real time to answer (bounded, never asserted).
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A canvas with an event system, as the menu scene has.
    GameObject* MakeCanvas() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        return canvas;
    }
    // The menu hub ("Menus") on a fresh canvas, with the loading overlay and the main menu
    // beside the screen under test, the game pointed at `baseUrl`, and the managers up.
    GameObject* MakeHub(const std::string& baseUrl, bool siblingsActive = false) {
        Settings::Global().SetOverride("server.base_url", baseUrl);
        GameObject* canvas = MakeCanvas();
        GameObject* hub = GameObject::Create("Menus");
        hub->AddComponent<RectTransform>();
        hub->transform().SetParent(&canvas->transform(), false);
        for (const char* name : {"LoadingScene_2", "MainMenu"}) {
            GameObject* sibling = Object::Instantiate(Resources::Load<GameObject>("Widgets/Panel"), &hub->transform());
            sibling->name = name;
            sibling->SetActive(siblingsActive);
        }
        GameManager::Instance();  // the game's managers are up before any screen
        Frames();
        return hub;
    }

    std::unique_ptr<Engine> engine;
};
