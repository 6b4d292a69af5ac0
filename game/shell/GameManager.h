#pragma once
// The game's state notifications, the in-game dialog and two picture/collider utilities.
//
//   Note* note = GameManager::CreateDialogue(transform().parent(), Constants::Error, message,
//                                            {Note::ButtonType::Ok});
//   Subscription s = note->OKClickEvent.Subscribe([](GameObject&) { ... });
//
// At its first frame the manager builds the start state (UserPrefs::InitDefaultValues) and
// raises the sound state Start, so the sound manager applies the stored volumes. Its
// dialogs are also where the server client shows its errors (ServerErrorDialogs).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/records/SingeltonBase.h"
#include "game/server/ServerReplies.h"
#include "game/shell/Note.h"

struct Texture2D;

class GameManager : public SingeltonBase<GameManager> {
public:
    static constexpr const char* ObjectName = "GameManager";
    enum class GameState : std::int32_t { None, MainMenu, MultiPlayer, GamePlay };
    enum class SoundState : std::int32_t {
        ButtonClick,
        ChangeSound,
        ChangeMusic,
        GameStart,
        VibrateOnOff,
        GraphicsHighLow,
        Vibrate,
        Start,
        None
    };

    GameState currentGameState = GameState::None;
    GameState previousGameState = GameState::None;
    SoundState currentSoundState = SoundState::None;

    // No arguments: handlers read the state from the manager.
    Event<> OnGameStateChange;
    Event<> OnSoundStateChange;

    void ChangeState(SoundState state) { SetSoundState(state); }
    void SetSoundState(SoundState state);
    void ChangeState(GameState state);
    void ChangeState(GameState state, SoundState sound);
    void SetCurrentGameState(GameState state);
    void SetPreviousGameState(GameState state) { previousGameState = state; }
    GameState GetCurrentGameState() const { return currentGameState; }
    GameState GetPreviousGameState() const { return previousGameState; }
    SoundState GetCurrentSoundState() const { return currentSoundState; }

    // A new "DialogueBox" under `parentObject`, filled by Note::DialogueShow; null (logged)
    // when the template is missing.
    static Note* CreateDialogue(Transform* parentObject, const std::string& Title, const std::string& Message,
                                const std::vector<Note::ButtonType>& Button);
    // Every collider of the object and its children on or off.
    static void EnableColliders(GameObject& object, bool state);
    // A readable RGBA copy of the same size (drawn through a render target on the GPU; in
    // memory here, where textures are always readable).
    static std::shared_ptr<Texture2D> ToTexture2D(const Texture2D& texture);

    // Plays the click sound through the shared manager (no-op without an engine).
    static void PlayClick();

    // The server client's error dialogs, made with CreateDialogue (one Ok button). Installed
    // with the game's services (ParseManager::SetDialogs).
    static ServerDialogs& ServerErrorDialogs();

    void Awake() override;
    void Start() override;
    static void Reflect(TypeBuilder<GameManager>& t);
};
