/*
 * Turns load requests into scene changes and answers queries about the loaded scenes. A Scene
 * holds only a handle, looked up in the current EngineWorld whenever data is needed, so it can
 * outlive its scene and then gives empty results. LoadScene just stores one request in
 * pendingLoad. PerformPendingLoad later matches it against the table that LoadBuildTable filled,
 * builds the new objects and only then tears down old scenes, so the table has to be loaded before
 * a request is performed.
 */
#include "engine/core/SceneManager.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/core/AssetLoader.h"
#include "engine/core/EngineWorld.h"
#include "engine/core/Resources.h"

// ---- Scene ---------------------------------------------------------------------------------

namespace {
// Null both when no world exists and when the handle names no scene, which is why the accessors
// below that read data have a fallback: an empty string, -1, 0 or an empty list.
SceneData* Data(int handle) { return EngineWorld::current ? EngineWorld::current->FindScene(handle) : nullptr; }
}  // namespace

bool Scene::IsValid() const { return Data(handle_) != nullptr; }
std::string Scene::name() const {
    SceneData* s = Data(handle_);
    return s ? s->name : std::string();
}
int Scene::buildIndex() const {
    SceneData* s = Data(handle_);
    return s ? s->buildIndex : -1;
}
std::string Scene::path() const {
    SceneData* s = Data(handle_);
    return s ? s->path : std::string();
}
// The pointers are borrowed: the scene's roots keep ownership, so a pointer dangles once its
// object is destroyed.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    if (SceneData* s = Data(handle_))
        for (auto& r : s->roots) out.push_back(r.get());
    return out;
}
int Scene::rootCount() const {
    SceneData* s = Data(handle_);
    return s ? static_cast<int>(s->roots.size()) : 0;
}

// ---- SceneManager ----------------------------------------------------------------------------

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    EngineWorld& w = EngineWorld::Get();
    if (w.pendingLoad) spdlog::info("LoadScene: a load was already requested this frame; the newer request wins");
    w.pendingLoad = EngineWorld::PendingLoad{true, buildIndex, {}, mode};
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    EngineWorld& w = EngineWorld::Get();
    if (w.pendingLoad) spdlog::info("LoadScene: a load was already requested this frame; the newer request wins");
    // The name is copied into the request because the caller's view may be gone by the time the
    // load runs; -1 is a filler, not read when byIndex is false.
    w.pendingLoad = EngineWorld::PendingLoad{false, -1, std::string(name), mode};
}

Scene SceneManager::GetActiveScene() {
    EngineWorld& w = EngineWorld::Get();
    return Scene(w.ActiveScene().handle);
}

// A handle that is not in scenes, such as that of an unloaded scene, gives false and leaves the
// active scene as it was.
bool SceneManager::SetActiveScene(Scene scene) {
    EngineWorld& w = EngineWorld::Get();
    for (auto& s : w.scenes)
        if (s->handle == scene.handle()) {
            w.activeScene = s->handle;
            return true;
        }
    return false;
}

int SceneManager::sceneCount() { return static_cast<int>(EngineWorld::Get().scenes.size()); }

Scene SceneManager::GetSceneAt(int index) {
    EngineWorld& w = EngineWorld::Get();
    if (index < 0 || static_cast<std::size_t>(index) >= w.scenes.size()) return Scene();
    return Scene(w.scenes[static_cast<std::size_t>(index)]->handle);
}

// Entries without a build index hold -1 and are not counted, so the result can be smaller than the
// table.
int SceneManager::sceneCountInBuildSettings() {
    int n = 0;
    for (const auto& e : EngineWorld::Get().buildTable)
        if (e.buildIndex >= 0) ++n;
    return n;
}

// PerformPendingLoad clears the request before it does any work, so sceneUnloaded and sceneLoaded
// handlers see false here unless a new load has been requested.
bool SceneManager::isLoadPending() { return EngineWorld::Get().pendingLoad.has_value(); }

// ---- build table and loading ----------------------------------------------------------------

