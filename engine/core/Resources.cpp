/*
 * Finds prefabs, textures and sprites by path and keeps what it loads in the maps of the current
 * EngineWorld. Each lookup tries its map first; on a miss it checks the path and reads from disk,
 * and only a success is stored, so a failed path is tried again on the next call. Sprites are
 * built on top of LoadTexture, then adjusted by an optional settings file. Failures give null, and
 * most are logged once per distinct message until UnloadUnusedAssets clears that record.
 */
#include "engine/core/Resources.h"

#include <algorithm>

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/AssetLoader.h"
#include "engine/core/EngineWorld.h"

namespace {
// Built on first use, so a loader can be installed however early in start-up. It is shared by the
// whole process rather than held in the EngineWorld, and is empty until SetTextureFileLoader fills
// it.
Resources::TextureFileLoader& textureLoader() {
    static Resources::TextureFileLoader loader;
    return loader;
}

// The whole message is the key: one path failing for two different reasons is logged twice, while
// the same failure on every frame is logged once.
void ReportMissing(EngineWorld& w, const std::string& what) {
    if (w.reportedMissing.insert(what).second) spdlog::error("Resources: {}", what);
}

// A number the sprite can hold: JSON allows values past float's range, which would
// become infinite once narrowed, so they are refused like any other bad value.
bool ToFloat(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}
}  // namespace

// Parsing with exceptions off turns bad JSON into a discarded value, which is tested together with
// the object check.
bool Resources::ApplySpriteSettings(std::string_view text, Sprite& sprite, std::string& error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Everything is checked before anything is applied, so a half-good file changes nothing.
    Sprite::Border border = sprite.border;
    // Both settings start from the sprite's present values, so a key absent from the JSON leaves
    // that setting as it was.
    float ppu = sprite.pixelsPerUnit;
    if (auto it = j.find("border"); it != j.end()) {
        if (!it->is_array() || it->size() != 4) {
            error = "\"border\" must be [left, bottom, right, top]";
            return false;
        }
        float v[4];
        for (std::size_t i = 0; i < 4; ++i) {
            // ToFloat runs first because get<double>() throws on a value that is not a number.
            if (!ToFloat((*it)[i], v[i]) || (*it)[i].get<double>() < 0) {
                error = "\"border\" values must be non-negative numbers";
                return false;
            }
        }
        // Opposite insets may meet but not overlap: on a picture 10 wide, left 5 and right 5 pass,
        // while left 6 and right 5 make 11 and are refused.
        if (v[0] + v[2] > sprite.rect.width || v[1] + v[3] > sprite.rect.height) {
            error = "\"border\" is larger than the picture";
            return false;
        }
        border = {v[0], v[1], v[2], v[3]};
    }
    if (auto it = j.find("pixelsPerUnit"); it != j.end()) {
        // Checked once narrowed: a tiny positive scale that becomes 0 would divide by zero.
        if (!ToFloat(*it, ppu) || !(ppu > 0)) {
            error = "\"pixelsPerUnit\" must be a positive number";
            return false;
        }
    }
    sprite.border = border;
    sprite.pixelsPerUnit = ppu;
    return true;
}

// Looks at whole segments between slashes, so "a..b" passes while "a/../b" fails at its second
// segment. A colon is refused as well, which covers drive letters.
bool Resources::IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes path.size() because after a trailing slash `start` equals the size;
    // substr accepts that and yields an empty last segment.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::filesystem::path Resources::assetsRoot() { return EngineWorld::Get().assetsRoot; }

GameObject* Resources::LoadPrefab(std::string_view path) {
    EngineWorld& w = EngineWorld::Get();
    const std::string key(path);
    // The cache comes before the path check, so a key registered from memory need not be a valid
    // file path.
    if (auto it = w.prefabs.find(key); it != w.prefabs.end()) return it->second.get();
    if (!IsSafeResourcePath(path)) {
        ReportMissing(w, "refused the resource path '" + key + "' (absolute, or with '..')");
        return nullptr;
    }
    // Prefabs may instance other prefabs; one that ends up instancing itself is refused
    // instead of recursing until the stack runs out.
    static std::vector<std::string> building;
    // `building` holds the prefabs now being built, outermost first. If A instances B and B
    // instances A, it holds [A, B] when A is asked for again, so the inner load returns null and
    // the message names B.
    if (std::find(building.begin(), building.end(), key) != building.end()) {
        spdlog::error("Resources: prefab '{}' instances itself (through {}); refused", key, building.back());
        return nullptr;
    }
    const std::filesystem::path file = w.assetsRoot / "prefabs" / (key + ".prefab.json");
    std::string text, error;
    if (!AssetLoader::ReadTextFile(file, text, error)) {
        ReportMissing(w, "no prefab '" + key + "': " + error);
        return nullptr;
    }
    // The key must be on the list during BuildPrefab, since nested loads happen inside it, and
    // must come off before the failure return; otherwise later loads of this path would be taken
    // for a cycle.
    building.push_back(key);
    std::unique_ptr<GameObject> prefab = AssetLoader::BuildPrefab(text, "prefabs/" + key + ".prefab.json", error);
    building.pop_back();
    if (!prefab) {
        ReportMissing(w, "prefab '" + key + "' is malformed: " + error);
        return nullptr;
    }
    GameObject* raw = prefab.get();
    w.prefabs[key] = std::move(prefab);
    return raw;
}

