#pragma once
// Swaps the "MainMenu" and "GamePlay" resource instances as the game state changes.

#include "engine/core/Event.h"
#include "game/records/SingeltonBase.h"
#include "game/shell/GameManager.h"

class MenuManager : public SingeltonBase<MenuManager> {
public:
    static constexpr const char* ObjectName = "MenuManager";
    Ref<GameManager> gameManager;

    void Awake() override;
    void OnDestroy() override { subscription_.Reset(); }
    static void Reflect(TypeBuilder<MenuManager>& t);

private:
    void OnGameStateChange();
    Subscription subscription_;
};

// The manager scene's last step: at its first frame it loads the menu scene.
class InitManagers : public Behaviour {
public:
    static constexpr int MenuSceneIndex = 4;
    void Start() override;
};
