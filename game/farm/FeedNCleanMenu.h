#pragma once
// FeedNCleanMenu: the farm's care screen for the camel in use (object "Feeding & Cleaning",
// a child of the farm screen). Three stat bars (health, energy, cleanliness) drawn from
// the player's own camels, the way into feeding and medicine (its children "Food & Drink"
// and "Medicine"), and cleaning by hand, brush or bucket for 50 coins and 10 gems: the
// tool plays for five seconds with its fill while the screen's and the farm's back buttons
// are locked, then the server is asked to clean the camel, and the bars are redrawn from
// the profile read after it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Animator;
class Image;
class Text;
class MyFarmMenu;

class FeedNCleanMenu : public MenuScreen, public CleanReply {
public:
    Ref<GameObject> FeedingNCleaningObject;  // the panel of the bars and tools
    Ref<GameObject> MainButtonsObject;       // the farm's main bar
    Ref<GameObject> FoodNDrinkObject, MedicineObject;
    Ref<GameObject> HandAnim, BrushAnim, BucketAnim;  // the brush and bucket carry their own Animator
    Ref<Animator> anim;                               // the camel's, with "hand_anim"
    Ref<Image> handImage, BrushImage, BucketImage;
    Ref<GameObject> BucketWater;
    std::vector<Ref<Button>> buttons;  // locked while a cleaning runs
    Ref<GameObject> camel2;
    // The camera of the 3D farm this screen covers: off while it shows, so that only the
    // care screen's own camel view draws.
    Ref<GameObject> farmCamera;
    Ref<Image> CamelHealth, CamelEnergy, CamelCleanliness;
    // The bars' figures in words beside them ("72%").
    Ref<Text> CamelHealthLbl, CamelEnergyLbl, CamelCleanlinessLbl;
    Ref<GameObject> foodBtn, MedBtn;  // tutorial pointers
    Ref<GameObject> loadingScreen;

    // Every button passes its own name.
    void ButtonClicked(std::string_view name);
    void UpdateCamelStats();
    void PlayCleanliness(std::string_view btn);
    void IncreaseMedical();
    void CleanResponse(const std::string& response) override;
    void deactivateBtn();
    void activateBtn();

    // The tool running a cleaning ("HandBtn", "BrushBtn", "BucketBtn"), empty when idle.
    const std::string& cleaningTool() const { return tool_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(TypeBuilder<FeedNCleanMenu>& t);

private:
    struct Tool {
        GameObject* object;
        Animator* animator;
        const char* parameter;
        Image* fill;
    };
    Tool ToolOf(std::string_view btn);
    MyFarmMenu* Farm();
    void EndCleaning();

    std::string tool_;
    float elapsed_ = 0;
};
