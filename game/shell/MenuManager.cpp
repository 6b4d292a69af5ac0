/*
 * Turns each game state change into a swap of two resource instances. Awake subscribes to the
 * GameManager's event, and the handler reads both states from that manager, so they must be set
 * before the event is raised. The new state's prefab is instantiated first, then the object tagged
 * for the previous state is destroyed.
 */
#include "game/shell/MenuManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"

void MenuManager::Reflect(TypeBuilder<MenuManager>& t) { t.Field("gameManager", &MenuManager::gameManager); }

void MenuManager::Awake() {
    KeepAcrossScenes();
    // A manager already set through the reflected field wins; the shared instance fills an unset
    // one.
    if (!gameManager) gameManager = GameManager::Instance();
    if (GameManager* gm = gameManager.Get())
        subscription_ = gm->OnGameStateChange.Subscribe([this] { OnGameStateChange(); });
}

void MenuManager::OnGameStateChange() {
    GameManager* gm = gameManager.Get();
    if (!gm) return;
    using GS = GameManager::GameState;
    const char* load = nullptr;
    switch (gm->currentGameState) {
        case GS::MainMenu:
            load = "MainMenu";
            break;
        case GS::MultiPlayer:
        case GS::GamePlay:
            load = "GamePlay";
            break;
        case GS::None:
            break;
    }
    if (load) {
        if (GameObject* prefab = Resources::Load<GameObject>(load)) Object::Instantiate(prefab);
    }
    // Going from MainMenu to GamePlay gives load "GamePlay" and drop "MainMenu"; None leaves its
    // side null and skips that step.
    const char* drop = nullptr;
    switch (gm->previousGameState) {
        case GS::MainMenu:
            drop = "MainMenu";
            break;
        case GS::MultiPlayer:
        case GS::GamePlay:
            drop = "GamePlay";
            break;
        case GS::None:
            break;
    }
    if (drop) {
        if (GameObject* old = GameObject::FindWithTag(drop)) Object::Destroy(old);
        Resources::UnloadUnusedAssets();
    }
}

void InitManagers::Start() { SceneManager::LoadScene(MenuSceneIndex); }
