/*
 * Holds the game's current state and sound state and announces changes through two events, which
 * carry no values, so listeners read the fields. It also offers static helpers for dialogs,
 * colliders, textures and the click sound. ServerErrorDialogs wraps CreateDialogue in the
 * ServerDialogs interface, so server code can show errors without knowing this class.
 */
#include "game/shell/GameManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    // These names stand for the values wherever the reflected fields are read as text, so renaming
    // one affects stored data.
    DefineEnum<GameState>({{"None", GameState::None},
                           {"MainMenu", GameState::MainMenu},
                           {"MultiPlayer", GameState::MultiPlayer},
                           {"GamePlay", GameState::GamePlay}});
    DefineEnum<SoundState>({{"ButtonClick", SoundState::ButtonClick},
                            {"ChangeSound", SoundState::ChangeSound},
                            {"ChangeMusic", SoundState::ChangeMusic},
                            {"GameStart", SoundState::GameStart},
                            {"VibrateOnOff", SoundState::VibrateOnOff},
                            {"GraphicsHighLow", SoundState::GraphicsHighLow},
                            {"Vibrate", SoundState::Vibrate},
                            {"Start", SoundState::Start},
                            {"None", SoundState::None}});
    t.Field("currentGameState", &GameManager::currentGameState)
        .Field("previousGameState", &GameManager::previousGameState)
        .Field("currentSoundState", &GameManager::currentSoundState);
}

void GameManager::Awake() { KeepAcrossScenes(); }

void GameManager::Start() {
    UserPrefs::InitDefaultValues();
    SetSoundState(SoundState::Start);
}

// The event is raised even when the state is unchanged, so two clicks in a row are both announced.
void GameManager::SetSoundState(SoundState state) {
    currentSoundState = state;
    OnSoundStateChange.Invoke();
}

void GameManager::ChangeState(GameState state) {
    // Saved before it is overwritten, and both fields are set before the event, so a listener sees
    // where the game came from and where it is now.
    previousGameState = currentGameState;
    currentGameState = state;
    OnGameStateChange.Invoke();
}

void GameManager::ChangeState(GameState state, SoundState sound) {
    // Listeners to the game state run first and still find the old sound state.
    ChangeState(state);
    SetSoundState(sound);
}

// Unlike ChangeState, this leaves previousGameState as it was.
void GameManager::SetCurrentGameState(GameState state) {
    currentGameState = state;
    OnGameStateChange.Invoke();
}

// Returns null when the template or its Note is missing, so callers must check before using the
// result. A copy without a Note is destroyed again, so no dead box stays on screen.
Note* GameManager::CreateDialogue(Transform* parentObject, const std::string& Title, const std::string& Message,
                                  const std::vector<Note::ButtonType>& Button) {
    GameObject* box = Resources::Load<GameObject>("DialogueBox");
    if (!box) {
        spdlog::error("Dialog \"{}\" not shown: the DialogueBox template is missing ({})", Title, Message);
        return nullptr;
    }
    GameObject* dialog = Object::Instantiate(box, parentObject);
    Note* note = dialog->GetComponent<Note>();
    if (!note) {
        spdlog::error("The DialogueBox template has no Note component");
        Object::Destroy(dialog);
        return nullptr;
    }
    note->DialogueShow(Title, Message, Button);
    return note;
}

void GameManager::EnableColliders(GameObject& object, bool state) {
    for (Collider* c : object.GetComponentsInChildren<Collider>(true)) c->enabled = state;
}

std::shared_ptr<Texture2D> GameManager::ToTexture2D(const Texture2D& texture) {
    auto out = std::make_shared<Texture2D>(texture.width, texture.height);
    out->name = texture.name;
    // An invalid source still gives a texture of the same size and name, only without its pixels
    // copied.
    if (texture.IsValid()) out->pixels = texture.pixels;
    return out;
}

void GameManager::PlayClick() {
    if (GameManager* gm = Instance()) gm->ChangeState(SoundState::ButtonClick);
}

ServerDialogs& GameManager::ServerErrorDialogs() {
    struct Dialogs : ServerDialogs {
        void ShowDialog(Transform& parent, const std::string& title, const std::string& message) override {
            CreateDialogue(&parent, title, message, {Note::ButtonType::Ok});
        }
    };
    // One object, created on the first call and kept until the program ends, so the returned
    // reference can be stored.
    static Dialogs dialogs;
    return dialogs;
}
