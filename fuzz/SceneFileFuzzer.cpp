// Feeds arbitrary text to the scene and prefab loader (against the real widget prefabs, so
// instances and their overrides are reached), lays out what it built, and formats the text.
// The loader must refuse malformed text with a message and never crash on content; the
// formatter must accept exactly the valid JSON and be stable on its own output.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/AssetFormat.h"
#include "engine/core/AssetLoader.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"

#ifndef CAMELRACE_ASSETS_DIR
#define CAMELRACE_ASSETS_DIR "assets"
#endif

namespace {
Engine* g_engine = nullptr;

void LayOut(GameObject& root) {
    if (auto* rt = dynamic_cast<RectTransform*>(&root.transform())) LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    g_engine = new Engine({.assetsRoot = CAMELRACE_ASSETS_DIR, .loadBuildTable = false});
    RegisterUiComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (std::unique_ptr<GameObject> prefab = AssetLoader::BuildPrefab(text, "fuzz.prefab.json", error)) {
        if (!error.empty()) __builtin_trap();
        LayOut(*prefab);
        std::unique_ptr<GameObject> copy = AssetLoader::CloneTree(*prefab);
        (void)AssetLoader::MissingRequiredReferences(*copy);
    } else if (error.empty()) {
        __builtin_trap();
    }
    error.clear();
    std::vector<std::unique_ptr<GameObject>> roots;
    if (AssetLoader::BuildScene(text, "fuzz.scene.json", roots, error)) {
        for (auto& root : roots) LayOut(*root);
    } else if (error.empty()) {
        __builtin_trap();
    }

    std::string once, twice;
    if (AssetFormat::Format(text, once, error)) {
        if (!AssetFormat::Format(once, twice, error) || twice != once) __builtin_trap();
    }
    return 0;
}
