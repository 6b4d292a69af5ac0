#pragma once
// LogoCreationMenu: the logo editor (object "LogoCreation"), opened from the profile and
// once after a new account is made. The player picks one of six shapes and one of fourteen
// colours on two pickers; DONE saves a changed choice to the game server (the screen closes
// without waiting for its answer), redraws the profile's logo when the profile is open, and
// brings the tutorial panel; BACK leaves without saving. A save the server refuses or never
// receives puts the logo it still holds back on the menu and the profile, and says so.
//
// Layout the screen reads (names below the screen's object): `LogoPanel` with the six
// previews, the tab buttons "shapesBtn" and "colorsBtn" and "doneBtn"; `ShapesPanel` with
// the shape buttons "Shape-1" .. "Shape-6" (each with its mark "Img") and its
// "ShapePanel_Ok" / "ShapePanel_Close"; `ColorsPanel` with the colour buttons
// "ColorsBtn/1" .. "ColorsBtn/14" (each with its mark "Img") and "ColorsPanel_Ok" /
// "ColorsPanel_Close".

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"
#include "game/shell/PlayerLogo.h"

class Image;
struct Sprite;

class LogoCreationMenu : public MenuScreen, public StatusReply {
public:
    static constexpr std::int32_t ShapeCount = PlayerLogo::ShapeCount;

    Ref<GameObject> ShapesPanel, ColorsPanel, LogoPanel;
    Ref<Image> shapeImg, colorImg;                      // the two tab images
    std::vector<std::shared_ptr<Sprite>> shape, color;  // [1] for Arabic, [0] otherwise
    std::vector<Ref<Image>> shapes;                     // the previews, in shape order
    Ref<Button> BackBtn;
    std::int32_t shape_no = 0;
    std::int32_t color_no = 1;

    void ButtonClicked(std::string_view name);
    // Shows preview `shapeNo` and its mark alone; -1: the choice being edited.
    void activeShapes(std::int32_t shapeNo);
    // Shows the mark of colour `colorNo` alone and tints the previews with it; -1: the
    // choice being edited.
    void activatecolor(std::int32_t colorNo);
    void deactiveShapes();

    // The answer to a save.
    void APIResponse(bool saved) override;

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<LogoCreationMenu>& t);

private:
    void Save();
    void RedrawLogos();
    Ref<GameObject> tutorialPanel_, profile_, mainMenu_;
    // The newest save: the logo it sent and the one the profile held before it.
    struct Sent {
        std::int32_t shape = 0, color = 1, shapeBefore = 0, colorBefore = 1;
    };
    std::optional<Sent> sent_;
    int pending_ = 0;  // saves sent and not answered yet
};
