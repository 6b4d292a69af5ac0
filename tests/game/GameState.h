#pragma once
// Puts the game's static state back to a fresh start for each test: an in-memory
// preference store, a new profile, no catalogue, no race, no opponents.

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Random.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

class GameState : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        PlayerPrefs::OpenInMemory();
        ParseManager::Install();
        UserPrefs::ResetState();
        Random::InitState(1234);
    }

    // For tests with a file-backed store: it outlives TearDown, which closes the store.
    TempDir dir;

    static AttributesBO Camel(std::int64_t id, std::int64_t subId, float speed, const char* gender) {
        AttributesBO a;
        a.Id = id;
        a.SubId = subId;
        a.Speed = speed;
        a.Gender = gender;
        return a;
    }
    static AttributesBO Item(std::int64_t id) {
        AttributesBO a;
        a.Id = id;
        return a;
    }
};
