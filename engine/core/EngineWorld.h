#pragma once
// Internal: the state behind the engine's static APIs, and the lifecycle machinery.
// Only engine/core's own .cpp files include this.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture2D.h"

struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool loaded = false;  // objects of a scene being built stay asleep until it is loaded
    std::vector<std::unique_ptr<GameObject>> roots;
};

struct RoutineEntry {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    ObjectHandle ownerHandle;
    bool isInvoke = false;
    std::string key;  // Invoke key (member function) for CancelInvoke/IsInvoking
    Routine routine;
    bool finished = false;
    bool stopRequested = false;
};

enum class FramePhase { Idle, Poll, Start, Fixed, Update, Routines, LateUpdate, EndOfFrame, Destroy, SceneLoad };

class EngineWorld {
public:
    EngineWorld();
    ~EngineWorld();

    static EngineWorld* current;
    // The live world; a programming error (logged, aborts) when no Engine exists.
    static EngineWorld& Get();

    // ---- scenes ----
    std::vector<std::unique_ptr<SceneData>> scenes;  // load order
    std::unique_ptr<SceneData> keptScene;            // objects kept across loads
    int activeScene = 0;
    int nextSceneHandle = 1;
    SceneData* FindScene(int handle);
    SceneData& ActiveScene();
    SceneData* SceneOf(const GameObject& go);
    std::vector<SceneData*> SearchOrder();

    struct BuildEntry {
        int buildIndex = -1;
        std::string name;
        std::string file;  // relative to the assets root
    };
    std::vector<BuildEntry> buildTable;
    std::filesystem::path assetsRoot;
    void LoadBuildTable();

    struct PendingLoad {
        bool byIndex = true;
        int index = -1;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
    };
    std::optional<PendingLoad> pendingLoad;
    void PerformPendingLoad();

    // ---- building detached trees (asset loader, Instantiate) ----
    static std::unique_ptr<GameObject> NewDetached(std::string name) {
        return GameObject::CreateDetached(std::move(name));
    }
    static void AdoptChild(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->parent_ = &parent;
        child->sceneHandle_ = 0;
        child->transform().InvalidateWorld();
        parent.children_.push_back(std::move(child));
    }
    static void SetActiveSelfQuietly(GameObject& go, bool value) { go.activeSelf_ = value; }
    // Puts a detached tree into the world (under `parent`, or as a root of the active scene)
    // and wakes it if it is now alive.
    GameObject* Adopt(std::unique_ptr<GameObject> tree, Transform* parent);

    // ---- objects and lifecycle ----
    FramePhase phase = FramePhase::Idle;
    double fixedClock = 0;
    std::vector<Behaviour*> updateList;  // enabled and alive, in enable order; null = removed
    std::size_t updateListHoles = 0;     // nulls in updateList since it was last compacted
    // Changes whenever a behaviour joins or leaves `updateList`; unique across worlds, so
    // a list built from it can tell it is still current.
    std::uint64_t updateListVersion = NextUpdateListVersion();
    static std::uint64_t NextUpdateListVersion() {
        static std::uint64_t last = 0;
        return ++last;
    }
    std::vector<ObjectHandle> pendingStart;
    std::vector<ObjectHandle> destroyQueue;
    struct DelayedDestroy {
        ObjectHandle target;
        double until;
    };
    std::vector<DelayedDestroy> delayedDestroy;

    void AttachRoot(SceneData& scene, std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> DetachFromOwner(GameObject& go);
    // Recomputes whether `go` is alive and delivers wake or sleep calls to its subtree.
    void RefreshActive(GameObject& go);
    // Wakes whole trees that have just become alive (two phases: all Awake, then OnEnable).
    void WakeTrees(const std::vector<GameObject*>& roots);
    void Enable(Behaviour& b);
    void Disable(Behaviour& b);
    void DeliverAwakeAndEnable(Component& c);
    void RunPendingStarts();
    void MarkForDestroy(Object& obj, float delay);
    void TeardownTrees(const std::vector<GameObject*>& roots);
    // Tears down every root of `scene` (and any made while it goes).
    void TeardownScene(SceneData& scene);
    void TeardownEverything();
    void DestroyNow(Object& obj);
    void RunDestroyPass();
    void CompactUpdateList();
    bool IsAlive(const GameObject& go) const;

    // ---- routines ----
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    std::vector<RoutineEntry*> runningRoutines;
    std::uint64_t nextRoutineId = 1;
    std::uint64_t StartRoutine(Behaviour& owner, Routine routine, bool isInvoke, std::string key);
    void StepRoutine(RoutineEntry& e);
    void StopRoutine(RoutineEntry& e);
    void StopRoutinesOf(const Behaviour& owner, bool routinesToo, bool invokesToo, const std::string* key = nullptr);
    RoutineEntry* FindRoutine(std::uint64_t id);
    void ResumeRoutines(bool endOfFrame);
    void CompactRoutines();

    // ---- resources ----
    std::unordered_map<std::string, std::unique_ptr<GameObject>> prefabs;
    std::unordered_map<std::string, std::shared_ptr<Texture2D>> textures;
    std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites;
    std::set<std::string> reportedMissing;
};

// Calls a lifecycle hook, logging instead of letting an exception out of the frame loop.
template <typename F>
void CallHook(Behaviour& b, const char* hookName, F&& f);
void ReportHookException(const Behaviour& b, const char* hookName);
template <typename F>
void CallHook(Behaviour& b, const char* hookName, F&& f) {
    try {
        f();
    } catch (...) {
        ReportHookException(b, hookName);
    }
}
