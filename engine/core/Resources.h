#pragma once
// Content loaded by path under the assets root, cached by path.
//
//   GameObject* box = Resources::Load<GameObject>("DialogueBox");  // prefabs/DialogueBox.prefab.json
//   GameObject* dlg = Object::Instantiate(box, parent);            // named "DialogueBox(Clone)"
//   std::shared_ptr<Sprite> s = Resources::Load<Sprite>("Characters/Char1");
//
// Prefabs are files `<assets>/prefabs/<path>.prefab.json`; a loaded prefab is a template
// object that is never alive (no lifecycle calls, not found by Find) and is copied by
// Instantiate. Pictures are looked up in memory first (Register, for generated art and
// tests), then as `<assets>/textures/<path>` with .png, .jpg or .jpeg through the file
// loader that the platform layer installs. A sprite by path is the whole texture of that
// path unless a sprite was registered under it. A sprite read from a file takes its 9-slice
// border and pixelsPerUnit from an optional sidecar `<assets>/textures/<path>.sprite.json`
// ({"border": [left, bottom, right, top], "pixelsPerUnit": 100}); a sidecar that is
// malformed or does not fit the picture is logged and ignored.
//
// Resource paths are relative, with '/' separators; paths that are absolute or contain
// ".." are refused (logged), so content can never name files outside the assets root.
// Missing resources are logged once and give null.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture2D.h"

class Resources {
public:
    template <typename T>
    static auto Load(std::string_view path) {
        if constexpr (std::is_same_v<T, GameObject>)
            return LoadPrefab(path);
        else if constexpr (std::is_same_v<T, Sprite>)
            return LoadSprite(path);
        else if constexpr (std::is_same_v<T, Texture2D>)
            return LoadTexture(path);
        else {
            static_assert(std::is_base_of_v<Component, T>, "Resources::Load: unsupported type");
            GameObject* prefab = LoadPrefab(path);
            return prefab ? prefab->GetComponent<T>() : static_cast<T*>(nullptr);
        }
    }
    static GameObject* LoadPrefab(std::string_view path);
    static std::shared_ptr<Texture2D> LoadTexture(std::string_view path);
    static std::shared_ptr<Sprite> LoadSprite(std::string_view path);

    // Applies sprite sidecar text to `sprite`; false (with `error`, `sprite` unchanged) when
    // the text is malformed or the border does not fit the sprite's rect.
    static bool ApplySpriteSettings(std::string_view json, Sprite& sprite, std::string& error);

    static void Register(std::string path, std::shared_ptr<Texture2D> texture);
    static void Register(std::string path, std::shared_ptr<Sprite> sprite);
    // Parses prefab JSON and caches it under `path`; null (logged) when malformed.
    static GameObject* RegisterPrefabText(std::string path, std::string_view json);

    using TextureFileLoader = std::function<std::shared_ptr<Texture2D>(const std::filesystem::path& file)>;
    static void SetTextureFileLoader(TextureFileLoader loader);

    // Drops cached pictures nobody holds any more. Prefab templates stay (they are small,
    // and fields may refer to them).
    static void UnloadUnusedAssets();

    static std::filesystem::path assetsRoot();
    // A picture by that path is registered or has a file (whether or not it can be decoded
    // here): content checks tell a mistyped picture path from a missing decoder with it.
    static bool PictureExists(std::string_view path);
    static bool IsSafeResourcePath(std::string_view path);
};
