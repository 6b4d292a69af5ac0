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
//       {"$type": "Button", "interactable": true, "targetGraphic": "."}
//     ],
//     "children": [ ...entries... ]
//   }
//
// Instances. An entry that names a "prefab" starts from a copy of that prefab (prefab
// files may instance others, to any depth). Its "name" (the prefab's when left out), tag,
// active flag and "transform" fields apply to the copy, "components" and "children" are
// added to it, and "overrides" change the copy's own objects, keyed by a path below the
// instance ("" or "." for the instance itself):
//
//   {"name": "PlayBtn", "prefab": "Widgets/Button", "transform": {"anchoredPosition": [0, -40]},
//    "overrides": {"Lbl": {"Text": {"text": "PLAY"}, "Localize": {"Term": "PLAY"}},
//                  ".": {"Button": {"interactable": false}}}}
//
// An override names components by type ("Text", "RectTransform" for the transform, the
// first of that type on the object) with the fields to set, and may also hold "active",
// "components" (added) and "children" (added). Fifty level buttons are fifty such lines.
//
// References. Reference fields hold object paths, resolved once the whole file's objects
// exist. A path starts at the root of the file it is written in: in a prefab, below the
// prefab's root ("" or "." is the root itself); in a scene, "Root/Child/Leaf" from a root
// object's name. Inside an instance's entry (its fields, components, children and
// overrides) a path starts at the instance instead, and leading "../" steps climb from
// there, so the scene that places a screen can hand it an object beside it
// ({"StartupMenu": {"loadingScreen": "../LoadingScene_2"}}) and a file never spells the
// absolute place it will end up in. "res:Path" names a prefab resource.
//
// Values: Vector2/3 as [x, y(, z)], Quaternion as Euler degrees [x, y, z] or [x, y, z, w],
// Color as [r, g, b(, a)] in 0..1 or "#RRGGBB(AA)", Rect as [x, y, width, height], enums by
// name (or number), pictures by resource path, structs as objects (or as an array of their
// fields in order: "padding": [8, 8, 4, 4]), lists as arrays.
// Shipped files are kept in the form `AssetFormat::Format` writes (`./dev.sh format`).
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

// Gathers the message of every content error logged while it lives, the errors of the
// prefabs that instances load on the way included (tests and checks of shipped content).
class ContentErrorCollector {
public:
    ContentErrorCollector();
    ~ContentErrorCollector();
    ContentErrorCollector(const ContentErrorCollector&) = delete;
    ContentErrorCollector& operator=(const ContentErrorCollector&) = delete;
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::vector<std::string> errors_;
};

// One line ("Root/Child: Type.field is required but empty") for each reference field that
// its component marks `Required` in its Reflect list and that is empty, in
// the tree below `root`.
std::vector<std::string> MissingRequiredReferences(const GameObject& root);
}  // namespace AssetLoader
