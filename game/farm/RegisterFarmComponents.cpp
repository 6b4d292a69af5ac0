#include "engine/platform/ImageDecoder.h"
#include "engine/world/World.h"
#include "game/farm/Farm.h"

void RegisterFarmComponents() {
    RegisterWorldComponents();
    ImageDecoder::InstallAsTextureLoader();  // the skins are pictures on disk
    ComponentRegistry::Register<AssignUserCamelSkins, Behaviour>("AssignUserCamelSkins");
    ComponentRegistry::Register<AssignEzbaSkins, Behaviour>("AssignEzbaSkins");
    ComponentRegistry::Register<MedicalReport, Behaviour>("MedicalReport");
}
