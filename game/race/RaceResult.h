#pragma once
// RaceResult: the result panel of a race scene ("RaceResult" on the control canvas).
//
// Each time it is shown it lists the camels that have finished (later finishers are not
// added), pays the player's share of the prize by place, reports it, opens the next level
// for a place in the top three and asks for an advert break. A practice race shows places
// and times only. NextBtn goes back to the menu scene.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/race/RacePrizes.h"

class Button;
class Image;
class Text;
struct CurrentRaceBO;
struct Sprite;

class RaceResult : public Behaviour {
public:
    static constexpr int MenuSceneIndex = 4;

    Ref<Image> imagePosition;  // the player's place badge
    Ref<Text> textXp;
    std::vector<std::shared_ptr<Sprite>> spritesPosition;  // index 0 = first place
    // Six rows in place order, each with texts "Rank", "Coins", "Gems", "Time", "Name".
    std::vector<Ref<GameObject>> gameObjectPlayers;
    std::vector<Ref<GameObject>> camels;  // podium: [1] places 1 to 3, [0] otherwise
    Ref<Button> NextBtn;

    // The rows last shown (for the panel's readers and tests).
    const std::vector<RacePrizes::Row>& rows() const { return rows_; }

    void setRaceData();
    // The online branch: the room's finishers in "MultiPlayerRanks" with their prizes.
    void setOnlineRaceData(CurrentRaceBO& race, const class GameplayScript& gps);
    const std::vector<RacePrizes::OnlineRow>& onlineRows() const { return onlineRows_; }
    // The player's online place has been paid (it is paid once).
    bool onlinePaid() const { return onlinePaid_; }
    // Reports the player's place (1-based) and the prize now in the race record.
    void AddCurrency(int place);
    void OnNext();

    void Awake() override;
    void OnEnable() override;
    // Online, later finishers join the table as their reports arrive.
    void Update() override;
    static void Reflect(TypeBuilder<RaceResult>& t);

private:
    std::vector<RacePrizes::Row> rows_;
    std::vector<RacePrizes::OnlineRow> onlineRows_;
    bool onlinePaid_ = false;
    bool onlineAdvert_ = false;
    std::size_t onlineShown_ = 0;
    std::int32_t onlineBase_ = 0;
    Subscription next_;
};
