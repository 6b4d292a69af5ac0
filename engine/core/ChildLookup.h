#pragma once
// Screens look their parts up by path from an object that may be missing (a prefab without
// an optional part, a scene still loading): each helper treats a missing object as
// "nothing there" instead of failing.

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace lookup {

inline GameObject* Child(GameObject* go, std::string_view path) {
    if (!go) return nullptr;
    Transform* t = go->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

template <typename C>
C* ChildComponent(GameObject* go, std::string_view path) {
    GameObject* c = Child(go, path);
    return c ? c->GetComponent<C>() : nullptr;
}

inline void SetActive(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace lookup
