#pragma once
// GameplayScript: the race controller, one per race scene.
//
//   Start       builds the race from the scene's spots and paths (cars, then camels),
//               binds the buttons and shows the whip budget.
//   start taps  the start button opens the tap panel; three taps on swinging needles set
//               the start: each tap that is not Perfect costs 0.5 of base speed for the
//               race; after the third, TapFinished opens the gates and starts every camel.
//   running     each frame the player's speed decays toward a third of the base speed;
//               the plain whip button and the whip timing bar spend whips to buy speed.
//   finish      the finish line fills RaceEndRank in arrival order.
//
// The state is UserPrefs::currentRaceInfo; this component changes its speed and whip
// fields while the race runs.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

class AIController;
class Button;
class fake_count_down_from_server;
class CamelController;
class CarAIController;
class Image;
class Text;
struct Sprite;
namespace realtime {
struct CallInfo;
struct NetObject;
}  // namespace realtime

class GameplayScript : public Behaviour {
public:
    enum class ClickState { Perfect, Good, Ok, Bad };
    // Where a stopped whip-bar needle lands.
    enum class WhipZone { Red, Yellow, Green };

    // ---- whips and gauges ----
    Ref<GameObject> whipBar;  // child "bar" is the needle; "Red", "Yellow", "Green" the zones
    Ref<Button> whipBtn;
    Ref<Button> whipOnBtn;
    Ref<GameObject> ligtning;
    Ref<Image> stamina;
    Ref<Image> speed;
    Ref<Text> Counter;
    Ref<CamelController> camel;
    bool isWhipped = true;
    bool isWhipedOnce = false;

    // ---- start taps ----
    Ref<Button> tapToStartBtn;
    Ref<Button> tapforStartingRaceBtn;
    std::vector<Ref<GameObject>> tapObjects;
    int currentStartState = 0;
    std::vector<ClickState> StartingStates;
    std::vector<Ref<GameObject>> mainGate;
    std::vector<Ref<AIController>> aiCamel;

    // ---- scene pieces and the spawned race ----
    Ref<GameObject> MultiPurposeCamera;
    Ref<Button> CameraSwitch;  // cycles the player's follow cameras
    int i = 0;                 // the follow camera shown, 0 to 2
    Ref<GameObject> CFPanel;
    Ref<GameObject> CamelsWaypointManager;
    Ref<GameObject> CarsWaypointManager;
    Ref<GameObject> StartingRaceSpots;
    Ref<GameObject> StartingCarSpots;
    Ref<GameObject> loadingScreen;
    Ref<Button> PauseBtn;
    Ref<Image> CommName;                         // the commentator's name
    std::vector<std::shared_ptr<Sprite>> Comms;  // [1] Arabic, [0] otherwise
    std::vector<Ref<CarAIController>> aiCar;     // index = lane - 1
    Ref<CarAIController> cameraAIController;
    int TotalCamelInGame = 6;
    std::vector<std::string> RaceEndRank;

    // ---- online race ----
    // Whether the race in play is an online one. It is fixed when the race controller
    // wakes, so a race whose room link drops half-way keeps the online rules (its table, its
    // prizes, the mode of its report) instead of falling back to the offline ones. With no
    // race controller alive it is the room service's current state.
    static bool IsOnlineRace();
    // The room link of this online race went down (not by leaving it).
    bool ConnectionLost() const { return connectionLost_; }
    int readyPlayerCount = 0;
    Ref<fake_count_down_from_server> countDown;  // the start countdown, once it is shown
    // The local player's camel of lane `index` + 1, made on every client of the room.
    void SpawnPlayerRPC(int index);
    // On the master: a computer camel in lane `i` from the room's bot records.
    void SpawnBotsRPC(int i);
    // Reports ready once every camel stands in its lane.
    Routine StartRelocatingPlayer();
    void isReadyPlayer(int sender);
    std::vector<CamelController*> ReturnAllPlayers();
    std::vector<Ref<AIController>>& ReturnAIAllPlayers() { return aiCamel; }
    CamelController* CurrentPlayer();
    // The network view of the local player's camel (0 offline or before it is made).
    std::uint32_t LocalViewId() const { return myViewId_; }
    // A camel crossed the finish line of an online race: its owner (the master for computer
    // camels) tells every client.
    void ReportOnlineFinish(GameObject& camel, bool ai);

    // ---- speed and whips ----
    void DecreaseStamina();
    // The plain whip button.
    void OnWhipPressed();
    Routine WhipToggle();
    Routine isWhippedStates(float yTemp);
    void turnLightOff();
    void turnWhipOn();
    void turnStickOn();

    // ---- start taps ----
    void OnTapToStart();
    void TurnNextTapOn();
    Routine TapFinished();

    // ---- race assembly ----
    // The camera button: the next of the player's three follow cameras, after the last
    // the first again.
    void OnCameraSwitch();
    void LoadAICars();
    void LoadCamels();
    void SpawnPlayer(int i);
    void SpawnBots(int i);
    void SelectUserTracks(GameObject& gObjTemp, int i);

    // ---- costs, pause, leaving ----
    // Reports the race's costs to the server (a practice race reports nothing).
    void DeductCurrency();
    // The pause button: the pause dialog with Resume and Exit.
    void OnPause();
    // Leaves the race for the menu scene.
    void Temp_YesClickEvent();
    static constexpr int MenuSceneIndex = 4;

    // ---- finish ----
    // Appends an entry unless the list already holds that exact text (the online report).
    void UpdateRaceEnd(const std::string& viewID);

    // ---- the rules, as pure functions ----
    static ClickState ScoreTap(float z);
    static WhipZone WhipZoneOf(float yTemp);
    static const char* ToString(ClickState s);
    // The speed after a whip that counts: up by `increasePercent` of the base, capped at it.
    // Both kinds of camel whip by it (CamelController, AIController).
    static float WhippedSpeed(float current, float base, float increasePercent);
    // What one whip adds before the cap.
    static float WhipGain(float base, float increasePercent) { return increasePercent / 100.0f * base; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<GameplayScript>& t);

private:
    GameObject* Needle(int dial) const;
    void ShowWhipButton(bool interactable);
    void LoadCamelsOnline();
    void OnRaceCall(const realtime::CallInfo& call);
    void OnConnectionLost();
    void CreateNetworkObject(const realtime::NetObject& object);
    int CamelsInScene();
    std::vector<Subscription> bindings_;
    std::vector<Subscription> room_;
    std::vector<int> readySenders_;
    std::vector<int> botLanes_;
    std::uint32_t myViewId_ = 0;
    bool online_ = false;
    bool connectionLost_ = false;
};