void EngineWorld::LoadBuildTable() {
    // Cleared before the file is read, so a failure below leaves an empty table and not the
    // earlier entries.
    buildTable.clear();
    const std::filesystem::path file = assetsRoot / "scenes" / "BuildTable.json";
    std::string text, error;
    if (!AssetLoader::ReadTextFile(file, text, error)) {
        spdlog::warn("build table: {}; scenes can only be loaded once it exists", error);
        return;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        spdlog::error("build table {}: not valid JSON ({})", file.string(), e.what());
        return;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        spdlog::error("build table {}: expected an object with a \"scenes\" array", file.string());
        return;
    }
    for (const auto& entry : doc["scenes"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("file") ||
            !entry["file"].is_string() || (entry.contains("buildIndex") && !entry["buildIndex"].is_number_integer())) {
            spdlog::error(
                "build table {}: each scene needs a \"name\" and a \"file\" string and an optional whole "
                "\"buildIndex\"; skipped {}",
                file.string(), entry.dump());
            continue;
        }
        BuildEntry e;
        e.name = entry["name"].get<std::string>();
        e.file = entry["file"].get<std::string>();
        e.buildIndex = entry.contains("buildIndex") ? entry["buildIndex"].get<int>() : -1;
        // The file is later joined to assetsRoot with operator/, where an absolute path would
        // replace the root, so the entry is checked before it enters the table.
        if (!Resources::IsSafeResourcePath(e.file)) {
            spdlog::error("build table {}: scene '{}' names a file outside the assets root ('{}'); skipped",
                          file.string(), e.name, e.file);
            continue;
        }
        // Names must be unique, indexes only from 0 up: A with 0 followed by B with 0 drops B,
        // while two entries with -1 both stay.
        bool duplicate = false;
        for (const auto& other : buildTable)
            if (other.name == e.name || (e.buildIndex >= 0 && other.buildIndex == e.buildIndex)) duplicate = true;
        if (duplicate) {
            spdlog::error("build table {}: scene '{}' (index {}) repeats a name or index; the first entry wins",
                          file.string(), e.name, e.buildIndex);
            continue;
        }
        buildTable.push_back(std::move(e));
    }
}

void EngineWorld::PerformPendingLoad() {
    // Copied and cleared first: a LoadScene call made by a handler or a waking object during this
    // load then becomes a new request and is not wiped out.
    const PendingLoad req = *pendingLoad;
    pendingLoad.reset();
    const BuildEntry* entry = nullptr;
    // The loop has no break, but LoadBuildTable keeps names and indexes from 0 up unique, so for
    // those at most one entry matches.
    for (const auto& e : buildTable)
        if (req.byIndex ? e.buildIndex == req.index : e.name == req.name) entry = &e;
    if (!entry) {
        if (req.byIndex)
            spdlog::error("LoadScene: no scene has build index {} in the build table", req.index);
        else
            spdlog::error("LoadScene: no scene named '{}' in the build table", req.name);
        return;
    }
    const BuildEntry target = *entry;
    std::string text, error;
    if (!AssetLoader::ReadTextFile(assetsRoot / target.file, text, error)) {
        spdlog::error("LoadScene '{}': {}; staying in the current scene", target.name, error);
        return;
    }
    // Reading and building, the steps that can fail, come before the first change to scenes, with
    // the new objects held in this local list, so an early return leaves the current scene in
    // place.
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!AssetLoader::BuildScene(text, target.file, roots, error)) {
        spdlog::error("LoadScene '{}': {}; staying in the current scene", target.name, error);
        return;
    }

    auto scene = std::make_unique<SceneData>();
    scene->handle = nextSceneHandle++;
    scene->name = target.name;
    scene->path = target.file;
    scene->buildIndex = target.buildIndex;
    SceneData* fresh = scene.get();
    scenes.push_back(std::move(scene));

    if (req.mode == LoadSceneMode::Single) {
        activeScene = fresh->handle;
        // Handles are collected first and looked up again one by one, because the loop erases from
        // scenes and handlers may change it too.
        std::vector<int> old;
        for (auto& s : scenes)
            if (s.get() != fresh) old.push_back(s->handle);
        for (int h : old) {
            SceneData* s = FindScene(h);
            if (!s) continue;
            TeardownScene(*s);
            // Raised while the entry is still in scenes, so a handler can read the name or path
            // through the Scene it gets; the erase follows.
            SceneManager::sceneUnloaded.Invoke(Scene(h));
            for (auto it = scenes.begin(); it != scenes.end(); ++it)
                if ((*it)->handle == h) {
                    scenes.erase(it);
                    break;
                }
        }
    }

    std::vector<GameObject*> newRoots;
    for (auto& r : roots) {
        newRoots.push_back(r.get());
        r->sceneHandle_ = fresh->handle;
        fresh->roots.push_back(std::move(r));
    }
    // Objects made during the teardown landed in the new scene too; they wake with it.
    fresh->loaded = true;
    std::vector<GameObject*> all;
    for (auto& r : fresh->roots) all.push_back(r.get());
    WakeTrees(all);
    spdlog::info("scene '{}' loaded ({} root objects)", fresh->name, fresh->roots.size());
    // Handlers run after the waking. A LoadScene call made there or by a waking object only sets
    // pendingLoad, so fresh is still usable here.
    SceneManager::sceneLoaded.Invoke(Scene(fresh->handle), req.mode);
}
