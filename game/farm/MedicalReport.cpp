/*
 * Shows five figures of the camel in use each time the page is enabled, and leads on to one of two
 * sibling screens looked up once in Awake. The texts come from a static function that needs no
 * page, so the figures can be made for any camel record.
 */
#include "game/farm/MedicalReport.h"

#include <cmath>

#include "engine/ui/UI.h"
#include "game/race/RaceGates.h"
#include "game/records/AttributesBO.h"
#include "game/records/Localize.h"

namespace {
// lround rounds halves away from zero, so 71.5 becomes "72" and 71.4 becomes "71".
std::string Whole(float v) { return std::to_string(static_cast<long long>(std::lround(v))); }
}  // namespace

// The values are given by position and must keep the order of the Summary fields. Floats pass
// through Whole: a Weight of 450.4 and a Height of 200 read "450 kg / 200 cm".
MedicalReport::Summary MedicalReport::SummaryOf(const AttributesBO& c) {
    return {Whole(c.Health) + "%", std::to_string(c.FoodQuality) + "%",
            Whole(c.Weight) + " kg / " + Whole(c.Height) + " cm", std::to_string(c.CamelCleanliness) + "%",
            std::to_string(c.MedicineQuality) + "%"};
}

void MedicalReport::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    trackSelection_ = FindSibling("TrackSelection");
    Bind(BackBtn, [this] { SwitchTo(mainMenu_); });
    Bind(ContinueBtn, [this] { SwitchTo(trackSelection_); });
}

void MedicalReport::OnEnable() {
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    // Without a camel every line gets a dash, so figures from an earlier visit do not remain.
    const Summary s = camel ? SummaryOf(*camel) : Summary{"-", "-", "-", "-", "-"};
    Localize::SetDataText(CamelHealthPercentage.Get(), s.health);
    Localize::SetDataText(FoodAndQualityPercentage.Get(), s.food);
    Localize::SetDataText(WeightAndHeightPercentage.Get(), s.weightAndHeight);
    Localize::SetDataText(CleaninessOfEzbaPercentage.Get(), s.cleanliness);
    Localize::SetDataText(MedicineQualityPercentage.Get(), s.medicine);
}

void MedicalReport::Reflect(TypeBuilder<MedicalReport>& t) {
    t.Field("ContinueBtn", &MedicalReport::ContinueBtn)
        .Field("BackBtn", &MedicalReport::BackBtn)
        .Field("MedicalStatusImgs", &MedicalReport::MedicalStatusImgs)
        .Field("PresenterImg", &MedicalReport::PresenterImg)
        .Field("PresenterLbl", &MedicalReport::PresenterLbl)
        .Field("CamelHealthPercentage", &MedicalReport::CamelHealthPercentage)
        .Field("FoodAndQualityPercentage", &MedicalReport::FoodAndQualityPercentage)
        .Field("WeightAndHeightPercentage", &MedicalReport::WeightAndHeightPercentage)
        .Field("CleaninessOfEzbaPercentage", &MedicalReport::CleaninessOfEzbaPercentage)
        .Field("MedicineQualityPercentage", &MedicalReport::MedicineQualityPercentage);
}
