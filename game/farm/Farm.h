#pragma once
// Camel care and the farm in one include: for now the skin appliers, which dress the camel
// models (body, reins, jockey, whip, saddle) and the farm (walls, hangings, pots) from the
// ids, levels and types the catalogue sends.
//
// Call RegisterFarmComponents() once at start-up so scene and prefab files can name these
// types (it registers the world components too).

#include "game/farm/AssignEzbaSkins.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/farm/MedicalReport.h"

void RegisterFarmComponents();
