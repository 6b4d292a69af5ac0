#pragma once
// Shared helpers for the engine tests: an engine per test and a behaviour that writes its
// lifecycle calls to a journal.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Core.h"

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Records "<object>.<Hook>" for every lifecycle call.
class Recorder : public Behaviour {
public:
    std::string label;         // defaults to the object's name
    bool recordFixed = false;  // fixed steps follow game time, so most tests leave them out
    int updates = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        if (recordFixed) Note("FixedUpdate");
    }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }

    void Note(const char* hook) { Journal().push_back((label.empty() ? gameObject().name : label) + "." + hook); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        EngineSettings s;
        s.assetsRoot = assetsRoot();
        s.loadBuildTable = loadBuildTable();
        engine = std::make_unique<Engine>(s);
        RegisterTestComponents();
    }
    void TearDown() override {
        engine.reset();
        Journal().clear();
    }
    virtual std::filesystem::path assetsRoot() const { return CAMELRACE_TEST_ASSETS_DIR; }
    virtual bool loadBuildTable() const { return true; }
    void RegisterTestComponents();

    // Journal entries since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(Journal());
        return out;
    }
    // A root object that is built asleep (inactive) so a test can add components first.
    GameObject* Asleep(const std::string& name, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->SetActive(false);
        return go;
    }

    std::unique_ptr<Engine> engine;
};

inline void EngineTest::RegisterTestComponents() { ComponentRegistry::Register<Recorder, Behaviour>("Recorder"); }

using Lines = std::vector<std::string>;
