#pragma once
// FarmCamelsPanel: the farm's camels panel (object "Camels"). One row per own camel
// (catalogue "CamelsOnSale": name, age, health, energy, the one in use marked); tapping a
// row makes that camel the one in use, kept on the device, and the care screen's bars and
// whatever listens to `CamelChosen` (the market strip below the rows) follow in the same
// frame. MARKET opens the market, the sibling of the farm named "Store".
//
// FillRow is the row on its own, for other screens that list the player's camels.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

struct AttributesBO;

class FarmCamelsPanel : public MenuScreen {
public:
    Ref<GameObject> Content, rowTemplate;
    Ref<Button> MarketBtn;
    Ref<GameObject> care;  // the care screen, whose bars follow the choice

    // Writes one camel into a row with "Name", "Age", "Health", "Energy" and "InUse".
    static void FillRow(GameObject& row, const AttributesBO& camel, bool inUse);
    void Rebuild();
    // Marks the camel in use on the rows as they stand (no row is made or destroyed, so a
    // row's own tap may call it).
    void MarkInUse();
    void Choose(std::int64_t id, std::int64_t subId);

    // Raised after a tap on a row has made its camel the one in use.
    Event<> CamelChosen;

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<FarmCamelsPanel>& t);

private:
    std::vector<Subscription> rowBindings_;
    Ref<GameObject> market_;
};
