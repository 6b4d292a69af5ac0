#pragma once
// Scene and prefab files to objects, and copies of object trees.
//
// A prefab file is one object entry; a scene file is {"objects": [entries]}. An entry:
//
//   {
//     "name": "PlayBtn",                 "tag": "Untagged", "layer": 0, "active": true,
//     "transform": {"$type": "RectTransform", "anchoredPosition": [0, -40], "sizeDelta": [200, 60]},
//     "components": [
//       {"$type": "Image", "color": [1, 1, 1, 1], "sprite": "UI/Button"},
//       {"$type": "Button", "interactable": true, "targetGraphic": "Canvas/MainMenu/PlayBtn"}
//     ],
//     "children": [ ...entries... ],
//     "prefab": "DialogueBox"            (optional: start from a copy of that prefab; name,
//                                         tag, active, transform and children still apply)
//   }
//
// Reference fields hold object paths, resolved once the whole file's objects exist: in a
// scene, "Root/Child/Leaf" starting from a root object's name; in a prefab, a path below
// the prefab's root ("" or "." is the root itself). "res:Path" names a prefab resource.
// Values: Vector2/3 as [x, y(, z)], Quaternion as Euler degrees [x, y, z] or [x, y, z, w],
// Color as [r, g, b(, a)] in 0..1 or "#RRGGBB(AA)", Rect as [x, y, width, height], enums by
// name (or number), pictures by resource path, structs as objects, lists as arrays.
//
// Errors: a file that is not JSON or whose structure is wrong (an entry that is not an
// object, "children" that is not an array...) is refused as a whole with one message
// naming the file and the place. Unknown component types, unknown fields, values of the
// wrong type and unresolvable paths are logged one by one and skipped; the rest loads.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

namespace AssetLoader {
// Object trees of a scene file's text, detached and asleep. False (with `error`) when the
// text is malformed.
bool BuildScene(std::string_view text, const std::string& sourceName, std::vector<std::unique_ptr<GameObject>>& roots,
                std::string& error);
// The object tree of a prefab file's text, detached and asleep; null (with `error`) when
// malformed.
std::unique_ptr<GameObject> BuildPrefab(std::string_view text, const std::string& sourceName, std::string& error);
// A detached, asleep copy of `original` with its children and reflected component fields;
// references into the copied tree are redirected to the copies.
std::unique_ptr<GameObject> CloneTree(const GameObject& original);
// Reads a whole (content-sized) file; false with a reason when it cannot.
bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error);
// Number of content errors (logged and skipped) in the last Build call.
int LastContentErrorCount();
}  // namespace AssetLoader
