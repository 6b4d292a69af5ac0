#pragma once
// A real engine with the race's components and content, and a player whose camel has base
// speed 15 and whip increment 15, ready to load a venue's race scene.

#include <gtest/gtest.h>

#include <memory>

#include "GameState.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/farm/Farm.h"
#include "game/race/Race.h"

class RaceFixture : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        UserPrefs::Store.push_back(StoreBO{"CamelsOnSale", {Camel(1, 1, 15.0f, "M")}});
        auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
        hired.CamelId = 1;
        hired.CamelSubId = 1;
        UserPrefs::PlayerProfile->ChangeInSpeed = 15.0f;
        NewEngine();
    }
    void TearDown() override {
        engine.reset();
        Time::timeScale = 1.0f;
        GameState::TearDown();
    }
    void NewEngine() {
        engine.reset();
        EngineSettings s;
        s.fixedDeltaTime = kStep;
        engine = std::make_unique<Engine>(s);
        RaceAssets::RegisterRaceComponents();
        RegisterFarmComponents();  // the camels' skins, as in the game
    }
    // Sets up the race and loads its venue; the controller has built the race afterwards.
    GameplayScript& LoadRace(int tier, int level) {
        UserPrefs::SelectTrack(tier, level, false);
        SceneManager::LoadScene(UserPrefs::currentRaceInfo->sceneNo);
        engine->Tick(kStep);
        engine->Tick(kStep);
        CutSceneHandler::SkipAll();  // straight to the start taps
        GameplayScript* g = FindObjectOfType<GameplayScript>();
        EXPECT_TRUE(g);
        return *g;
    }
    void Run(float seconds) { engine->RunFor(seconds, kStep); }
    CurrentRaceBO& Race() { return *UserPrefs::currentRaceInfo; }

    static constexpr float kStep = 0.02f;
    std::unique_ptr<Engine> engine;
};
