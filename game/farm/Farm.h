#pragma once
// Camel care and the farm in one include: the farm screen with its care, feeding and
// medicine screens, and the skin appliers, which dress the camel models (body, reins,
// jockey, whip, saddle) and the farm (walls, hangings, pots) from the ids, levels and types
// the catalogue sends.
//
// Call RegisterFarmComponents() once at start-up so scene and prefab files can name these
// types (it registers the world components too).

#include "game/farm/AnimatorSway.h"
#include "game/farm/AssignEzbaSkins.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/farm/CareItemsMenu.h"
#include "game/farm/FarmCamelsPanel.h"
#include "game/farm/FarmGrade.h"
#include "game/farm/FeedNCleanMenu.h"
#include "game/farm/MedicalReport.h"
#include "game/farm/MyFarmMenu.h"

void RegisterFarmComponents();
