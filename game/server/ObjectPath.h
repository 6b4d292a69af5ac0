#pragma once
// The path of an object from its scene root ("Canvas/Menus/LoginScene"), for warnings that
// must say which object lacks something.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

inline std::string ObjectPath(const GameObject& go) {
    std::string path = go.name;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}
