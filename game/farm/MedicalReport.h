#pragma once
// MedicalReport: the medical report page between the main menu and the track selection.
// It shows the camel in use's medical summary and offers two ways on: back to the main
// menu, or on to the track selection.

#include "engine/core/Reflect.h"
#include "game/shell/MenuScreen.h"

class Image;
class Text;
struct AttributesBO;

class MedicalReport : public MenuScreen {
public:
    Ref<Button> ContinueBtn, BackBtn;
    std::vector<std::shared_ptr<Sprite>> MedicalStatusImgs;
    Ref<Image> PresenterImg;
    Ref<Text> PresenterLbl;
    Ref<Text> CamelHealthPercentage, FoodAndQualityPercentage, WeightAndHeightPercentage, CleaninessOfEzbaPercentage,
        MedicineQualityPercentage;

    // The five summary lines of a camel, in the order of the fields above.
    struct Summary {
        std::string health, food, weightAndHeight, cleanliness, medicine;
    };
    static Summary SummaryOf(const AttributesBO& camel);

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<MedicalReport>& t);

private:
    Ref<GameObject> mainMenu_, trackSelection_;
};
