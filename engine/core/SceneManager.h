#pragma once
// Scenes and scene loading.
//
// A build table (assets/scenes/BuildTable.json) names the scenes: a build index (or none,
// for scenes loaded only by name) and the scene file. LoadScene only requests: the load
// happens after the current frame, when the old scene's objects are torn down (except
// those kept by DontDestroyOnLoad), the new one's are created and woken, and
// `sceneLoaded` is raised. A scene that is missing from the table, whose file is missing
// or whose file is malformed is reported in the log and the current scene stays.
//
// Implemented: single and additive loads, build index and name lookup, active scene,
// objects kept across loads. Missing: asynchronous loading, unloading one additive scene.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A value naming a loaded scene; stays valid (IsValid) while that scene is loaded.
class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}
    bool IsValid() const;
    bool isLoaded() const { return IsValid(); }
    std::string name() const;
    // -1 for scenes loaded by name only and for the scene of kept objects.
    int buildIndex() const;
    std::string path() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const;
    int handle() const { return handle_; }
    friend bool operator==(Scene a, Scene b) { return a.handle_ == b.handle_; }

private:
    int handle_ = 0;
};

class SceneManager {
public:
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static int sceneCount();
    static Scene GetSceneAt(int index);
    static int sceneCountInBuildSettings();
    // True between a LoadScene call and the end of the frame that performs it.
    static bool isLoadPending();

    inline static Event<Scene, LoadSceneMode> sceneLoaded;
    inline static Event<Scene> sceneUnloaded;
};