// Skips the path check and the cycle list, and replaces a template already stored under the path.
// Callers should not keep a raw pointer to the earlier template across this call.
GameObject* Resources::RegisterPrefabText(std::string path, std::string_view json) {
    EngineWorld& w = EngineWorld::Get();
    std::string error;
    std::unique_ptr<GameObject> prefab = AssetLoader::BuildPrefab(json, path, error);
    if (!prefab) {
        spdlog::error("Resources: prefab '{}' is malformed: {}", path, error);
        return nullptr;
    }
    GameObject* raw = prefab.get();
    w.prefabs[std::move(path)] = std::move(prefab);
    return raw;
}

std::shared_ptr<Texture2D> Resources::LoadTexture(std::string_view path) {
    EngineWorld& w = EngineWorld::Get();
    const std::string key(path);
    if (auto it = w.textures.find(key); it != w.textures.end()) return it->second;
    if (!IsSafeResourcePath(path)) {
        ReportMissing(w, "refused the resource path '" + key + "' (absolute, or with '..')");
        return nullptr;
    }
    if (textureLoader()) {
        // The empty extension comes last, for paths that already carry one: "a.png" is tried as
        // "a.png.png" and so on before "a.png" itself.
        for (const char* ext : {".png", ".jpg", ".jpeg", ""}) {
            const std::filesystem::path file = w.assetsRoot / "textures" / (key + ext);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::shared_ptr<Texture2D> tex = textureLoader()(file);
            // The first file that exists decides the result. If it cannot be decoded, the
            // remaining extensions are not tried.
            if (!tex) {
                ReportMissing(w, "texture file '" + file.string() + "' could not be decoded");
                return nullptr;
            }
            if (tex->name.empty()) tex->name = key;
            w.textures[key] = tex;
            return tex;
        }
    }
    ReportMissing(w, "no texture '" + key + "'" + (textureLoader() ? "" : " (no image file loader is installed)"));
    return nullptr;
}

// Neither logs nor decodes, and tries the same extensions as LoadTexture, so the two agree on
// which files count.
bool Resources::PictureExists(std::string_view path) {
    EngineWorld& w = EngineWorld::Get();
    const std::string key(path);
    if (w.sprites.count(key) || w.textures.count(key)) return true;
    if (!IsSafeResourcePath(path)) return false;
    for (const char* ext : {".png", ".jpg", ".jpeg", ""}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(w.assetsRoot / "textures" / (key + ext), ec)) return true;
    }
    return false;
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view path) {
    EngineWorld& w = EngineWorld::Get();
    const std::string key(path);
    if (auto it = w.sprites.find(key); it != w.sprites.end()) return it->second;
    std::shared_ptr<Texture2D> tex = LoadTexture(path);
    if (!tex) return nullptr;
    std::shared_ptr<Sprite> sprite = Sprite::Create(tex, key);
    // Slicing insets and scale come from an optional sidecar next to the picture file.
    const std::filesystem::path sidecar = w.assetsRoot / "textures" / (key + ".sprite.json");
    std::error_code ec;
    if (std::filesystem::is_regular_file(sidecar, ec)) {
        std::string text, error;
        // ApplySpriteSettings changes nothing on failure, so the sprite is still cached and
        // returned with its default settings. Later edits to the sidecar have no effect while that
        // sprite stays cached.
        if (!AssetLoader::ReadTextFile(sidecar, text, error) || !ApplySpriteSettings(text, *sprite, error))
            ReportMissing(w, "ignored the sprite settings '" + sidecar.string() + "': " + error);
    }
    w.sprites[key] = sprite;
    return sprite;
}

void Resources::Register(std::string path, std::shared_ptr<Texture2D> texture) {
    EngineWorld& w = EngineWorld::Get();
    // The name is taken from `path` before the map insertion below moves the string away.
    if (texture && texture->name.empty()) texture->name = path;
    w.sprites.erase(path);  // a sprite made from the old texture would show stale pixels
    w.textures[std::move(path)] = std::move(texture);
}

void Resources::Register(std::string path, std::shared_ptr<Sprite> sprite) {
    EngineWorld::Get().sprites[std::move(path)] = std::move(sprite);
}

// Textures already cached are kept; only later loads use the new loader.
void Resources::SetTextureFileLoader(TextureFileLoader loader) { textureLoader() = std::move(loader); }

void Resources::UnloadUnusedAssets() {
    EngineWorld& w = EngineWorld::Get();
    // A count of 1 is the map's own reference. Sprites go before textures so that a texture held
    // only by a dropped sprite can be released in the same call.
    for (auto it = w.sprites.begin(); it != w.sprites.end();)
        it = it->second.use_count() <= 1 ? w.sprites.erase(it) : std::next(it);
    for (auto it = w.textures.begin(); it != w.textures.end();)
        it = it->second.use_count() <= 1 ? w.textures.erase(it) : std::next(it);
    // Forgetting past reports lets a resource that is still missing be logged again.
    w.reportedMissing.clear();
}
