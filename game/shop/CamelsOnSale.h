#pragma once
// CamelsOnSale: the camel market of the farm's camels panel (object "Camels"). It pages
// through the player's own camels one at a time with the arrows "Previous" and "Forward",
// chooses the camel in use (Select, kept on the device), sells the camel shown (never the
// one in use: its SELL is off) and renames one. A refused rename puts the old name back.
//
// Layout the component reads: `NameLbl`, `HeightLbl`, `WeightLbl`, `AgeLbl`, `GenderLbl`,
// `GamesWon`, `StaminaBar`, `HealthBar`, the arrows `ForwardBtn` and `BackwardBtn`,
// `SelectBtn` (with "Lbl"), `SellBtn`, and the rename controls `EditName`, `NameOkBtn`,
// `NameCancelBtn` and the panel `ChangeNameObj` with its field "Bg/InputField"; `Camel` is
// the preview camel's skin applier when the panel shows one: the camel shown turns there in
// its coat and the gear in use. `farmCamera` is the camera of the 3D farm the panel covers,
// off while the panel shows, so that one 3D view draws at a time. A camel chosen by a tap on
// a row of the list above (FarmCamelsPanel, on the same panel) is shown here at once.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class AssignUserCamelSkins;
class Text;
struct StoreBO;

class CamelsOnSale : public MenuScreen, public ProfileReply, public SellFailureReply, public ChangeNameReply {
public:
    Ref<AssignUserCamelSkins> Camel;
    Ref<Text> NameLbl, HeightLbl, WeightLbl, AgeLbl, GenderLbl, GamesWon, StaminaBar, HealthBar;
    Ref<Button> ForwardBtn, BackwardBtn, SelectBtn, SellBtn, EditName, NameOkBtn, NameCancelBtn;
    Ref<GameObject> ChangeNameObj, loadingScreen;
    Ref<GameObject> farmCamera;
    Color normalItemState{0.8f, 0.45f, 0.15f, 1}, PressedItemState{0.99f, 0.73f, 0.05f, 1};
    std::int32_t currentIndex = 0;
    std::int32_t selectedIndex = 0;

    // The arrows for `count` camels with camel `index` shown.
    struct Arrows {
        bool backward = false, forward = false;
        bool operator==(const Arrows&) const = default;
    };
    static Arrows ArrowsFor(std::int32_t count, std::int32_t index);

    // "" shows the camel in use, "NEXT" and "BACK" page.
    void SetCamelAttributes(std::string_view index);
    // The select, sell and arrow buttons, by the pressed control's name.
    void ButtonClicked(std::string_view name);
    void SelectButtonClicked();
    void SellButtonClicked();
    void RenameClicked();

    void UserProfileResponse(const std::string& response) override;
    void FailedSelling() override;
    void ChangeNameResponse(const std::string& response) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<CamelsOnSale>& t);

private:
    const StoreBO* Camels() const;
    bool ShowsCamelInUse() const;

    Subscription rowChosen_;  // a tap on a row of the list above
    // What the overlay waits for: the profile read after a sale answers both ways.
    enum class Waiting { Nothing, Sale, Rename };
    Waiting waiting_ = Waiting::Nothing;
    std::int64_t soldId_ = 0, soldSubId_ = 0;
};
