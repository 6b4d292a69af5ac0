/*
 * Enters the farm's components in the component registry, each under a text name and with its base
 * class, after the world's own components have been registered and the image decoder installed as
 * texture loader.
 */
#include "engine/platform/ImageDecoder.h"
#include "engine/world/World.h"
#include "game/farm/Farm.h"
#include "game/shell/AssignLogo.h"

void RegisterFarmComponents() {
    RegisterWorldComponents();
    ImageDecoder::InstallAsTextureLoader();  // the skins are pictures on disk
    ComponentRegistry::Register<AssignUserCamelSkins, Behaviour>("AssignUserCamelSkins");
    ComponentRegistry::Register<AssignLogo, Behaviour>("AssignLogo");  // the camels' team logo
    ComponentRegistry::Register<AssignEzbaSkins, Behaviour>("AssignEzbaSkins");
    ComponentRegistry::Register<MedicalReport, Behaviour>("MedicalReport");
    ComponentRegistry::Register<MyFarmMenu, Behaviour>("MyFarmMenu");
    ComponentRegistry::Register<FeedNCleanMenu, Behaviour>("FeedNCleanMenu");
    // The shared care menu goes in ahead of FoodNDrinkMenu and MedicineMenu, which name it as
    // their base, so the base is already registered when they are entered.
    ComponentRegistry::Register<CareItemsMenu, Behaviour>("CareItemsMenu");
    ComponentRegistry::Register<FoodNDrinkMenu, CareItemsMenu>("FoodNDrinkMenu");
    ComponentRegistry::Register<MedicineMenu, CareItemsMenu>("MedicineMenu");
    ComponentRegistry::Register<AnimatorSway, Behaviour>("AnimatorSway");
    ComponentRegistry::Register<FarmGrade, Behaviour>("FarmGrade");
    ComponentRegistry::Register<FarmCamelsPanel, Behaviour>("FarmCamelsPanel");
}
