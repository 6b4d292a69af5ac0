#pragma once
// What the shell tests share: a headless engine on the real assets with the shell's
// components registered, the real term tables, a fresh game state, and a log capture.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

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

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::OpenInMemory();
        ParseManager::Install();
        UserPrefs::InitDefaultValues();
        Settings::Global().ClearOverrides();
        Random::InitState(7);
        engine = std::make_unique<Engine>(EngineSettings{});
        RegisterShellComponents();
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
    // A canvas with an event system, as the menu scene has.
    GameObject* MakeCanvas() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        return canvas;
    }

    std::unique_ptr<Engine> engine;
};
