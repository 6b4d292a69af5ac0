/*
 * Prepares what a race scene needs before it loads: component types go into the registry under
 * their names, and prefab texts go into Resources under their load paths. Both work by string, so
 * the names here must agree with those used in scene files and in load calls.
 */
#include "game/race/RaceAssets.h"

#include "game/race/NetworkView.h"
#include "game/race/fake_count_down_from_server.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>

#include "engine/core/AssetLoader.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/CarAIController.h"
#include "game/race/EndGamePositioning.h"
#include "game/race/GameplayScript.h"
#include "game/race/RaceResult.h"
#include "game/race/RaceSceneComponents.h"
#include "game/race/TapStateAnimationCompleted.h"
#include "game/race/UserTimerScript.h"
#include "game/records/Localize.h"

// The world and UI types come first, followed by the race's own. A component added to a race scene
// file needs a line here as well.
void RaceAssets::RegisterRaceComponents() {
    RegisterWorldComponents();
    RegisterUiComponents();
    Localize::Register();  // the control panel's labels
    ComponentRegistry::Register<GameplayScript, Behaviour>("GameplayScript");
    ComponentRegistry::Register<CamelController, Behaviour>("CamelController");
    ComponentRegistry::Register<AIController, Behaviour>("AIController");
    ComponentRegistry::Register<CarAIController, Behaviour>("CarAIController");
    ComponentRegistry::Register<TapStateAnimationCompleted, Behaviour>("TapStateAnimationCompleted");
    ComponentRegistry::Register<UserTimerScript, Behaviour>("UserTimerScript");
    ComponentRegistry::Register<EndGamePositioning, Behaviour>("EndGamePositioning");
    ComponentRegistry::Register<RaceResult, Behaviour>("RaceResult");
    ComponentRegistry::Register<CutSceneHandler, Behaviour>("CutSceneHandler");
    ComponentRegistry::Register<SetStatesFromRaceInfo, Behaviour>("SetStatesFromRaceInfo");
    ComponentRegistry::Register<AnimateArrow, Behaviour>("AnimateArrow");
    ComponentRegistry::Register<AnimateCommentator, Behaviour>("AnimateCommentator");
    ComponentRegistry::Register<CameraFollow, Behaviour>("CameraFollow");
    ComponentRegistry::Register<NetworkView, Behaviour>("NetworkView");
    ComponentRegistry::Register<fake_count_down_from_server, Behaviour>("fake_count_down_from_server");
}

// Goes through the prefabs one by one, turning a name such as "Cars/Prado" into
// "Cars/Prado.prefab.json". The multiplayer and bot camels are included for online races.
void RaceAssets::RegisterPrefabs() {
    const std::filesystem::path root = Resources::assetsRoot();
    for (const char* name : {"Camels/Camel-User", "Camels/Camel-AI", "Camels/Camel-User-Multiplayer",
                             "Camels/Camel-Bot", "Cars/CameraCar", "Cars/Prado"}) {
        const std::string file = std::string(name) + ".prefab.json";
        std::error_code ec;
        // A file in the shared folder takes precedence, so nothing is registered for it. The error
        // code overload keeps a failed lookup from throwing; it simply counts as no file.
        if (std::filesystem::is_regular_file(root / "prefabs" / file, ec)) continue;
        std::string text, error;
        if (!AssetLoader::ReadTextFile(root / "race" / "prefabs" / file, text, error)) {
            spdlog::error("RaceAssets: no prefab '{}': {}", name, error);
            // One unreadable prefab is logged and skipped, so the remaining ones still become
            // loadable.
            continue;
        }
        Resources::RegisterPrefabText(name, text);
    }
}
