/*
 * Keeps the table behind object handles and passes lifetime requests on to the engine world.
 * Construction claims a slot; destruction empties it, advances its generation and frees it for
 * reuse. Cloned trees come from AssetLoader and are handed to EngineWorld to own. The table takes
 * no lock, so objects must not be created or deleted on two threads at once.
 */
#include "engine/core/Object.h"

#include <vector>

namespace {
// One table for the process: handles stay meaningful (as stale) even across engines.
struct Table {
    std::vector<Object::Slot> slots;
    std::vector<std::uint32_t> freeList;
    std::int64_t nextInstanceId = 1;
};
Table& table() {
    // Never destroyed, so objects that outlive static destruction still unregister safely.
    static Table* t = new Table;
    return *t;
}
}  // namespace

Object::Object() {
    Table& t = table();
    // Points at the vector, not its elements, so Resolve still works after the table grows and
    // reallocates.
    slots_ = &t.slots;
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].ptr = this;
    handle_ = {index, t.slots[index].generation};
    instanceId_ = t.nextInstanceId++;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[handle_.index];
    s.ptr = nullptr;
    // Generation 0 means null, so a counter that wraps skips to 1.
    if (++s.generation == 0) s.generation = 1;
    t.freeList.push_back(handle_.index);
}

// ---- engine-level operations on objects ---------------------------------------------------

#include <spdlog/spdlog.h>

#include "engine/core/AssetLoader.h"
#include "engine/core/EngineWorld.h"
#include "engine/core/GameObject.h"

void Object::Destroy(Object* obj, float delay) {
    if (!obj) return;
    EngineWorld::Get().MarkForDestroy(*obj, delay);
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj) return;
    EngineWorld& w = EngineWorld::Get();
    // Refuses only a GameObject with neither a valid scene nor a parent; components and child
    // objects pass on to DestroyNow.
    if (auto* go = dynamic_cast<GameObject*>(obj); go && !go->scene().IsValid() && !go->transform().parent()) {
        spdlog::error("DestroyImmediate: '{}' is not in a scene (a prefab template?); not destroyed", go->name);
        return;
    }
    w.DestroyNow(*obj);
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent) {
    return Instantiate(original, parent, false);
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original) {
        spdlog::error("Instantiate: the original is null (a missing prefab?)");
        return nullptr;
    }
    EngineWorld& w = EngineWorld::Get();
    std::unique_ptr<GameObject> clone = AssetLoader::CloneTree(*original);
    clone->name = original->name + "(Clone)";
    if (worldPositionStays && parent) {
        // Keep the original's world placement under the new parent.
        const Vector3 pos = original->transform().position();
        const Quaternion rot = original->transform().rotation();
        // Adopt takes ownership, hence the raw pointer. The world pose is written afterwards, with
        // the new parent already in place; scale is not carried over.
        GameObject* raw = w.Adopt(std::move(clone), parent);
        raw->transform().SetPosition(pos);
        raw->transform().SetRotation(rot);
        return raw;
    }
    return w.Adopt(std::move(clone), parent);
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (!obj) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(obj)) go = &c->gameObject();
    if (!go) return;
    EngineWorld& w = EngineWorld::Get();
    // The whole root goes: a child cannot outlive a parent that is unloaded.
    GameObject* root = &go->transform().root().gameObject();
    SceneData* from = w.SceneOf(*root);
    if (!from) {
        spdlog::error("DontDestroyOnLoad: '{}' is not in a scene", go->name);
        return;
    }
    // Already kept, so a repeated call changes nothing.
    if (from == w.keptScene.get()) return;
    std::unique_ptr<GameObject> owned = w.DetachFromOwner(*root);
    if (!owned) return;
    // The handle must name the new scene, since the root now belongs to that scene's list.
    owned->sceneHandle_ = w.keptScene->handle;
    w.keptScene->roots.push_back(std::move(owned));
}
